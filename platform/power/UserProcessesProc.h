#pragma once

#include "platform/power/UserProcesses.h"

namespace talvorn::platform {

// Reads a proc file system under a root folder (default "/proc"), so tests run on fixture trees. Both
// files of one process are read through one handle on its folder, so they describe one instance.
class UserProcessesProc final : public UserProcesses {
public:
    explicit UserProcessesProc(QString root = QStringLiteral("/proc"));

    QList<qint64> pids(qsizetype limit) const override;
    std::optional<Process> read(qint64 pid) const override;
    quint32 currentUserID() const override;
    qint64 currentProcessID() const override;

    // Fields of one <pid>/stat text: the state letter and the start ticks (field 22), read after the
    // last ")" because the command name may hold spaces and parentheses.
    struct StatFields {
        char state = '?';
        quint64 startTicks = 0;
    };
    static std::optional<StatFields> parseStat(const QByteArray& stat);
    // The effective uid from the "Uid:" line of <pid>/status.
    static std::optional<quint32> parseEffectiveUid(const QByteArray& status);

private:
    QString m_root;
};

} // namespace talvorn::platform
