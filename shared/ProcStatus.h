#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace talvorn {

// A user of a process as its /proc/<pid>/status "Uid:" line names it (real, effective, saved,
// filesystem, tab-separated); none for a text that does not name it.
enum class ProcStatusUser { real = 0, effective = 1 };

inline std::optional<unsigned> procStatusUser(const QByteArray& status, ProcStatusUser which) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        const qsizetype index = qsizetype(which);
        if (ids.size() <= index)
            return std::nullopt;
        bool ok = false;
        const unsigned uid = ids[index].toUInt(&ok);
        return ok ? std::optional(uid) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace talvorn
