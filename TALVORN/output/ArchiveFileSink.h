#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/FileOps.h"

#include <QByteArray>

#include <cerrno>
#include <expected>
#include <optional>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace talvorn::platform {
struct CryptoFunctions;
}

namespace talvorn {

// The attribute that carries where a download came from (the freedesktop origin mark, set by browsers
// and download tools), copied from an input to every item of its output.
inline constexpr char archiveQuarantineAttribute[] = "user.xdg.origin.url";
inline constexpr qsizetype archiveQuarantineMaximumBytes = 65536;
// Data are read and written in blocks of this size throughout.
inline constexpr qint64 archiveBlockBytes = 262144;

// Reads from the descriptor's position to its end in blocks, handing each to `take` with the count read
// so far, which ends the reading with its own failure; an interrupted read is tried again, another that
// the system refuses is `inaccessible`. Cancellation is checked before each read. The count read.
template <typename Failure, typename Take>
std::expected<qint64, Failure> readBlocks(FileOps& ops, int fd, const ArchiveCancellation& cancellation, Take take)
{
    QByteArray block(archiveBlockBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (isCancelled(cancellation))
            return std::unexpected(Failure(ArchiveError::cancelled()));
        const auto got = ops.read(fd, block.data(), block.size());
        if (!got) {
            if (got.error() == EINTR)
                continue;
            return std::unexpected(Failure(ArchiveError::inaccessible()));
        }
        if (*got == 0)
            return total;
        total += *got;
        if (auto taken = take(block.constData(), *got, total); !taken)
            return std::unexpected(taken.error());
    }
}

// The origin mark of an open file: absent when it has none, or when its file system keeps no user
// attributes (a FAT stick); an empty mark is an empty buffer. Larger than 64 KiB or unreadable:
// `inaccessible`; changed between its size and its value: `changed`.
std::expected<std::optional<QByteArray>, ArchiveError> readQuarantine(FileOps& ops, int fd);

// The SHA-256 of everything from the descriptor's position to its end, which must be exactly
// `expectedBytes` (at most `limit`), else `changed`. Cancellation is checked before each read when
// given; clean-up passes none, so it always completes.
std::expected<QByteArray, ArchiveError> fileDigest(FileOps& ops, int fd, qint64 expectedBytes, qint64 limit,
                                                   const ArchiveCancellation& cancellation);

// The sink through which one new file's bytes are written, keeping a running SHA-256 and a count. It
// does not own the descriptor. When libcrypto cannot be opened, setting the mark and writing fail with
// a sentence saying so, and the digest is empty.
class ArchiveFileSink final {
public:
    ArchiveFileSink(FileOps& ops, int fd, ArchiveCancellation cancellation = {});
    ~ArchiveFileSink();
    ArchiveFileSink(const ArchiveFileSink&) = delete;
    ArchiveFileSink& operator=(const ArchiveFileSink&) = delete;

    // Appends in pieces of at most 256 KiB, checking cancellation before each; a short write goes on
    // where it stopped, a write that takes nothing is `writeFailed`.
    std::expected<void, ArchiveError> write(const char* data, qint64 size);
    std::expected<void, ArchiveError> write(const QByteArray& data) { return write(data.constData(), data.size()); }

    // Sets the origin mark on the file and reads it back; absent sets nothing. A file system without
    // user attributes leaves the mark off rather than failing the output.
    std::expected<void, ArchiveError> applyQuarantine(const std::optional<QByteArray>& value);

    int fd() const { return m_fd; }
    qint64 bytes() const { return m_bytes; }
    // The SHA-256 of the bytes written so far; the running state goes on.
    QByteArray digest() const;

private:
    FileOps& m_ops;
    int m_fd;
    ArchiveCancellation m_cancellation;
    const platform::CryptoFunctions* m_crypto = nullptr;
    std::optional<ArchiveError> m_unloaded;
    EVP_MD_CTX* m_hash = nullptr;
    qint64 m_bytes = 0;
};

} // namespace talvorn
