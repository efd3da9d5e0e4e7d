/*
 * Turns a desktop entry into a program path, an argument list and a starting folder, or an error
 * explaining why it cannot be started. read() loads the file and passes it to parse(), which takes
 * the keys from mainGroup(), rejects unsuitable entries, splits Exec with splitExec(), and then
 * expands field codes and resolves the program. readToStart() adds a check that the starting
 * folder exists. execArguments() takes a shorter path through the same splitting, without the
 * checks on type, terminal or program. Text is unescaped in two stages: first as a string value,
 * then within quotes in Exec.
 */
#include "TALVORN/kit/DesktopEntryCommand.h"

#include "TALVORN/kit/RegularFileReader.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace talvorn {

namespace {

constexpr qint64 maximumEntrySize = 1 << 20;

LocalOpenError notStartable() {
    return LocalOpenError::workspace(
        QStringLiteral("This application's desktop entry names no command that can be started."));
}

LocalOpenError runsInTerminal() {
    return LocalOpenError::workspace(
        QStringLiteral("This application runs in a terminal, which cannot be opened from here."));
}

// The string-value escapes: \s, \n, \t, \r and \\.
QString unescapeValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            result += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            result += QLatin1Char(' ');
            break;
        case 'n':
            result += QLatin1Char('\n');
            break;
        case 't':
            result += QLatin1Char('\t');
            break;
        case 'r':
            result += QLatin1Char('\r');
            break;
        case '\\':
            result += QLatin1Char('\\');
            break;
        // An unknown escape keeps its backslash, so that a \" in an Exec line still reaches
        // splitExec() as an escaped quote.
        default:
            result += c;
            result += next;
            break;
        }
    }
    return result;
}

// The keys of the [Desktop Entry] group, unlocalised ones only.
QHash<QString, QString> mainGroup(const QString& text) {
    QHash<QString, QString> keys;
    bool inMain = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the main group, so keys of action groups further down, such as
            // their own Exec, are not picked up.
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMain || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Skips translations such as Name[de]; of repeated keys, the first is kept.
        if (key.contains(QLatin1Char('[')) || keys.contains(key))
            continue;
        keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

bool isTrue(const QString& value) {
    // The match is exact: a missing key, "True" or "1" all count as false.
    return value == QStringLiteral("true");
}

} // namespace

QString DesktopEntryCommand::systemLookup(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Walks the text once, tracking whether it is inside quotes. Quotes join with the text they touch,
// so a"b c"d is the single argument "ab cd".
std::expected<QStringList, LocalOpenError> DesktopEntryCommand::splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Kept apart from current being empty, so that "" yields an empty argument while a run of
    // blanks yields none.
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Inside quotes a backslash escapes a double quote, backtick, dollar sign or
            // backslash; before anything else it stays as an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            started = true;
        } else {
            current += c;
            started = true;
        }
    }
    if (quoted)
        return std::unexpected(notStartable());
    if (started)
        arguments << current;
    return arguments;
}

std::expected<QStringList, LocalOpenError> DesktopEntryCommand::execArguments(const QByteArray& contents) {
    auto split = splitExec(mainGroup(QString::fromUtf8(contents)).value(QStringLiteral("Exec")));
    if (!split)
        return split;
    // Drops every lone two-character code, including %i, %c and %k, which parse() would fill in.
    // Codes inside a longer argument, and a lone %%, are left as written.
    split->removeIf([](const QString& argument) {
        return argument.size() == 2 && argument[0] == QLatin1Char('%') && argument[1] != QLatin1Char('%');
    });
    // A missing Exec splits into no arguments and is refused here too.
    if (split->isEmpty() || split->front().isEmpty())
        return std::unexpected(notStartable());
    return split;
}

std::expected<DesktopEntryCommand, LocalOpenError> DesktopEntryCommand::readToStart(const QString& path) {
    auto command = read(path);
    if (command && !command->workingDirectory.isEmpty() && !QFileInfo(command->workingDirectory).isDir())
        return std::unexpected(LocalOpenError::workspace(
            QStringLiteral("The folder “%1” that this application starts in is not there.").arg(command->workingDirectory)));
    return command;
}

std::expected<DesktopEntryCommand, LocalOpenError> DesktopEntryCommand::read(const QString& path) {
    // One byte beyond the limit is requested so that an entry of exactly the limit is accepted and
    // a longer one is recognised and refused.
    const auto contents = RegularFileReader::read(path, maximumEntrySize + 1);
    if (!contents || contents->size() > maximumEntrySize)
        return std::unexpected(LocalOpenError::applicationChanged());
    return parse(*contents, path, &DesktopEntryCommand::systemLookup);
}

// The lookup is a parameter, so program names can be resolved without depending on the real search
// path.
std::expected<DesktopEntryCommand, LocalOpenError>
DesktopEntryCommand::parse(const QByteArray& contents, const QString& path, const ProgramLookup& lookup) {
    const QHash<QString, QString> keys = mainGroup(QString::fromUtf8(contents));
    // A missing key reads as an empty string, so an entry without a Type is refused as well.
    if (keys.value(QStringLiteral("Type")) != QStringLiteral("Application") ||
        isTrue(keys.value(QStringLiteral("Hidden"))))
        return std::unexpected(LocalOpenError::applicationChanged());
    if (isTrue(keys.value(QStringLiteral("Terminal"))))
        return std::unexpected(runsInTerminal());
    const QString tryExec = keys.value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty()) {
        const bool present = tryExec.startsWith(QLatin1Char('/')) ? QFileInfo(tryExec).isExecutable()
                                                                  : !lookup(tryExec).isEmpty();
        if (!present)
            return std::unexpected(LocalOpenError::applicationChanged());
    }

    const auto split = splitExec(keys.value(QStringLiteral("Exec")));
    if (!split)
        return std::unexpected(split.error());
    QStringList expanded;
    // Codes are expanded after the split, so a value with blanks stays one argument: %c with the
    // Name "Text Editor" adds a single item.
    for (const QString& argument : *split) {
        static const QStringList dropped = {QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                            QStringLiteral("%U"), QStringLiteral("%d"), QStringLiteral("%D"),
                                            QStringLiteral("%n"), QStringLiteral("%N"), QStringLiteral("%v"),
                                            QStringLiteral("%m")};
        if (dropped.contains(argument))
            continue;
        // Becomes two arguments, or none when the entry has no Icon.
        if (argument == QStringLiteral("%i")) {
            const QString icon = keys.value(QStringLiteral("Icon"));
            if (!icon.isEmpty())
                expanded << QStringLiteral("--icon") << icon;
            continue;
        }
        if (argument == QStringLiteral("%c")) {
            expanded << keys.value(QStringLiteral("Name"));
            continue;
        }
        if (argument == QStringLiteral("%k")) {
            expanded << path;
            continue;
        }
        QString plain;
        // Codes inside a longer argument vanish and %% becomes a percent sign: "--open=%u" turns
        // into "--open=" and "50%%" into "50%". A percent sign at the end is kept.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != QLatin1Char('%') || i + 1 >= argument.size()) {
                plain += argument[i];
            } else if (argument[++i] == QLatin1Char('%')) {
                plain += QLatin1Char('%');
            }
        }
        expanded << plain;
    }
    if (expanded.isEmpty() || expanded.front().isEmpty())
        return std::unexpected(notStartable());

    QString program = expanded.takeFirst();
    // A full path is taken as given, a relative path with a slash is refused, and a bare name must
    // be found by the lookup.
    if (program.contains(QLatin1Char('/'))) {
        if (!program.startsWith(QLatin1Char('/')))
            return std::unexpected(notStartable());
    } else {
        program = lookup(program);
        if (program.isEmpty())
            return std::unexpected(LocalOpenError::applicationChanged());
    }
    const QString folder = keys.value(QStringLiteral("Path"));
    // A relative folder has nothing to be relative to but our own working folder, the very thing
    // Path is there to replace.
    if (!folder.isEmpty() && !folder.startsWith(QLatin1Char('/')))
        return std::unexpected(LocalOpenError::workspace(
            QStringLiteral("This application's desktop entry names a folder to start in (“%1”) that is not a full "
                           "path.")
                .arg(folder)));
    // Whether the folder exists is not checked at this point; readToStart() does that.
    return DesktopEntryCommand{program, expanded, folder};
}

} // namespace talvorn
