#pragma once

#include "TALVORN/vocabulary/DiskSpaceScanning.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace talvorn {

class FileOps;
class FolderAccessing;

// Measures one folder or disk root from its metadata alone: totals in logical and allocated bytes,
// totals per content category, and the candidates for the largest files and folders. Never opens a
// file, never follows a link, never enters another mounted filesystem. One scan at a time per
// instance, on a worker thread of the caller's, with folders read ahead on threads of its own; keeps
// nothing between scans.
class DiskSpaceScanner final : public DiskSpaceScanning {
public:
    struct Limits {
        qint64 entries = 100000;
        qint64 depth = 64;
        qint64 largest = 1000;
        // Folders read at once; 0: one a core, up to 8 (more only queue on the kernel's name lookups and the
        // walk). One reads them only as the walk reaches them.
        int threads = 0;
    };
    using Locality = std::function<std::optional<bool>(const QString& path)>;
    struct Dependencies {
        std::shared_ptr<FolderAccessing> access;
        // Borrowed; outlives the scanner.
        FileOps& ops;
        // Null: the kernel's mount table, where network filesystems are not local.
        Locality isLocal = {};
        Limits limits = {};
    };

    explicit DiskSpaceScanner(Dependencies dependencies);

    std::expected<DiskSpaceSnapshot, DiskSpaceFailure> scan(const SavedFolderReference& reference, const Progress& progress,
                                                            std::stop_token stop = {}) const override;
    // Cuts a candidate list to the entries that can still rank under either metric.
    static QList<DiskSpaceEntry> trimLargest(const QList<DiskSpaceEntry>& entries, qint64 limit);
    const std::shared_ptr<FolderAccessing>& access() const { return m_deps.access; }

private:
    Dependencies m_deps;
};

} // namespace talvorn
