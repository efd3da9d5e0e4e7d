#include "TALVORN/extras/wallpapers/WallpaperThumbnails.h"

#include "TALVORN/kit/ScaledPicture.h"

#include <QImageReader>

#include <algorithm>

namespace talvorn {

QImage decodeWallpaperThumbnail(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A forged header can claim a picture of any size: the reader refuses beyond 256 MiB instead of
    // allocating it. Set here rather than left to the library's default, which a process may change.
    reader.setAllocationLimit(256);
    QSize size = reader.size();
    if (!size.isValid())
        return {};
    // The orientation tag turns the stored picture; the bound holds for the upright one, so the scale
    // is worked out on the larger side either way.
    QSize small;
    if (std::max(size.width(), size.height()) > wallpaperThumbnailSide)
        small = size.scaled(wallpaperThumbnailSide, wallpaperThumbnailSide, Qt::KeepAspectRatio)
                    .expandedTo(QSize(1, 1));
    QImage image = ScaledPicture::read(reader, small);
    if (image.isNull())
        return {};
    // Some decoders ignore the scaled size; the bound holds anyway.
    if (std::max(image.width(), image.height()) > wallpaperThumbnailSide)
        image = ScaledPicture::scaled(image, QSize(wallpaperThumbnailSide, wallpaperThumbnailSide),
                                      Qt::KeepAspectRatio);
    return image;
}

QImage WallpaperThumbnailCache::find(const QString& path) {
    const auto found = m_index.find(path);
    if (found == m_index.end())
        return {};
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return found.value()->image;
}

void WallpaperThumbnailCache::insert(const QString& path, const QImage& image) {
    if (const auto found = m_index.find(path); found != m_index.end())
        remove(found.value());
    const qsizetype cost = qsizetype(image.bytesPerLine()) * image.height();
    if (image.isNull() || cost > maximumCost)
        return;
    m_entries.push_front({path, image, cost});
    m_index.insert(path, m_entries.begin());
    m_cost += cost;
    while (count() > maximumCount || m_cost > maximumCost)
        remove(std::prev(m_entries.end()));
}

void WallpaperThumbnailCache::remove(std::list<Entry>::iterator entry) {
    m_cost -= entry->cost;
    m_index.remove(entry->path);
    m_entries.erase(entry);
}

} // namespace talvorn
