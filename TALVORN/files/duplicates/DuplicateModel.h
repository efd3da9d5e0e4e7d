#pragma once

#include "TALVORN/kit/FinderTextOrder.h"
#include "TALVORN/vocabulary/FolderFavoritesError.h"
#include "TALVORN/vocabulary/SavedFolder.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace talvorn {

// What a running duplicate scan has done so far.
struct DuplicateProgress {
    enum class Phase { finding, hashing, comparing };

    Phase phase = Phase::finding;
    qint64 entries = 0;
    qint64 files = 0;
    qint64 checkedFiles = 0;
    qint64 candidateFiles = 0;
    qint64 bytesRead = 0;

    // "Finding Files", "Reading Contents", "Verifying Matches".
    static QString phaseText(Phase phase);
    static std::optional<Phase> phaseNamed(const QString& text);
    friend bool operator==(const DuplicateProgress&, const DuplicateProgress&) = default;
};

// One file's identity and state as its own status gave it (never a link target's). Any difference in
// a field means the file changed. The device is the kernel's full 64-bit number: the 32 bits a device
// had elsewhere cut the minor numbers of btrfs subvolumes and overlay mounts.
struct DuplicateFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    qint64 size = 0;

    // Device, inode and birth time: one file met under several names.
    QString identityKey() const;
    friend bool operator==(const DuplicateFileStamp&, const DuplicateFileStamp&) = default;
};

struct DuplicateFile {
    QString relativePath; // below the scanned folder, "/"-joined, never absolute; the file's id
    DuplicateFileStamp stamp;

    const QString& id() const { return relativePath; }
    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

// Files with identical contents, ordered by relative path; the first is the one the others were
// compared with byte for byte.
struct DuplicateGroup {
    QString checksum; // SHA-256, 64 lower-case hexadecimal digits
    QList<DuplicateFile> files;

    // The size of the first file in decimal (0 without files), ":", the checksum.
    static QString makeID(const QString& checksum, const QList<DuplicateFile>& files);
    QString id() const { return makeID(checksum, files); }
    // (files − 1) × size, the largest 64-bit value when that overflows.
    qint64 extraBytes() const;
    // More extra bytes first, then by id in text order.
    static bool reviewOrder(const DuplicateGroup& a, const DuplicateGroup& b);
    // The groups in that order, each group's extra bytes and id made once for the whole sort.
    static QList<DuplicateGroup> inReviewOrder(const QList<DuplicateGroup>& groups);
    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

struct DuplicateSnapshot {
    SavedFolderReference root;
    QDateTime startedAt;
    QDateTime completedAt;
    QList<DuplicateGroup> groups;
    qint64 fileCount = 0;
    qint64 candidateCount = 0;
    qint64 bytesRead = 0;
    qint64 skippedHidden = 0;
    qint64 skippedPackages = 0;
    qint64 skippedLinks = 0;
    qint64 skippedHardLinks = 0;
    qint64 skippedSpecial = 0;
    qint64 skippedMounts = 0;
    QStringList issues;
    qint64 issueCount = 0;
    bool limitReached = false;

    static constexpr int keptIssues = 50;

    // Bytes freed by keeping one copy per group, saturating at the largest 64-bit value.
    qint64 reclaimableTotals() const;
    // A limit, an issue or a skipped mount: something in the folder was not compared.
    bool isPartial() const { return limitReached || issueCount > 0 || skippedMounts > 0; }
    // The same result without the files at `paths`; groups left with one file are dropped.
    DuplicateSnapshot removing(const QSet<QString>& paths) const;
    friend bool operator==(const DuplicateSnapshot&, const DuplicateSnapshot&) = default;
};

enum class DuplicateKeepRule { oldest, newest, shortestPath };

QString toString(DuplicateKeepRule rule);
std::optional<DuplicateKeepRule> duplicateKeepRule(const QString& text);
QList<DuplicateKeepRule> allDuplicateKeepRules();
// The copy the rule proposes to keep; none for no files. A later file wins only when strictly preferred.
std::optional<DuplicateFile> pickKeeper(DuplicateKeepRule rule, const QList<DuplicateFile>& files);

enum class DuplicateError { localFolderRequired, unavailable, changed, budget, rootChanged, reportTooLarge };

QString errorDescription(DuplicateError error);

// Why a scan or a file check ended without a result: one of the finder's own errors, a folder
// reference that could not be made or resolved, or the request was withdrawn.
struct DuplicateFailure {
    enum class Kind { duplicate, folder, cancelled };
    Kind kind = Kind::cancelled;
    DuplicateError error = DuplicateError::unavailable;
    FolderFavoritesError folder = FolderFavoritesError::unavailable;

    static DuplicateFailure of(DuplicateError error) { return {Kind::duplicate, error, {}}; }
    static DuplicateFailure of(FolderFavoritesError folder);
    static DuplicateFailure cancelled() { return {}; }
    bool isCancelled() const { return kind == Kind::cancelled; }
    QString message() const;
    friend bool operator==(const DuplicateFailure&, const DuplicateFailure&) = default;
};

} // namespace talvorn
