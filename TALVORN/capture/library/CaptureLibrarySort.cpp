/*
 * Orders captures by date, size or name, either for one pair or for a whole list. areInOrder()
 * works out the names on each call, while sortCaptures() prepares one key per capture and compares
 * only keys. The ordering rules therefore stand in two switches, and a change to one must be made
 * in the other.
 */
#include "TALVORN/capture/library/CaptureLibrarySort.h"

#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <optional>
#include <vector>

namespace talvorn {
namespace {

// Only the last suffix is cut: "trip.day1.png" gives "trip.day1".
QString nameOf(const CaptureItem& item) { return QFileInfo(item.path).completeBaseName(); }

bool byName(const CaptureItem& a, const CaptureItem& b) {
    const QString left = nameOf(a);
    const QString right = nameOf(b);
    // Equal names come before each other in neither direction, which a sort needs from its
    // comparison.
    return left != right && capturetext::plainLess(left, right);
}

// The C locale collates by code units and knows no numbers; the file manager's order is the user's
// language, with English standing in for "no language".
QCollator nameCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Runs of digits compare as numbers, so "Shot 2" comes before "Shot 10".
    collator.setNumericMode(true);
    return collator;
}

} // namespace

QList<CaptureLibrarySort> allCaptureLibrarySorts() {
    return {CaptureLibrarySort::newest, CaptureLibrarySort::oldest, CaptureLibrarySort::name, CaptureLibrarySort::size};
}

QString title(CaptureLibrarySort sort) {
    switch (sort) {
    case CaptureLibrarySort::newest: return QStringLiteral("Newest first");
    case CaptureLibrarySort::oldest: return QStringLiteral("Oldest first");
    case CaptureLibrarySort::name: return QStringLiteral("Name");
    case CaptureLibrarySort::size: return QStringLiteral("File size");
    }
    return {};
}

bool areInOrder(CaptureLibrarySort sort, const CaptureItem& a, const CaptureItem& b) {
    switch (sort) {
    case CaptureLibrarySort::newest:
        // Names break a tie in ascending order under both date sorts; only the dates are reversed.
        return a.date != b.date ? a.date > b.date : byName(a, b);
    case CaptureLibrarySort::oldest:
        return a.date != b.date ? a.date < b.date : byName(a, b);
    case CaptureLibrarySort::name:
        return nameCollator().compare(nameOf(a), nameOf(b)) < 0;
    case CaptureLibrarySort::size:
        return a.bytes != b.bytes ? a.bytes > b.bytes : byName(a, b);
    }
    return false;
}

} // namespace talvorn

namespace talvorn {

void sortCaptures(CaptureLibrarySort sort, QList<CaptureItem>& items) {
    // Points into `items`, which must stay unchanged until the ordered copy is built. Just one of
    // the two keys is filled, depending on the sort.
    struct Keyed {
        const CaptureItem* item;
        QList<uint> plain;
        std::optional<QCollatorSortKey> collated;
    };
    const QCollator collator = nameCollator();
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(items.size()));
    for (const CaptureItem& item : items) {
        const QString name = nameOf(item);
        if (sort == CaptureLibrarySort::name)
            keyed.push_back({&item, {}, collator.sortKey(name)});
        else
            keyed.push_back({&item, name.normalized(QString::NormalizationForm_C).toUcs4(), std::nullopt});
    }
    const auto plainLess = [](const Keyed& a, const Keyed& b) {
        return std::lexicographical_compare(a.plain.begin(), a.plain.end(), b.plain.begin(), b.plain.end());
    };
    std::stable_sort(keyed.begin(), keyed.end(), [sort, &plainLess](const Keyed& a, const Keyed& b) {
        switch (sort) {
        case CaptureLibrarySort::newest:
            return a.item->date != b.item->date ? a.item->date > b.item->date : plainLess(a, b);
        case CaptureLibrarySort::oldest:
            return a.item->date != b.item->date ? a.item->date < b.item->date : plainLess(a, b);
        case CaptureLibrarySort::name:
            // Both optionals are set, because the loop above fills them under this same sort.
            return a.collated->compare(*b.collated) < 0;
        case CaptureLibrarySort::size:
            return a.item->bytes != b.item->bytes ? a.item->bytes > b.item->bytes : plainLess(a, b);
        }
        return false;
    });
    // The entries still point into `items`, so the result is built apart and replaces it only at
    // the end.
    QList<CaptureItem> ordered;
    ordered.reserve(items.size());
    for (const Keyed& entry : keyed)
        ordered.append(*entry.item);
    items = std::move(ordered);
}

} // namespace talvorn
