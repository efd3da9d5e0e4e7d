#pragma once

#include "TALVORN/files/duplicates/DuplicateModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace talvorn {

class FileOps;

// Reads the recorded files of a scan again through descriptors: every folder of a relative path is
// opened below the scanned folder without following a link, and a file is used only while its status
// still gives the stamp the walk recorded. Any thread; holds only what it is given.
class DuplicateFileReader final {
public:
    static constexpr qint64 chunkBytes = 262144;
    // The most that the files of one size read in step hold at once, per reader: enough for the
    // files of a size that a folder holds by the hundred to be read and compared together. No more:
    // each reader's block is fresh memory, faulted in once a scan, and at 16 MiB for each of eight
    // readers those faults made one warm scan in three take three times as long, more so where the
    // machine's host must back the pages again.
    static constexpr qint64 windowBlockBytes = 4194304;
    // The most files of one size held open at once while read in rounds.
    static constexpr qsizetype heldOpen = 16;
    // Fewer files of a window than this are read by its one reader: handing them out cost more than
    // it saved.
    static constexpr qsizetype sharedFiles = 32;
    using Progress = std::function<void(const DuplicateProgress&)>;

    DuplicateFileReader(FileOps& ops, std::stop_token stop) : m_ops(ops), m_stop(std::move(stop)) {}
    ~DuplicateFileReader();
    DuplicateFileReader(const DuplicateFileReader&) = delete;
    DuplicateFileReader& operator=(const DuplicateFileReader&) = delete;

    // The folder that holds the file, opened component by component from `rootFd` on the file's
    // device; the last component's name is returned beside it. The caller closes the descriptor.
    std::expected<std::pair<int, QByteArray>, DuplicateFailure> openParent(const DuplicateFile& file, int rootFd);
    std::expected<int, DuplicateFailure> openVerified(const DuplicateFile& file, int rootFd);
    // The file opened the same way but not yet checked: for a caller that verifies the descriptor
    // once it has read it, before the bytes count.
    std::expected<int, DuplicateFailure> openUnchecked(const DuplicateFile& file, int rootFd);
    // Whether the name still gives a regular file with the recorded stamp, looked at in its folder
    // (reached as `openVerified` reaches it) without opening the file.
    std::expected<void, DuplicateFailure> checkInPlace(const DuplicateFile& file, int rootFd);
    // The file behind `fd` is a regular file with the recorded stamp.
    std::expected<void, DuplicateFailure> verify(int fd, const DuplicateFile& file);
    // SHA-256 of exactly the recorded size, as 64 lower-case hexadecimal digits. `progress` (may be
    // null) is told at most every 0.15 s; `record.bytesRead` counts every byte against `budget`.
    std::expected<QString, DuplicateFailure> digest(const DuplicateFile& file, int rootFd, qint64 budget,
                                                    DuplicateProgress& record, const Progress& progress);
    // The same digest of an already verified descriptor, which stays open.
    std::expected<QString, DuplicateFailure> digestOpen(int fd, const DuplicateFile& file, qint64 budget,
                                                        DuplicateProgress& record, const Progress& progress);
    // What reading one file of a same-size group gave: its digest (or why it could not be read; an
    // empty digest when no other file of the group has its bytes, so it was left unfinished), the
    // bytes read, and the earlier file of the list whose bytes it equals, compared byte for byte
    // (-1 when it is the first of its contents).
    struct GroupRead {
        std::expected<QString, DuplicateFailure> digest = std::unexpected(DuplicateFailure::of(DuplicateError::budget));
        qint64 bytes = 0;
        qsizetype sameAs = -1;
    };
    // Runs `each` for every index below `count`, on the calling thread with the given reader and on
    // any other readers free to join in, each with its own; returns once every call has.
    using Item = std::function<void(DuplicateFileReader&, qsizetype)>;
    using Sharing = std::function<void(qsizetype count, const Item& each)>;
    // Digests and compares the files of one size, all of them in step, so each byte is read at most
    // once: every chunk is compared with the chunk of the file it has matched so far, and hashed once
    // for the files that still match each other; a file that matches none is left there. Files too
    // many for one block are read a block at a time and matched across blocks by checksum alone.
    // Holds at most 16 of the files open at once. Files past `allowance` bytes are not read and answer
    // `budget`. `progress` (may be null) is told the bytes read so far at most every 0.15 s. Files read
    // whole in one go may be read through `sharing` (may be null) by other readers, into this
    // reader's block; the result is the same.
    std::vector<GroupRead> readGroup(const QList<DuplicateFile>& files, int rootFd, qint64 allowance,
                                     const std::function<void(qint64)>& progress, const Sharing& sharing = {});

private:
    // Reads up to `size` bytes, retrying an interrupted read after a cancellation check; fewer bytes
    // only at the end of the file.
    std::expected<qint64, DuplicateFailure> fill(int fd, char* buffer, qint64 size, DuplicateProgress& record);

    // The read buffer, made once per reader and left unfilled: zeroing and faulting in 256 KiB for
    // each of thousands of small files cost more than reading them.
    char* firstBuffer();
    // The chunks of the files read in step, grown as needed and kept for the reader's life: a
    // fresh block per size was mapped, faulted in and unmapped again for every one of thousands.
    char* windowBuffer(qint64 bytes);

    // The folder holding the file, borrowed from the folders this reader opened before: files of
    // one folder are read by the thousand, and opening each folder of the path again for every
    // one of them cost more than reading the small ones. Kept for the one root it was opened from.
    std::expected<int, DuplicateFailure> heldParent(const DuplicateFile& file, int rootFd, QByteArray& name);

    FileOps& m_ops;
    std::stop_token m_stop;
    int m_heldRoot = -1;
    QHash<QByteArray, int> m_held;
    // The last folder used, one of those held.
    QByteArray m_lastFolder;
    int m_last = -1;
    std::unique_ptr<char[]> m_first;
    struct FreeDeleter {
        void operator()(char* block) const { std::free(block); }
    };
    std::unique_ptr<char, FreeDeleter> m_window;
    qint64 m_windowBytes = 0;
};

} // namespace talvorn
