#pragma once

#include "platform/files/FileDescriptor.h"

#include "TALVORN/output/PrivateStoreError.h"
#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace talvorn {

// The POSIX steps of the private stores (the clipboard history, the Uninstaller's journal), each on
// descriptors relative to an open folder and nothing ever followed through a symbolic link. A private folder is the user's own, a directory and
// closed to group and others; a private file is the user's own, a regular file, closed to group and
// others and with exactly one link.
class PrivateStoreFiles final {
public:
    using Cancelled = std::function<bool()>;

    // One open descriptor, closed when it goes; a lock descriptor is unlocked first.
    using Descriptor = platform::FileDescriptor;

    struct Status {
        ArchiveStamp stamp;
        unsigned int uid = 0;
        unsigned int mode = 0;
        quint64 links = 0;
        bool isRegular = false;
        bool isFolder = false;
        bool isLink = false;
    };

    struct ReadFile {
        QByteArray bytes;
        ArchiveStamp stamp;
    };

    // A file read again to compare it with bytes already in memory; `file` stays open for the caller.
    struct Comparison {
        Descriptor file;
        ArchiveStamp stamp;
        bool sameBytes = false;
    };

    static constexpr qint64 readChunk = 262'144;

    // Status of an open descriptor, or of `name` in the folder without following a final link;
    // nothing with errno set when it cannot be read.
    static std::optional<Status> status(int fd);
    static std::optional<Status> statusAt(int folderFd, const QByteArray& name);
    static std::optional<Status> statusOfPath(const QString& path);
    static bool isPrivateFolder(const Status& status);
    static bool isPrivateFile(const Status& status);

    // Opens a folder (an absolute path, or `name` within `parentFd`) under the private folder rule;
    // nothing when it does not exist. `storage` for anything else wrong.
    static std::expected<std::optional<Descriptor>, PrivateStoreError> openFolder(const QString& path);
    static std::expected<std::optional<Descriptor>, PrivateStoreError> openFolderAt(int parentFd, const QByteArray& name);
    // Creates the missing folders of `path`, each 0700; the system's own failure is passed on.
    static std::expected<void, PrivateStoreError> makeFolders(const QString& path);

    // Reads a private file in 256 KiB chunks: nothing when absent, `storage` when it cannot be opened
    // or breaks the rule, `unreadable` past `limit`, `changed` when it changed while read.
    static std::expected<std::optional<ReadFile>, PrivateStoreError>
    readFile(int folderFd, const QByteArray& name, qint64 limit, const Cancelled& cancelled);

    // Reads the file as readFile does, comparing it with `expected` chunk by chunk instead of keeping
    // it; it stops at the first difference, which `sameBytes` false reports. Nothing when absent.
    static std::expected<std::optional<Comparison>, PrivateStoreError>
    compareFile(int folderFd, const QByteArray& name, qint64 limit, const QByteArray& expected,
                const Cancelled& cancelled);

    // The open folder is still the one the path names (device, inode, birth time), and a folder.
    static std::expected<void, PrivateStoreError> checkFolderIdentity(int folderFd, const QString& path);

    // The exclusive lock on "library.lock", asked for without waiting: `changed` when another holds it.
    static std::expected<Descriptor, PrivateStoreError> takeLock(int folderFd);

    // A new private file (exclusive creation), write-only.
    static std::expected<Descriptor, PrivateStoreError> createNew(int folderFd, const QByteArray& name);

    // Writes every byte, asking `cancelled` before each write; `halfway`, when given, runs once when
    // half the bytes are written (a crash point for tests).
    static std::expected<void, PrivateStoreError> writeAll(int fd, const QByteArray& bytes, const Cancelled& cancelled,
                                                        const std::function<void()>& halfway = {});

    // A new random UUID in its upper-case 36-character form.
    static QString newUuidText();

    // The names in an open folder, as raw bytes, "." and ".." left out; none when it cannot be listed.
    static QList<QByteArray> listFolder(int folderFd);

    // A rename that never replaces what is already at the new name. File systems without
    // RENAME_NOREPLACE fall back to a check, then a plain rename. False with errno set on failure.
    static bool renameWithoutReplacing(int folderFd, const QByteArray& from, const QByteArray& to);

private:
    struct OpenFile {
        Descriptor file;
        ArchiveStamp stamp;
    };
    // Opens a file to read under the private file rule and the size limit, with its first status;
    // nothing when it is absent.
    static std::expected<std::optional<OpenFile>, PrivateStoreError> openPrivateFile(int folderFd, const QByteArray& name,
                                                                                  qint64 limit);
};

} // namespace talvorn
