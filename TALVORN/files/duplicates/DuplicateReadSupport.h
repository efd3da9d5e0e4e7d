#pragma once

// What the duplicate scanner's parts share: failures, stamps, the digest's algorithm and the
// reporting pace. Internal to the duplicate finder.
#include "TALVORN/files/duplicates/DuplicateModel.h"
#include "TALVORN/output/FileOps.h"
#include "platform/files/FileDescriptor.h"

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

struct EvpDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// SHA-256 from the library, fetched once for the process: the first fetch builds the library's
// table of algorithms under its lock, and readers starting together all queued on it.
inline const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free);
    return md.get();
}


} // namespace talvorn::duplicates
