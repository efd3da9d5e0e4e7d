#pragma once

#include "TALVORN/files/duplicates/DuplicateFileReader.h"
#include "TALVORN/files/duplicates/DuplicateModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace talvorn {

class FileOps;
class FolderAccessing;


// Finds files with identical contents in one folder the user chose: a descriptor walk within the
// limits, the files whose size occurs twice compared byte for byte in step with SHA-256 taken once of
// each contents that two of them share (each byte read once; files of one size too many to be read
// together are each digested and matched by that checksum alone), and a last check of every grouped
// file. Reads only; never writes, moves or follows a link.
// One scan at a time per instance, on a worker thread; keeps nothing between scans.
class DuplicateScanner final {
public:
    struct Limits {
        qint64 entries = 100000;
        qint64 files = 10000;
        qint64 depth = 64;
        qint64 pathBytes = 4194304;
        qint64 contentBytes = 1073741824;
        // Readers working ahead of the comparison: 0 is one per core, at most 8; 1 reads everything
        // on the scanning thread alone. Any count gives the same result.
        int threads = 0;
    };
    using Progress = DuplicateFileReader::Progress;
    // Whether the folder at `path` lies on a local or attached volume; none when that is unknown.
    using Locality = std::function<std::optional<bool>(const QString& path)>;

    struct Dependencies {
        // Resolves the scanned folder's reference, at the start and again at the end.
        std::shared_ptr<FolderAccessing> access;
        // The descriptor calls; borrowed, outlives the scanner.
        FileOps& ops;
        // Null: the kernel's mount table, where network filesystems are not local.
        Locality isLocal = {};
        Limits limits = {};
    };

    explicit DuplicateScanner(Dependencies dependencies);

    const Limits& limits() const { return m_deps.limits; }
    FileOps& ops() const { return m_deps.ops; }
    const std::shared_ptr<FolderAccessing>& access() const { return m_deps.access; }

    std::expected<DuplicateSnapshot, DuplicateFailure> scan(const SavedFolderReference& reference, const Progress& progress,
                                                            std::stop_token stop = {}) const;

    // The scanned folder at `path`, still the folder of `reference` (inode and birth time); the caller
    // closes the descriptor.
    static std::expected<int, DuplicateFailure> openRoot(FileOps& ops, const QString& path, const SavedFolderReference& reference);
    // Sizes to the files of that size, each list in the order given.
    static QHash<qint64, QList<DuplicateFile>> groupBySize(const QList<DuplicateFile>& files);
    static std::optional<bool> mountTableLocality(const QString& path);

private:
    struct Scan;

    Dependencies m_deps;
};

} // namespace talvorn
