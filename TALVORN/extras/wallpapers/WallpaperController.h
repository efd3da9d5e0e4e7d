#pragma once

#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"
#include "TALVORN/extras/wallpapers/WallpaperThumbnails.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace talvorn {

namespace platform {
class Defaults;
}

// The desktop pictures' settings and collections, and the pictures found in each collection. Every
// change goes through one save: an invalid or unchanged record is dropped whole; otherwise it is
// published, stored, and what depends on it follows. Looking at the disk (which favourites still
// exist, what a folder holds) runs off the main thread, so a stale network mount never freezes the
// window. Main thread only.
class WallpaperController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        platform::Defaults& defaults;
        // Whether a picture file is there now; called off the main thread. Null: the file system.
        std::function<bool(const QString& path)> exists = {};
        // The pictures of a collection's folders; called off the main thread. Null: the disk walk.
        std::function<QStringList(const QStringList& folders)> findPictures = {};
    };

    // Reads the stored record (the defaults when it can't be read or isn't valid) and builds the
    // collections.
    explicit WallpaperController(Dependencies dependencies, QObject* parent = nullptr);

    const WallpaperPreferences& preferences() const { return m_preferences; }
    const QList<WallpaperCollection>& collections() const { return m_collections; }
    // A collection's pictures by its id; no entry while it was never loaded.
    const QHash<QString, QStringList>& pictures() const { return m_pictures; }
    bool isLoading() const { return m_loading > 0; }

    void setFit(WallpaperFit fit);
    void setColor(const QColor& color);
    void setSameOnAllDisplays(bool same);
    void setRotates(bool rotates);
    void setInterval(WallpaperInterval interval);
    // Not looked up: a collection removed later is still named.
    void setRotationCollection(const QString& collection);
    void setShuffle(bool shuffle);
    void setFollowsAppearance(bool follows);
    void setLight(const std::optional<QString>& path);
    void setDark(const std::optional<QString>& path);
    void removeFolder(const QString& path);
    void useSameOnAllDisplays() { setSameOnAllDisplays(true); }
    void useSeparateDisplays() { setSameOnAllDisplays(false); }
    // Marks a picture as a favourite at the front, or unmarks it everywhere.
    void toggleFavorite(const QString& path);
    // A folder the user chose becomes a collection (once), and its pictures are looked for.
    void addFolder(const QString& path);
    // Any change to a copy of the whole record, saved as one.
    void update(const std::function<void(WallpaperPreferences&)>& change);

    // Finds a collection's pictures in the background unless they are known (or `reload`); the
    // favourites are rebuilt from the record instead.
    void loadPictures(const WallpaperCollection& collection, bool reload);

    // Hands `done` the picture's thumbnail: from the cache at once, or decoded in the background and
    // then held. A file that can't be read or decoded gives a null image and is tried again next
    // time. `done` runs on the main thread, and not at all once the controller is gone.
    void thumbnail(const QString& path, std::function<void(const QImage&)> done);
    const WallpaperThumbnailCache& thumbnails() const { return m_thumbnails; }

signals:
    void preferencesChanged();
    void collectionsChanged();
    void picturesChanged();
    void loadingChanged();
    // The rotation's on/off or interval changed, or what follows the appearance did: the parts that
    // change pictures by themselves start again from these.
    void rotationChanged();
    void appearanceChanged();

private:
    void save(const WallpaperPreferences& changed);
    void rebuildCollections();

    Dependencies m_dependencies;
    WallpaperPreferences m_preferences;
    QList<WallpaperCollection> m_collections;
    QHash<QString, QStringList> m_pictures;
    int m_loading = 0;
    // Renewed by every rebuild: an older favourites check that ends late changes nothing.
    quint64 m_favoritesGeneration = 0;
    WallpaperThumbnailCache m_thumbnails;
};

} // namespace talvorn
