/*
 * Holds the arithmetic, ordering, naming and classification behind a disk space scan's results.
 * Sizes are summed with saturation, and a flag that stays set lets the display text say "At least"
 * when a figure is only a lower bound. File names are sorted into content categories through a
 * table of extensions packed into integers, built on first use and only read afterwards. Two
 * classifiers, one for strings and one for raw UTF-8, end in the same lookup and have to agree. A
 * snapshot's lists are ranked on request for whichever metric is asked for.
 */
#include "TALVORN/vocabulary/DiskSpaceModel.h"

#include "TALVORN/kit/FileByteCount.h"
#include "TALVORN/kit/FinderTextOrder.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace talvorn {

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

// Returns true when the sum did not fit. The builtin stores the wrapped result in `total` even
// then, so it has to be replaced: `largest - 1` plus 5 becomes `largest`. Meant for amounts that
// are not negative, since an overflow in either direction ends at the maximum.
bool addSaturating(qint64& total, qint64 amount) {
    if (__builtin_add_overflow(total, amount, &total)) {
        total = largest;
        return true;
    }
    return false;
}

} // namespace

void DiskSpaceSize::add(qint64 logicalBytes, qint64 allocatedBytes, qint64 unknown, bool overflowed) {
    // Both additions run before their flags are combined; written inside the `||` chain, the
    // second would be skipped once an earlier term was true.
    const bool logicalFull = addSaturating(logical, logicalBytes);
    const bool allocatedFull = addSaturating(allocated, allocatedBytes);
    unknownAllocated += unknown;
    // Once set, the flag stays set, and it passes from a part to any total the part is added to.
    overflow = overflow || overflowed || logicalFull || allocatedFull;
}

QString toString(DiskSpaceMetric metric) {
    return metric == DiskSpaceMetric::allocated ? QStringLiteral("Allocated Size") : QStringLiteral("Logical Size");
}

// Inverts `toString` by comparing against its output, so the two cannot drift apart. The match is
// exact, including case, and rewording a title would make values saved under the old one
// unreadable.
std::optional<DiskSpaceMetric> diskSpaceMetric(const QString& text) {
    for (DiskSpaceMetric metric : {DiskSpaceMetric::logical, DiskSpaceMetric::allocated})
        if (toString(metric) == text)
            return metric;
    return std::nullopt;
}

qint64 sizeIn(const DiskSpaceSize& size, DiskSpaceMetric metric) {
    return metric == DiskSpaceMetric::allocated ? size.allocated : size.logical;
}

QString displayText(const DiskSpaceSize& size, DiskSpaceMetric metric) {
    const QString bytes = fileByteCount(sizeIn(size, metric));
    // One overflow flag serves both sums, so it qualifies either metric, while unknown allocations
    // say nothing about the logical size.
    const bool atLeast = size.overflow || (metric == DiskSpaceMetric::allocated && size.unknownAllocated > 0);
    return atLeast ? QStringLiteral("At least ") + bytes : bytes;
}

bool DiskSpaceEntry::ordering(const DiskSpaceEntry& a, const DiskSpaceEntry& b, DiskSpaceMetric metric) {
    const qint64 left = sizeIn(a.size, metric);
    const qint64 right = sizeIn(b.size, metric);
    // Comparing instead of subtracting avoids overflow, and the path settles ties so that equal
    // sizes keep a stable order.
    if (left != right)
        return left > right;
    return duplicateTextLess(a.relativePath, b.relativePath);
}

QString toString(DiskContentCategory category) {
    switch (category) {
    case DiskContentCategory::applications:
        return QStringLiteral("Applications");
    case DiskContentCategory::images:
        return QStringLiteral("Images");
    case DiskContentCategory::video:
        return QStringLiteral("Video");
    case DiskContentCategory::audio:
        return QStringLiteral("Audio");
    case DiskContentCategory::documents:
        return QStringLiteral("Documents");
    case DiskContentCategory::archives:
        return QStringLiteral("Archives");
    case DiskContentCategory::code:
        return QStringLiteral("Code");
    case DiskContentCategory::other:
        return QStringLiteral("Other");
    }
    return {};
}

// Written out by hand: a new category has to be added here as well as to the enum and the switch
// above.
QList<DiskContentCategory> allDiskContentCategories() {
    using C = DiskContentCategory;
    return {C::applications, C::images, C::video, C::audio, C::documents, C::archives, C::code, C::other};
}

namespace {

// An extension of up to eight bytes as one number, its first byte lowest: the scan looks one up for
// every file it meets, which a search of numbers does without hashing or allocating.
std::optional<quint64> extensionKey(QByteArrayView extension) {
    // Eight bytes are all that 64 bits hold; a ninth would need a shift of 64, which is undefined.
    if (extension.size() > 8)
        return std::nullopt;
    quint64 key = 0;
    // The cast to `uchar` stops a byte above 0x7F from sign-extending over the higher positions.
    // "gz" gives 0x67 | 0x7A << 8, which is 0x7A67.
    for (qsizetype i = 0; i < extension.size(); ++i)
        key |= quint64(uchar(extension[i])) << (8 * i);
    return key;
}

// The extensions in lower case, by key, each with its category.
const std::vector<std::pair<quint64, DiskContentCategory>>& extensionCategories() {
    using C = DiskContentCategory;
    static const std::vector<std::pair<quint64, C>> table = [] {
        std::vector<std::pair<quint64, C>> out;
        // The key is dereferenced without a check, so an extension listed below must be at most
        // eight bytes long, and in lower case to be found at all.
        const auto put = [&](C category, std::initializer_list<const char*> extensions) {
            for (const char* extension : extensions)
                out.emplace_back(*extensionKey(QByteArrayView(extension)), category);
        };
        put(C::images, {"jpg", "jpeg", "png", "gif", "heic", "heif", "tif", "tiff", "webp", "svg", "raw", "dng", "avif"});
        put(C::video, {"mov", "mp4", "m4v", "mkv", "avi", "webm", "mpeg", "mpg"});
        put(C::audio, {"mp3", "m4a", "aac", "wav", "flac", "aiff", "ogg", "opus"});
        put(C::documents, {"pdf", "txt", "rtf", "doc", "docx", "odt", "pages", "xls", "xlsx", "numbers", "csv", "ppt", "pptx",
                           "key", "epub"});
        put(C::archives, {"zip", "gz", "tar", "bz2", "xz", "7z", "rar", "dmg", "iso", "pkg"});
        put(C::code, {"swift", "m", "h", "mm", "c", "cpp", "rs", "py", "js", "ts", "tsx", "jsx", "html", "css", "json", "yaml",
                      "yml", "toml", "sh", "md"});
        // The binary search depends on this order, which is numeric rather than alphabetical: "md"
        // (0x646D) comes before "gz" (0x7A67).
        std::sort(out.begin(), out.end());
        return out;
    }();
    return table;
}

DiskContentCategory categoryOfExtension(QByteArrayView lowerCase) {
    const auto key = extensionKey(lowerCase);
    if (!key)
        return DiskContentCategory::other;
    const auto& table = extensionCategories();
    // Finds the first key not below the wanted one, which may be a different extension or the end;
    // hence both tests on the next line.
    const auto found = std::lower_bound(table.begin(), table.end(), *key, [](const auto& entry, quint64 k) { return entry.first < k; });
    return found != table.end() && found->first == *key ? found->second : DiskContentCategory::other;
}

} // namespace

DiskContentCategory classifyContent(const QString& name, bool insideApplication) {
    if (insideApplication)
        return DiskContentCategory::applications;
    // Only the last extension counts: "backup.tar.gz" is looked up as "gz", and "Photo.JPG" as
    // "jpg".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || dot == name.size() - 1)
        return DiskContentCategory::other;
    return categoryOfExtension(name.mid(dot + 1).toLower().toUtf8());
}

DiskContentCategory classifyContent(QByteArrayView utf8Name, bool insideApplication) {
    if (insideApplication)
        return DiskContentCategory::applications;
    const qsizetype dot = utf8Name.lastIndexOf('.');
    if (dot <= 0 || dot == utf8Name.size() - 1)
        return DiskContentCategory::other;
    const QByteArrayView extension = utf8Name.sliced(dot + 1);
    char lower[8]; // longer than any extension of the table
    // Starts false when the extension would not fit the buffer, which keeps the loop from writing
    // past it and sends the name to the string version.
    bool ascii = extension.size() <= qsizetype(sizeof lower);
    for (qsizetype i = 0; ascii && i < extension.size(); ++i) {
        const char c = extension[i];
        ascii = (uchar(c) & 0x80) == 0;
        // Lower-cased by hand, so the result does not depend on the locale.
        lower[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    // Anything else is lower-cased as a string: outside ASCII that may shorten it into an extension of
    // the table (the Kelvin sign becomes a "k").
    if (!ascii)
        return classifyContent(QString::fromUtf8(utf8Name), false);
    return categoryOfExtension(QByteArrayView(lower, extension.size()));
}

QList<DiskSpaceEntry> DiskSpaceSnapshot::largestEntries(bool wantDirectories, DiskSpaceMetric metric) const {
    // Works on a copy, so the snapshot keeps its own order.
    QList<DiskSpaceEntry> entries = wantDirectories ? directories : files;
    std::sort(entries.begin(), entries.end(),
              [metric](const DiskSpaceEntry& a, const DiskSpaceEntry& b) { return DiskSpaceEntry::ordering(a, b, metric); });
    // Cut only after sorting, because the largest entries by logical size need not be the largest
    // by allocated size.
    if (entries.size() > largestLimit)
        entries.resize(largestLimit);
    return entries;
}

QString errorDescription(DiskSpaceError error) {
    switch (error) {
    case DiskSpaceError::localFolderRequired:
        return QStringLiteral("Choose a readable folder on a local or attached disk. Network locations are not supported.");
    case DiskSpaceError::rootChanged:
        return QStringLiteral("The selected folder or disk changed. Choose the intended folder again.");
    case DiskSpaceError::cannotReadFolder:
        return QStringLiteral("The folder could not be read. Check access, then choose it again.");
    case DiskSpaceError::unavailableItem:
        return QStringLiteral("This scanned item is no longer available. Scan the folder again.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace talvorn
