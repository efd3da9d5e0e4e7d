#include "TALVORN/shell/entry/CommandLine.h"

#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"

namespace talvorn {

QString CommandLine::version() {
    return QStringLiteral(TALVORN_VERSION);
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: TALVORN [options] [files…]\n"
        "\n"
        "Everyday tools behind one tray item, one main window and global shortcuts. Files are handed to\n"
        "the tool that opens them; a second copy hands its files and requests to the running one.\n"
        "\n"
        "Options:\n"
        "  --safe-mode                 Start in safe mode: the modules start off until you keep your\n"
        "                              choices (holding Shift at launch does the same).\n"
        "  --keep-awake-start <name> [--minutes <1…10080>] [--display]\n"
        "                              Keep the computer awake while an outside task runs; prints the\n"
        "                              session id.\n"
        "  --keep-awake-finish <session id> [--outcome completed|failed|cancelled]\n"
        "                              End a task session started with --keep-awake-start.\n"
        "  -h, --help                  Print this help and exit.\n"
        "  -v, --version               Print the version and exit.\n");
}

std::optional<CommandLine::Answer> CommandLine::answerBeforeStart(const QStringList& arguments) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Answer{helpText(), false, 0};
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return Answer{QStringLiteral("TALVORN %1\n").arg(version()), false, 0};
    }
    if (const auto verb = KeepAwakeTaskCommand::fromArguments(arguments); verb && !*verb)
        return Answer{verb->error().message + QLatin1Char('\n'), true, 2};
    return std::nullopt;
}

} // namespace talvorn
