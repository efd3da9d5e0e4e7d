#pragma once

#include <QImage>
#include <QString>
#include <list>
#include <QHash>

namespace talvorn {

// The larger side of a picture tile's thumbnail, in pixels.
inline constexpr int wallpaperThumbnailSide = 520;

// Decodes the picture at `path` straight to at most 520 pixels on its larger side, upright as its
// orientation tag says. Never uses an embedded preview. A null image when the file can't be read or
// decoded. Blocking: call it off the main thread.
QImage decodeWallpaperThumbnail(const QString& path);

// Thumbnails by picture path, at most 400 of them and 48 MiB of decoded pixels; the least recently
// used go first when either limit is passed. A miss is never an error. Main thread only.
class WallpaperThumbnailCache {
public:
    static constexpr qsizetype maximumCount = 400;
    static constexpr qsizetype maximumCost = 48 * 1024 * 1024;

    // The thumbnail for `path`, marked as just used; null when it isn't held.
    QImage find(const QString& path);
    // Holds `image` under `path` (replacing an earlier one); an image larger than the whole budget is
    // not held.
    void insert(const QString& path, const QImage& image);
    qsizetype count() const { return qsizetype(m_entries.size()); }
    qsizetype cost() const { return m_cost; }

private:
    struct Entry {
        QString path;
        QImage image;
        qsizetype cost;
    };
    void remove(std::list<Entry>::iterator entry);

    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_cost = 0;
};

} // namespace talvorn
