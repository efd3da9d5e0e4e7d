#pragma once

#include <QtGlobal>

namespace talvorn {

// What identifies one file or folder on disk at one moment: device and inode, birth time, size and
// the last modification and status change. Equal only when all ten fields are.
struct ArchiveStamp {
    // The low 32 bits of the device number: Linux's dev_t is wider, and every stamp is cut the same way.
    qint32 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    bool directory = false;

    friend bool operator==(const ArchiveStamp&, const ArchiveStamp&) = default;
};

} // namespace talvorn
