#include "TALVORN/capture/library/CaptureLibrarySort.h"

#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

namespace talvorn {
namespace {

QString nameOf(const CaptureItem& item) { return QFileInfo(item.path).completeBaseName(); }

bool byName(const CaptureItem& a, const CaptureItem& b) {
    const QString left = nameOf(a);
    const QString right = nameOf(b);
    return left != right && capturetext::plainLess(left, right);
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
        return a.date != b.date ? a.date > b.date : byName(a, b);
    case CaptureLibrarySort::oldest:
        return a.date != b.date ? a.date < b.date : byName(a, b);
    case CaptureLibrarySort::name: {
        // The C locale collates by code units and knows no numbers; the file manager's order is the
        // user's language, with English standing in for "no language".
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        return collator.compare(nameOf(a), nameOf(b)) < 0;
    }
    case CaptureLibrarySort::size:
        return a.bytes != b.bytes ? a.bytes > b.bytes : byName(a, b);
    }
    return false;
}

} // namespace talvorn
