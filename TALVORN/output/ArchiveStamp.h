#pragma once

#include "TALVORN/output/ArchiveError.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QtGlobal>

#include <expected>

namespace talvorn {

class FileOps;
struct ExactJson;
struct FileStatus;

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

    // The same file-system object, whatever happened to its content: device, inode, birth and kind.
    bool sameItem(const ArchiveStamp& other) const
    {
        return device == other.device && inode == other.inode && birthSeconds == other.birthSeconds
            && birthNanoseconds == other.birthNanoseconds && directory == other.directory;
    }

    // Only regular files and folders make stamps; links, devices, FIFOs and sockets are
    // `unsupportedSource("selected item")`.
    static std::expected<ArchiveStamp, ArchiveError> fromStatus(const FileStatus& status);
    // The status of a path, a final link not followed; a failing call is `inaccessible`.
    static std::expected<ArchiveStamp, ArchiveError> ofPath(FileOps& ops, const QString& path);
    // The status of one name in an open folder, a link not followed.
    static std::expected<ArchiveStamp, ArchiveError> ofName(FileOps& ops, int folderFd, const QByteArray& name);
    // The status of an open descriptor.
    static std::expected<ArchiveStamp, ArchiveError> ofDescriptor(FileOps& ops, int fd);

    // The persisted object, keys in record order, no white space; inodes written exactly.
    QByteArray toJson() const;
    // The same object with sorted keys, the form file rules fingerprint.
    QByteArray fingerprintJson() const;
    // Every key required, each of its type and range; unknown keys ignored.
    static std::expected<ArchiveStamp, RecordError> fromJson(const QByteArray& text);
    static std::expected<ArchiveStamp, RecordError> fromJson(const ExactJson& object);
};

} // namespace talvorn
