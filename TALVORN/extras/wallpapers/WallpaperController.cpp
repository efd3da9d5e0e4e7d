#include "TALVORN/extras/wallpapers/WallpaperController.h"

#include "TALVORN/extras/wallpapers/WallpaperPictures.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

WallpaperController::WallpaperController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_preferences(WallpaperPreferences::load(m_dependencies.defaults)) {
    if (!m_dependencies.exists)
        m_dependencies.exists = [](const QString& path) { return QFileInfo::exists(path); };
    if (!m_dependencies.findPictures)
        m_dependencies.findPictures = [](const QStringList& folders) { return findWallpaperPictures(folders); };
    rebuildCollections();
}

void WallpaperController::setFit(WallpaperFit fit) {
    update([fit](WallpaperPreferences& p) { p.fit = fit; });
}

void WallpaperController::setColor(const QColor& color) {
    update([text = wallpaperColorText(color)](WallpaperPreferences& p) { p.color = text; });
}

void WallpaperController::setSameOnAllDisplays(bool same) {
    update([same](WallpaperPreferences& p) { p.sameOnAllDisplays = same; });
}

void WallpaperController::setRotates(bool rotates) {
    update([rotates](WallpaperPreferences& p) { p.rotates = rotates; });
}

void WallpaperController::setInterval(WallpaperInterval interval) {
    update([interval](WallpaperPreferences& p) { p.interval = interval; });
}

void WallpaperController::setRotationCollection(const QString& collection) {
    update([collection](WallpaperPreferences& p) { p.rotationCollection = collection; });
}

void WallpaperController::setShuffle(bool shuffle) {
    update([shuffle](WallpaperPreferences& p) { p.shuffle = shuffle; });
}

void WallpaperController::setFollowsAppearance(bool follows) {
    update([follows](WallpaperPreferences& p) { p.followsAppearance = follows; });
}

void WallpaperController::setLight(const std::optional<QString>& path) {
    update([path](WallpaperPreferences& p) { p.light = path; });
}

void WallpaperController::setDark(const std::optional<QString>& path) {
    update([path](WallpaperPreferences& p) { p.dark = path; });
}

void WallpaperController::removeFolder(const QString& path) {
    update([path](WallpaperPreferences& p) { p.folders.removeAll(path); });
}

void WallpaperController::toggleFavorite(const QString& path) {
    update([path](WallpaperPreferences& p) {
        if (p.favorites.contains(path))
            p.favorites.removeAll(path);
        else
            p.favorites.prepend(path);
    });
}

void WallpaperController::addFolder(const QString& path) {
    update([path](WallpaperPreferences& p) {
        if (!p.folders.contains(path))
            p.folders.append(path);
    });
    const auto added = std::ranges::find(m_collections, path, &WallpaperCollection::id);
    if (added != m_collections.end())
        loadPictures(*added, false);
}

void WallpaperController::update(const std::function<void(WallpaperPreferences&)>& change) {
    WallpaperPreferences changed = m_preferences;
    change(changed);
    save(changed);
}

void WallpaperController::save(const WallpaperPreferences& changed) {
    if (!changed.isValid() || changed == m_preferences)
        return;
    const bool lists = changed.folders != m_preferences.folders || changed.favorites != m_preferences.favorites;
    const bool rotation = changed.rotates != m_preferences.rotates || changed.interval != m_preferences.interval;
    const bool appearance = changed.followsAppearance != m_preferences.followsAppearance
                            || changed.light != m_preferences.light || changed.dark != m_preferences.dark;
    m_preferences = changed;
    emit preferencesChanged();
    // A store that fails leaves the record published; the next save tries again.
    static_cast<void>(m_dependencies.defaults.setValue(WallpaperPreferences::storageKey, m_preferences.encoded()));
    if (lists)
        rebuildCollections();
    if (rotation)
        emit rotationChanged();
    if (appearance)
        emit appearanceChanged();
}

void WallpaperController::rebuildCollections() {
    m_collections = wallpaperCollections(m_preferences);
    emit collectionsChanged();
    // Which favourites still exist is asked of the disk in the background; missing ones stay marked.
    const quint64 generation = ++m_favoritesGeneration;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_favoritesGeneration)
            return;
        m_pictures.insert(WallpaperCollection::favoritesID, watcher->result());
        emit picturesChanged();
    });
    watcher->setFuture(QtConcurrent::run([favorites = m_preferences.favorites, exists = m_dependencies.exists] {
        QStringList present;
        for (const QString& path : favorites)
            if (exists(path))
                present.append(path);
        return present;
    }));
}

void WallpaperController::loadPictures(const WallpaperCollection& collection, bool reload) {
    if (collection.kind == WallpaperCollection::Kind::favorites) {
        rebuildCollections();
        return;
    }
    if (!reload && m_pictures.contains(collection.id))
        return;
    if (m_loading++ == 0)
        emit loadingChanged();
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, id = collection.id] {
        watcher->deleteLater();
        m_pictures.insert(id, watcher->result());
        emit picturesChanged();
        if (--m_loading == 0)
            emit loadingChanged();
    });
    watcher->setFuture(QtConcurrent::run(
        [folders = collection.folders, find = m_dependencies.findPictures] { return find(folders); }));
}

void WallpaperController::thumbnail(const QString& path, std::function<void(const QImage&)> done) {
    if (const QImage held = m_thumbnails.find(path); !held.isNull()) {
        done(held);
        return;
    }
    // Two requests for the same picture may both decode it; the later one is the one held.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path, done = std::move(done)] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        if (!image.isNull())
            m_thumbnails.insert(path, image);
        done(image);
    });
    watcher->setFuture(QtConcurrent::run([path] { return decodeWallpaperThumbnail(path); }));
}

} // namespace talvorn
