/*
 * Derives the list of captures, the page cut of it and the footer from the state the user set up.
 * visibleItems splits the query once, filters through matches and then sorts; laidOut cuts that
 * result to the current page, while footerText sums up the uncut one. Nothing is cached here, so a
 * changed field counts from the next call. The selection is a set of paths that the filters don't
 * touch, and prune needs the folder's current captures to drop the paths that are gone.
 */
#include "TALVORN/capture/page/CaptureLibraryBrowsing.h"

#include "TALVORN/capture/library/CaptureLibrary.h"

#include <QLocale>

namespace talvorn {

QList<CaptureLibraryFilter> allCaptureLibraryFilters() {
    return {CaptureLibraryFilter::all, CaptureLibraryFilter::images, CaptureLibraryFilter::videos};
}

QString title(CaptureLibraryFilter filter) {
    switch (filter) {
    case CaptureLibraryFilter::all:
        return QStringLiteral("All");
    case CaptureLibraryFilter::images:
        return QStringLiteral("Screenshots");
    case CaptureLibraryFilter::videos:
        return QStringLiteral("Videos");
    }
    return {};
}

std::optional<CaptureLibraryFilter> captureLibraryFilter(const QString& text) {
    // The comparison is case-sensitive: "Videos" gives the videos filter, "videos" gives none.
    for (const CaptureLibraryFilter filter : allCaptureLibraryFilters())
        if (title(filter) == text)
            return filter;
    return std::nullopt;
}

bool CaptureLibraryBrowsing::matches(const CaptureLibrary& library, const CaptureItem& item) const {
    return matches(library, item, CaptureLibrary::searchWords(query));
}

bool CaptureLibraryBrowsing::matches(const CaptureLibrary& library, const CaptureItem& item, const QStringList& words) const {
    if (filter == CaptureLibraryFilter::images && item.kind != CaptureItem::Kind::image)
        return false;
    if (filter == CaptureLibraryFilter::videos && item.kind != CaptureItem::Kind::video)
        return false;
    // The metadata is fetched once for both tests, and not at all when neither a scope nor a
    // collection is set.
    if (only || !collection.isEmpty()) {
        const CaptureMetadata metadata = library.metadata(item.path);
        if (only && !includes(*only, item, metadata))
            return false;
        if (!collection.isEmpty() && metadata.collection != collection)
            return false;
    }
    return library.matchesWords(item.path, words);
}

QList<CaptureItem> CaptureLibraryBrowsing::visibleItems(const CaptureLibrary& library) const {
    return visibleItems(library, library.items());
}

QList<CaptureItem> CaptureLibraryBrowsing::visibleItems(const CaptureLibrary& library, const QList<CaptureItem>& items) const {
    const QStringList words = CaptureLibrary::searchWords(query);
    QList<CaptureItem> visible;
    for (const CaptureItem& item : items)
        if (matches(library, item, words))
            visible.append(item);
    sortCaptures(sort, visible);
    return visible;
}

QList<CaptureItem> CaptureLibraryBrowsing::laidOut(const QList<CaptureItem>& visible) const {
    // mid takes a negative length as "up to the end", so a negative count is raised to 0 and lays
    // out nothing. With 60 captures, 48 are laid out at first; after showMore the count is 96 and
    // mid stops at the 60 there are.
    return visible.mid(0, std::max(0, shown));
}

QList<CaptureItem> CaptureLibraryBrowsing::selectedItems(const CaptureLibrary& library) const {
    QList<CaptureItem> chosen;
    for (const CaptureItem& item : library.items())
        if (selected.contains(item.path))
            chosen.append(item);
    return chosen;
}

void CaptureLibraryBrowsing::select(const QString& path, bool toggle) {
    if (!toggle) {
        selected = {path};
        return;
    }
    // remove reports whether the path was there, so a failed removal means that it has to join.
    if (!selected.remove(path))
        selected.insert(path);
}

void CaptureLibraryBrowsing::prune(const QList<CaptureItem>& items) {
    QSet<QString> present;
    for (const CaptureItem& item : items)
        present.insert(item.path);
    selected.intersect(present);
}

void CaptureLibraryBrowsing::toggleScope(CaptureLibraryScope scope) {
    if (only == scope)
        only.reset();
    else
        only = scope;
}

void CaptureLibraryBrowsing::resetFilters() {
    query.clear();
    collection.clear();
    filter = CaptureLibraryFilter::all;
    only.reset();
}

QString CaptureLibraryBrowsing::footerText(const QList<CaptureItem>& visible) {
    qint64 bytes = 0;
    for (const CaptureItem& item : visible)
        bytes += item.bytes;
    const qsizetype count = visible.size();
    return QStringLiteral("%1 %2 · %3 · Double-click to open")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("capture") : QStringLiteral("captures"))
        .arg(QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat));
}

QStringList CaptureLibraryBrowsing::keptDrops(const QList<QUrl>& urls) {
    QStringList kept;
    // The file name alone decides, and a file that is dropped twice is kept twice.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && CaptureItem::kindForFile(url.fileName()))
            kept.append(url.toLocalFile());
    return kept;
}

} // namespace talvorn
