// The task monitor's records as they are read back from the user defaults and from a script's
// arguments: the archive, the preferences, the export settings, a script's verb as it is handed to the
// running copy and as its arguments are written, a quoted task ID and the bounded text rule. Whatever the bytes, what is read follows the records' rules and what is written reads back.
#include "TALVORN/automation/tasks/TaskMonitorCommand.h"
#include "TALVORN/automation/tasks/TrackedTask.h"
#include "fuzz/FuzzCheck.h"
#include "shared/ControlCharacters.h"
#include "shared/JsonFields.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto object = talvorn::json::objectFrom(bytes)) {
        if (const auto archive = talvorn::TaskMonitorArchive::fromJson(*object)) {
            const auto again = talvorn::TaskMonitorArchive::fromJson(archive->toJson());
            require(again.has_value() && *again == *archive, "a written archive reads back unchanged", bytes);
            if (archive->isValid()) {
                for (const talvorn::TrackedTask& task : archive->tasks)
                    require(!talvorn::trackedtask::isFinal(task.state) || task.trackingEnded,
                            "a valid archive holds no outcome still tracked", bytes);
            }
        }
        if (const auto command = talvorn::TaskMonitorCommand::fromJson(*object)) {
            require(talvorn::TaskMonitorCommand::isTaskCommand(*object), "a read verb request names a task verb", bytes);
            require(talvorn::TaskMonitorCommand::fromJson(command->toJson()) == *command,
                    "a written verb request reads back unchanged", bytes);
        }
        if (const auto preferences = talvorn::TaskMonitorPreferences::fromJson(*object)) {
            const auto again = talvorn::TaskMonitorPreferences::fromJson(preferences->toJson());
            require(again.has_value() && *again == *preferences, "written preferences read back unchanged", bytes);
        }
    }
    if (const auto exports = talvorn::TaskExportPreferences::fromStored(bytes))
        require(exports->version == 1 && bytes.size() <= talvorn::TaskExportPreferences::maxStoredBytes,
                "only a small version-1 export setting is taken", bytes);

    const QString text = QString::fromUtf8(bytes);
    // The bytes as a command line, one argument a line.
    const QStringList arguments = QStringList{QStringLiteral("TALVORN")} + text.split(QLatin1Char('\n'));
    if (const auto command = talvorn::TaskMonitorCommand::fromArguments(arguments); command && *command) {
        require(talvorn::TaskMonitorCommand::fromJson((*command)->toJson()) == **command,
                "a verb from arguments is handed over unchanged", bytes);
        require(arguments.contains((*command)->subject) || text.contains(QLatin1Char('=')),
                "a verb's subject is one of its arguments as written", bytes);
    } else if (command) {
        require(!command->error().message.isEmpty(), "a wrong command line is said", bytes);
    }
    if (const auto id = talvorn::taskIdFromText(text)) {
        require(text.size() == 36, "a task ID is exactly 36 characters", bytes);
        require(talvorn::taskIdText(*id) == text.toUpper(), "a task ID is written as it was quoted, upper-case", bytes);
    }
    if (const auto bounded = talvorn::boundedTrimmedText(text, 120)) {
        require(*bounded == bounded->trimmed(), "bounded text is trimmed", bytes);
        require(!talvorn::containsControlCharacters(*bounded), "bounded text holds no control character", bytes);
        require(bounded->toUtf8().size() <= 480, "bounded text fits its bytes", bytes);
        require(talvorn::boundedTrimmedText(*bounded, 120) == bounded, "the rule holds twice", bytes);
    }
    return 0;
}
