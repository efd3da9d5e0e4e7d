#pragma once

// What the duplicate scanner's parts share: failures, stamps, the digest's algorithm and the
// reporting pace. Internal to the duplicate finder.
#include "TALVORN/files/duplicates/DuplicateModel.h"
#include "TALVORN/output/FileOps.h"
#include "platform/files/FileDescriptor.h"
#include "platform/libraries/CryptoLibrary.h"

#include <openssl/evp.h>

#include <chrono>
#include <expected>
#include <memory>

namespace talvorn::duplicates {

using Clock = std::chrono::steady_clock;
inline constexpr auto reportInterval = std::chrono::milliseconds(150);
using E = DuplicateError;

inline std::unexpected<DuplicateFailure> fail(E error) {
    return std::unexpected(DuplicateFailure::of(error));
}
inline std::unexpected<DuplicateFailure> cancelled() {
    return std::unexpected(DuplicateFailure::cancelled());
}

inline DuplicateFileStamp stampOf(const FileStatus& status) {
    return DuplicateFileStamp{status.device,          status.inode,          status.birthSeconds,
                              status.birthNanoseconds, status.modifiedSeconds, status.modifiedNanoseconds,
                              status.changedSeconds,  status.changedNanoseconds, status.size};
}

// Closes a descriptor of the seam on every way out.
using Descriptor = platform::FileDescriptor;

// libcrypto, opened the first time a scan hashes: without it no file's contents can be checked, and
// each is told as one that could not be read.
inline std::expected<const platform::CryptoFunctions*, DuplicateFailure> crypto() {
    const auto loaded = platform::cryptoLibrary(QT_TRANSLATE_NOOP("CryptoLibrary", "finding duplicate files"));
    if (!loaded)
        return fail(E::unavailable);
    return *loaded;
}

// Frees a digest through the table that made it: every context is made with its deleter, never reset
// from a bare pointer.
struct EvpDeleter {
    const platform::CryptoFunctions* functions = nullptr;
    void operator()(EVP_MD_CTX* context) const { functions->EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, EvpDeleter>;

inline DigestContext newDigest(const platform::CryptoFunctions& c) {
    return DigestContext(c.EVP_MD_CTX_new(), EvpDeleter{&c});
}

// SHA-256 from the library, fetched once for the process: the first fetch builds the library's
// table of algorithms under its lock, and readers starting together all queued on it.
inline const EVP_MD* sha256(const platform::CryptoFunctions& c) {
    static const std::unique_ptr<EVP_MD, decltype(c.EVP_MD_free)> md(c.EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                     c.EVP_MD_free);
    return md.get();
}

} // namespace talvorn::duplicates
