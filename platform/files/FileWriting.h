#pragma once

#include <QByteArray>
#include <QString>

namespace talvorn::platform {

// Low-level steps that every store writing a file to survive a crash (temporary file, fsync, rename,
// folder fsync) takes the same way, on descriptors the caller opened and closes. Each answers false
// with errno telling why, so every store words the failure in its own sentence.
class FileWriting final {
public:
    // Writes every byte of `bytes` to `fd`: a write may take only part of them (a pipe, a socket, a
    // nearly full disk) or be interrupted by a signal, and both go on where they stopped. A write
    // that takes nothing without saying why counts as EIO, so the loop cannot spin.
    static bool writeAll(int fd, const QByteArray& bytes);

    // Makes the names created, renamed or removed in the folder open on `folderFd` durable. A file
    // system that cannot sync a folder (EINVAL, ENOTSUP) offers nothing to wait for, and the change
    // before it did take place, so that counts as done rather than as a failed write.
    static bool syncFolder(int folderFd);

    // Why the disk refused a write, as the end of a sentence ("… aren't saved yet: the disk is
    // full."): a full disk and a read-only one are told apart, since the user puts them right in
    // different ways; any other error is the system's own words.
    static QString refusalCause(int error);
};

} // namespace talvorn::platform
