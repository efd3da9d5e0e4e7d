/*
 * Supplies the behaviour of the duplicate finder's plain data: texts for phases, rules and errors,
 * keys for files and groups, the review order, the bytes that extra copies take, and the choice of
 * the copy to keep. No function here touches the disk or keeps state between calls. A group's id
 * and its extra bytes both rest on the size of its first file, so the files of a group must share
 * one size. Sorting a whole list and comparing two groups go through the same key comparison,
 * which keeps both orders in agreement.
 */
#include "TALVORN/files/duplicates/DuplicateModel.h"

#include "TALVORN/output/StoredChoice.h"

#include <algorithm>
#include <limits>

namespace talvorn {

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

qint64 saturatedProduct(qint64 count, qint64 size) {
    if (count <= 0 || size <= 0)
        return 0;
    qint64 product = 0;
    if (__builtin_mul_overflow(count, size, &product))
        return largest;
    return product;
}

// Answering the largest value fits only an overflow upwards, so neither argument may be negative;
// the extra bytes summed here never are.
qint64 saturatedSum(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return largest;
    return sum;
}

// Empty parts are skipped, so "a//b/" counts 2 just as "a/b" does.
int pieceCount(const QString& path) {
    return int(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

} // namespace

QString DuplicateProgress::phaseText(Phase phase) {
    switch (phase) {
    case Phase::finding:
        return QStringLiteral("Finding Files");
    case Phase::hashing:
        return QStringLiteral("Reading Contents");
    case Phase::comparing:
        return QStringLiteral("Verifying Matches");
    }
    return {};
}

// The match is exact, case included. A phase missing from this list would still have a text but
// could not be found by it.
std::optional<DuplicateProgress::Phase> DuplicateProgress::phaseNamed(const QString& text) {
    for (Phase phase : {Phase::finding, Phase::hashing, Phase::comparing})
        if (phaseText(phase) == text)
            return phase;
    return std::nullopt;
}

// An inode number can be used again after a file is deleted, so the birth time is part of the key.
// Size and modification time are not: a file edited in place keeps its key.
QString DuplicateFileStamp::identityKey() const {
    return QStringLiteral("%1:%2:%3:%4").arg(device).arg(inode).arg(birthSeconds).arg(birthNanoseconds);
}

// Paths play no part, so the id stays the same when some files leave a group of equal sizes.
QString DuplicateGroup::makeID(const QString& checksum, const QList<DuplicateFile>& files) {
    return QString::number(files.isEmpty() ? 0 : files.first().stamp.size) + QLatin1Char(':') + checksum;
}

// One copy counts as kept: four files of 1000 bytes give 3000, a single file gives 0.
qint64 DuplicateGroup::extraBytes() const {
    if (files.isEmpty())
        return 0;
    return saturatedProduct(files.size() - 1, files.first().stamp.size);
}

namespace {

// Larger savings come first. Ties are common, as two files of 300 bytes and four of 100 both give
// 300, so the id then decides.
bool reviewKeyLess(qint64 extraA, const QString& idA, qint64 extraB, const QString& idB) {
    if (extraA != extraB)
        return extraA > extraB;
    return duplicateTextLess(idA, idB);
}

} // namespace

bool DuplicateGroup::reviewOrder(const DuplicateGroup& a, const DuplicateGroup& b) {
    return reviewKeyLess(a.extraBytes(), a.id(), b.extraBytes(), b.id());
}

QList<DuplicateGroup> DuplicateGroup::inReviewOrder(const QList<DuplicateGroup>& groups) {
    // A scan sorts thousands of groups: making the ids again for every comparison was most of the time.
    struct Ranked {
        qint64 extraBytes;
        QString id;
        // Sorting moves these small records, and the groups are copied once, by index, at the end.
        qsizetype index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(size_t(groups.size()));
    for (qsizetype i = 0; i < groups.size(); ++i)
        ranked.push_back(Ranked{groups.at(i).extraBytes(), groups.at(i).id(), i});
    std::sort(ranked.begin(), ranked.end(),
              [](const Ranked& a, const Ranked& b) { return reviewKeyLess(a.extraBytes, a.id, b.extraBytes, b.id); });
    QList<DuplicateGroup> out;
    out.reserve(groups.size());
    for (const Ranked& each : ranked)
        out.append(groups.at(each.index));
    return out;
}

qint64 DuplicateSnapshot::reclaimableTotals() const {
    qint64 total = 0;
    for (const DuplicateGroup& group : groups)
        total = saturatedSum(total, group.extraBytes());
    return total;
}

DuplicateSnapshot DuplicateSnapshot::removing(const QSet<QString>& paths) const {
    DuplicateSnapshot result = *this;
    // Everything but the groups keeps the scan's values; nothing else is recounted.
    result.groups.clear();
    for (const DuplicateGroup& group : groups) {
        DuplicateGroup kept{group.checksum, {}};
        for (const DuplicateFile& file : group.files)
            if (!paths.contains(file.relativePath))
                kept.files.append(file);
        // A file left alone has no duplicate, so a group of three that loses two disappears.
        if (kept.files.size() >= 2)
            result.groups.append(kept);
    }
    return result;
}

QString toString(DuplicateKeepRule rule) {
    switch (rule) {
    case DuplicateKeepRule::oldest:
        return QStringLiteral("oldest");
    case DuplicateKeepRule::newest:
        return QStringLiteral("newest");
    case DuplicateKeepRule::shortestPath:
        return QStringLiteral("shortestPath");
    }
    return {};
}

// Goes by the texts of toString, so changing one of those leaves text stored earlier without a
// match.
std::optional<DuplicateKeepRule> duplicateKeepRule(const QString& text) {
    return choiceStoredAs(allDuplicateKeepRules(), toString, text);
}

QList<DuplicateKeepRule> allDuplicateKeepRules() {
    return {DuplicateKeepRule::oldest, DuplicateKeepRule::newest, DuplicateKeepRule::shortestPath};
}

std::optional<DuplicateFile> pickKeeper(DuplicateKeepRule rule, const QList<DuplicateFile>& files) {
    if (files.isEmpty())
        return std::nullopt;
    // True only when the candidate is strictly better, so of two equal files the earlier in the
    // list stays.
    const auto prefers = [rule](const DuplicateFile& candidate, const DuplicateFile& current) {
        switch (rule) {
        case DuplicateKeepRule::oldest:
            // Whole seconds alone are compared; files born within the same second are settled by
            // path.
            if (candidate.stamp.birthSeconds != current.stamp.birthSeconds)
                return candidate.stamp.birthSeconds < current.stamp.birthSeconds;
            return duplicateTextLess(candidate.relativePath, current.relativePath);
        case DuplicateKeepRule::newest:
            // Newest goes by the last modification, not by birth as oldest does.
            if (candidate.stamp.modifiedSeconds != current.stamp.modifiedSeconds)
                return candidate.stamp.modifiedSeconds > current.stamp.modifiedSeconds;
            return duplicateTextLess(candidate.relativePath, current.relativePath);
        case DuplicateKeepRule::shortestPath: {
            const int pieces = pieceCount(candidate.relativePath);
            const int currentPieces = pieceCount(current.relativePath);
            // Depth comes before length: "a/long-name.txt" with 2 pieces beats "a/b/c" with 3.
            if (pieces != currentPieces)
                return pieces < currentPieces;
            return perceivedCharacterCount(candidate.relativePath) < perceivedCharacterCount(current.relativePath);
        }
        }
        return false;
    };
    DuplicateFile choice = files.first();
    for (qsizetype i = 1; i < files.size(); ++i)
        if (prefers(files[i], choice))
            choice = files[i];
    return choice;
}

QString errorDescription(DuplicateError error) {
    switch (error) {
    case DuplicateError::localFolderRequired:
        return QStringLiteral("Choose an accessible folder on a local or attached disk. Network locations are not supported.");
    case DuplicateError::unavailable:
        return QStringLiteral("A file or folder could not be read. Check access and scan again.");
    case DuplicateError::changed:
        return QStringLiteral("A file changed or no longer matches this scan. Scan the folder again before reviewing it.");
    case DuplicateError::budget:
        return QStringLiteral("The content-reading limit was reached. Choose a smaller folder to continue.");
    case DuplicateError::rootChanged:
        return QStringLiteral("The selected folder changed or became unavailable. Use Choose Folder to select it again.");
    case DuplicateError::reportTooLarge:
        return QStringLiteral("This review exceeds the 16 MiB export limit. Choose a smaller folder and export its results.");
    }
    return {};
}

DuplicateFailure DuplicateFailure::of(FolderFavoritesError folder) {
    // A cancelled folder read becomes the general cancelled failure, so callers can test for it
    // one way.
    if (folder == FolderFavoritesError::cancelled)
        return cancelled();
    // The middle value only fills its field: for this kind the message is taken from the folder
    // error.
    return {Kind::folder, DuplicateError::unavailable, folder};
}

QString DuplicateFailure::message() const {
    switch (kind) {
    case Kind::duplicate:
        return errorDescription(error);
    case Kind::folder:
        return errorDescription(folder);
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    }
    return {};
}

} // namespace talvorn
