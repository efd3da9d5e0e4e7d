#pragma once

#include "TALVORN/apps/uninstaller/UninstallError.h"
#include "TALVORN/apps/uninstaller/UninstallFiles.h"
#include "TALVORN/apps/uninstaller/UninstallTree.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <expected>
#include <functional>

namespace talvorn {

// Measures one location into a tree: a bounded walk from the checked folder it hangs from, a line
// of raw bytes per entry, sorted bytewise and hashed. Refuses links on the way, special files, other
// devices, mount points, entries not ours and network file systems, and anything that changes while
// it is walked. Stateless between calls; runs on the engine's worker.
class UninstallMeasurer final {
public:
    static constexpr qint64 entryLimit = 30'000;
    static constexpr int depthLimit = 48;
    static constexpr qint64 pathLimit = 8'192;

    struct Environment {
        // Nanoseconds on the clock that counts during sleep.
        std::function<qint64()> now = &UninstallFiles::boottimeNow;
        // Whether an absolute path is a mount point (bind mounts keep their device).
        std::function<bool(const QByteArray& path)> isMountPoint;
        quint32 user = UninstallFiles::effectiveUser();
        const std::atomic<bool>* cancelled = nullptr;
    };

    explicit UninstallMeasurer(Environment environment);

    // `relative` (one name, or a fixed path such as an icon) below the folder `root`.
    std::expected<UninstallTree, UninstallError> measure(const QString& root, const QByteArray& relative,
                                                         qint64 deadline) const;

    // Whether a name (its last part) marks model files.
    static bool isModelName(const QByteArray& name);
    // The line of one entry.
    static QByteArray line(const QByteArray& relative, const UninstallFiles::Facts& facts);

private:
    Environment m_env;
};

} // namespace talvorn
