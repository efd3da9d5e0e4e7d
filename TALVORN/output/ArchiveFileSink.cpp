/*
 * Writes one output file through an open descriptor while hashing its bytes with SHA-256, and
 * reads contents and the quarantine attribute back from descriptors. The sink looks up libcrypto
 * when constructed and keeps a failed lookup as an error, which writing and applying the
 * quarantine then return. `fileDigest` hashes existing contents with the same algorithm, so its
 * result can be compared with the sink's digest. The sink frees its hash context but does not
 * close the descriptor, which stays the caller's to close.
 */
#include "TALVORN/output/ArchiveFileSink.h"

#include "TALVORN/output/FileOps.h"

#include "platform/libraries/CryptoLibrary.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace talvorn {

namespace {

// Every file written is checked by its digest, so no output is made without libcrypto; the sentence
// says why in place of the kind's own.
std::expected<const platform::CryptoFunctions*, ArchiveError> crypto(ArchiveError kind)
{
    auto loaded
        = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "checking the files that archives write"));
    if (!loaded) {
        // Only the message is replaced. Errors compare by kind and path, so this one still equals
        // the plain error of its kind.
        kind.message = loaded.error().message;
        return std::unexpected(std::move(kind));
    }
    return *loaded;
}

} // namespace

std::expected<std::optional<QByteArray>, ArchiveError> readQuarantine(FileOps& ops, int fd)
{
    const auto size = ops.attributeSize(fd, archiveQuarantineAttribute);
    if (!size) {
        // No attribute, or a file system that has none, is a normal answer: success with an empty
        // optional.
        if (size.error() == ENODATA || size.error() == EOPNOTSUPP)
            return std::optional<QByteArray>();
        return std::unexpected(ArchiveError::inaccessible());
    }
    if (*size > archiveQuarantineMaximumBytes)
        return std::unexpected(ArchiveError::inaccessible());
    // An attribute that exists but is empty is kept apart from a missing one: the optional holds
    // an empty value.
    if (*size == 0)
        return std::optional<QByteArray>(QByteArray(""));
    const auto value = ops.readAttribute(fd, archiveQuarantineAttribute, *size);
    if (!value) {
        // The size was read a moment ago, so ERANGE means the value has grown since and ENODATA
        // that it was removed. Both count as a change, not as a lack of access.
        if (value.error() == ERANGE || value.error() == ENODATA)
            return std::unexpected(ArchiveError::changed());
        return std::unexpected(ArchiveError::inaccessible());
    }
    if (value->size() != *size)
        return std::unexpected(ArchiveError::changed());
    return std::optional<QByteArray>(*value);
}

std::expected<QByteArray, ArchiveError> fileDigest(FileOps& ops, int fd, qint64 expectedBytes, qint64 limit,
                                                   const ArchiveCancellation& cancellation)
{
    if (expectedBytes < 0 || expectedBytes > limit)
        return std::unexpected(ArchiveError::changed());
    const auto loaded = crypto(ArchiveError::inaccessible());
    if (!loaded)
        return std::unexpected(loaded.error());
    const platform::CryptoFunctions& c = **loaded;
    // The deleter is the library's own free function, so the context is released on each return
    // below, early ones included.
    std::unique_ptr<EVP_MD_CTX, decltype(c.EVP_MD_CTX_free)> hash(c.EVP_MD_CTX_new(), c.EVP_MD_CTX_free);
    c.EVP_DigestInit_ex(hash.get(), c.EVP_sha256(), nullptr);
    const auto total = readBlocks<ArchiveError>(
        ops, fd, cancellation, [&](const char* data, qint64 size, qint64 soFar) -> std::expected<void, ArchiveError> {
            // A file that has grown is given up once the count passes the expected size, instead
            // of being read to its end. The comparison after the loop catches one that became
            // shorter.
            if (soFar > expectedBytes)
                return std::unexpected(ArchiveError::changed());
            c.EVP_DigestUpdate(hash.get(), data, size_t(size));
            return {};
        });
    if (!total)
        return std::unexpected(total.error());
    if (*total != expectedBytes)
        return std::unexpected(ArchiveError::changed());
    // A SHA-256 digest is exactly 32 bytes, so the final call fills the whole uninitialized
    // buffer.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    c.EVP_DigestFinal_ex(hash.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
    return digest;
}

ArchiveFileSink::ArchiveFileSink(FileOps& ops, int fd, ArchiveCancellation cancellation)
    : m_ops(ops)
    , m_fd(fd)
    , m_cancellation(std::move(cancellation))
{
    const auto loaded = crypto(ArchiveError::writeFailed());
    if (!loaded) {
        // A constructor cannot return an error, so it is stored for the later calls. `m_crypto` is
        // not set on this path, which the destructor and `digest` rely on.
        m_unloaded = loaded.error();
        return;
    }
    m_crypto = *loaded;
    m_hash = m_crypto->EVP_MD_CTX_new();
    m_crypto->EVP_DigestInit_ex(m_hash, m_crypto->EVP_sha256(), nullptr);
}

ArchiveFileSink::~ArchiveFileSink()
{
    if (m_crypto)
        m_crypto->EVP_MD_CTX_free(m_hash);
}

std::expected<void, ArchiveError> ArchiveFileSink::write(const char* data, qint64 size)
{
    if (m_unloaded)
        return std::unexpected(*m_unloaded);
    qint64 done = 0;
    while (done < size) {
        // Tested before each piece and again after an interrupted write, so a long buffer can be
        // stopped between blocks. What was already written stays in the file.
        if (isCancelled(m_cancellation))
            return std::unexpected(ArchiveError::cancelled());
        const qint64 piece = std::min(archiveBlockBytes, size - done);
        const auto written = m_ops.write(m_fd, data + done, piece);
        if (!written) {
            // An interrupted write moved no bytes, so the same piece is tried again.
            if (written.error() == EINTR)
                continue;
            return std::unexpected(ArchiveError::writeFailed(written.error()));
        }
        // A write that accepts nothing would leave `done` where it is and repeat the loop forever.
        if (*written <= 0)
            return std::unexpected(ArchiveError::writeFailed());
        // Only the bytes accepted are hashed and counted. If 60 of 100 bytes are written, those 60
        // enter the hash and the next round starts at offset 60, so the digest follows the file's
        // contents.
        m_crypto->EVP_DigestUpdate(m_hash, data + done, size_t(*written));
        m_bytes += *written;
        done += *written;
    }
    return {};
}

std::expected<void, ArchiveError> ArchiveFileSink::applyQuarantine(const std::optional<QByteArray>& value)
{
    // The first step of every file written: without libcrypto it fails before anything is produced.
    if (m_unloaded)
        return std::unexpected(*m_unloaded);
    if (!value)
        return {};
    if (const auto set = m_ops.setAttribute(m_fd, archiveQuarantineAttribute, *value); !set) {
        // A file system without extended attributes cannot hold the value, so the file goes on
        // without it; other errors fail the write.
        if (set.error() == EOPNOTSUPP)
            return {};
        return std::unexpected(ArchiveError::writeFailed());
    }
    // The value is read back and must match byte for byte; one that is missing or altered after a
    // successful set counts as a failed write.
    const auto back = readQuarantine(m_ops, m_fd);
    if (!back)
        return std::unexpected(back.error());
    if (!*back || **back != *value)
        return std::unexpected(ArchiveError::writeFailed());
    return {};
}

QByteArray ArchiveFileSink::digest() const
{
    if (!m_crypto)
        return {};
    const platform::CryptoFunctions& c = *m_crypto;
    std::unique_ptr<EVP_MD_CTX, decltype(c.EVP_MD_CTX_free)> copy(c.EVP_MD_CTX_new(), c.EVP_MD_CTX_free);
    // Finishing a hash ends its context, so the work is done on a copy. `m_hash` can take more
    // data afterwards, and repeated calls without a write between them give the same digest.
    c.EVP_MD_CTX_copy_ex(copy.get(), m_hash);
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    c.EVP_DigestFinal_ex(copy.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
    return digest;
}

} // namespace talvorn
