#include "TALVORN/shell/entry/RelaunchCommand.h"

namespace talvorn {

QString RelaunchCommand::script() {
    // `alive` also treats a zombie as gone: kill -0 succeeds on a process that has exited but was not
    // reaped yet, which would hold the restart for the whole wait. The state is the field after the
    // last ")" of /proc/<pid>/stat (the command name before it may hold spaces and parentheses).
    return QStringLiteral("pid=$1; app=$2; note=$3; shift 3; "
                          "fail() { [ -n \"$note\" ] && printf '%s\\n' \"$1\" >\"$note\" 2>/dev/null; }; "
                          "alive() { kill -0 \"$1\" 2>/dev/null || return 1; "
                          "state=; read -r state 2>/dev/null <\"/proc/$1/stat\" || return 0; "
                          "state=${state##*) }; case ${state%% *} in Z|X) return 1;; esac; return 0; }; "
                          "n=0; while alive \"$pid\"; do n=$((n + 1)); [ \"$n\" -gt 150 ] && { fail waited; "
                          "exit 1; }; /bin/sleep 0.2; done; "
                          "for try in 1 2 3; do "
                          "\"$app\" \"$@\" </dev/null >/dev/null 2>&1 & child=$!; "
                          "/bin/sleep 1; alive \"$child\" && exit 0; "
                          "[ \"$try\" -lt 3 ] && /bin/sleep 1; "
                          "done; fail start; exit 1");
}

RelaunchCommand makeRelaunchCommand(const QString& applicationPath, qint64 processID,
                                    const QStringList& arguments, const QString& failureNote) {
    RelaunchCommand command;
    command.program = QStringLiteral("/bin/sh");
    command.arguments = {
        QStringLiteral("-c"),       RelaunchCommand::script(), QStringLiteral("talvorn-relaunch"),
        QString::number(processID), applicationPath,           failureNote};
    command.arguments += arguments;
    return command;
}

} // namespace talvorn
