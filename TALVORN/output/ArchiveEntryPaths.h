#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace talvorn {

// The one set of rules for relative paths inside archives and for every item the output layer makes
// or removes: no way out of the destination, nothing another system treats specially, bounded length
// and depth, no two names a case-insensitive, normalising file system would merge.
struct ArchiveEntryPathLimits {
    static constexpr qsizetype pathBytes = 1024;
    static constexpr qsizetype components = 32;
    static constexpr qsizetype componentBytes = 255;
    static constexpr qsizetype entries = 5000;
    static constexpr qsizetype foldedPrefixes = 5000;
};

// The components of `path`, or `unsafePath(path)` with the path as given. With `allowsTrailingSlash`
// one trailing "/" (a folder) is dropped first.
std::expected<QStringList, ArchiveError> sanitizedArchiveEntryPath(const QString& path, bool allowsTrailingSlash);

// Whether `name` is one safe component: what the output writer demands of every name it makes.
bool isSafeArchiveComponent(const QString& name);

// The key under which two paths are the same: each component case-folded, then composed (NFC).
std::expected<QString, ArchiveError> foldedArchiveEntryKey(const QString& path, bool allowsTrailingSlash);

// Why `name` cannot be the one new folder a tool exports into; none when it can.
std::optional<QString> newOutputFolderNameIssue(const QString& name);

// `name` inside `folder`, with one slash between them.
QString pathInFolder(const QString& folder, const QString& name);

// Byte-for-byte equality of the UTF-8 forms: canonically equivalent spellings differ here.
bool utf8BytesEqual(const QString& a, const QString& b);

struct ArchiveEntryPathItem {
    QString path;
    bool directory = false;
};

// Checks a whole list: at most 5,000 entries, every path safe, no collisions under folding, no file
// also used as a folder. Cancellation is checked once per entry.
std::expected<void, ArchiveError> uniqueArchiveEntryPaths(const QList<ArchiveEntryPathItem>& entries,
                                                          const ArchiveCancellation& cancellation = {});

// The name of a new output item: ".zip" appended when asked and missing (any case), then one safe
// component, else `unsafePath` with the suffixed name.
std::expected<QString, ArchiveError> archiveOutputName(const QString& name, bool appendsZIPExtension);

} // namespace talvorn
