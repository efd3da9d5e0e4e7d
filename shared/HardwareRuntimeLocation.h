#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// Whether an executable lies on the computer's internal storage. A file on a removable, USB, memory-card
// or Thunderbolt disk, or on a network or FUSE file system, is on external storage; a location that
// cannot be established (absent, not a regular file, an anonymous device such as an overlay or tmpfs,
// unreadable volume facts) is unverified.
class HardwareRuntimeLocation final {
public:
    enum class Failure { externalStorage, unverifiedStorage };

    // What the kernel tells about the volume of one file; absent where it could not be read.
    struct VolumeFacts {
        std::optional<bool> regularFile;
        std::optional<bool> internal;
        std::optional<bool> local;
        std::optional<bool> removable;
        std::optional<bool> ejectable;
    };

    static QString description(Failure failure);

    // The decision on the facts: a definite sign of external storage wins over an undetermined fact.
    static std::optional<Failure> decide(const VolumeFacts& facts);
    // Gathers the facts of the file at `path` (symbolic links resolved) from statfs and
    // <sysRoot>/sys/dev/block and decides.
    static std::optional<Failure> failure(const std::optional<QString>& path, const QString& sysRoot = QStringLiteral("/"));
    static VolumeFacts facts(const QString& path, const QString& sysRoot);
};

} // namespace talvorn
