#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureLibraryScope.h"
#include "TALVORN/capture/library/CaptureLibrarySort.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace talvorn {

class CaptureLibrary;

// The type filter of "Your captures". Its title is its identity.
enum class CaptureLibraryFilter { all, images, videos };

QList<CaptureLibraryFilter> allCaptureLibraryFilters();
QString title(CaptureLibraryFilter filter);
// Only the exact title of a filter makes one.
std::optional<CaptureLibraryFilter> captureLibraryFilter(const QString& title);

// What the user narrowed "Your captures" to, and which captures they selected. Plain state of the
// Capture page; every list is derived from it and the library each time it is asked for.
struct CaptureLibraryBrowsing {
    static constexpr int pageStep = 48;

    CaptureLibraryFilter filter = CaptureLibraryFilter::all;
    std::optional<CaptureLibraryScope> only;
    QString collection;
    CaptureLibrarySort sort = CaptureLibrarySort::newest;
    QString query;
    int shown = pageStep;
    // By path; kept through filter, search and order changes, so bulk actions reach hidden captures.
    QSet<QString> selected;

    // Type, scope, collection (exact) and search words, in that order.
    bool matches(const CaptureLibrary& library, const CaptureItem& item) const;
    // The same with the query's words already split and folded (CaptureLibrary::searchWords).
    bool matches(const CaptureLibrary& library, const CaptureItem& item, const QStringList& words) const;
    // The matching captures of `items` (the library's own when not given) in the chosen order.
    QList<CaptureItem> visibleItems(const CaptureLibrary& library) const;
    QList<CaptureItem> visibleItems(const CaptureLibrary& library, const QList<CaptureItem>& items) const;
    // The first `shown` of them.
    QList<CaptureItem> laidOut(const QList<CaptureItem>& visible) const;
    // The library's captures that are selected, in library order, hidden ones included.
    QList<CaptureItem> selectedItems(const CaptureLibrary& library) const;

    // A click: with `toggle` (Ctrl held) the capture joins or leaves the selection, else it is the
    // selection.
    void select(const QString& path, bool toggle);
    // Keeps only selected captures that are still in the folder.
    void prune(const QList<CaptureItem>& items);
    // A scope chip: choosing the active scope turns it off, another replaces it.
    void toggleScope(CaptureLibraryScope scope);
    // "Show All": search, collection, type and scope cleared; order and paging kept.
    void resetFilters();
    void showMore() { shown += pageStep; }

    // "12 captures · 3.4 MB · Double-click to open": every matching capture counted, not only those
    // laid out; sizes in SI units.
    static QString footerText(const QList<CaptureItem>& visible);
    // The dropped files that are pictures or recordings, by lower-cased extension, in dropped order.
    static QStringList keptDrops(const QList<QUrl>& urls);
};

} // namespace talvorn
