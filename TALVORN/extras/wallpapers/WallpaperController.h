#pragma once

#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"
#include "TALVORN/extras/wallpapers/WallpaperThumbnails.h"
#include "platform/desktop/DesktopPictures.h"
#include "platform/power/ContinuousClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

namespace talvorn {

namespace platform {
class Appearance;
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
        // Where pictures go. Null: nothing is shown and nothing can be set.
        platform::DesktopPictures* desktop = nullptr;
        // The clock the rotation waits on, counting time asleep. Null: the pictures never change by
        // themselves.
        platform::ContinuousClock* clock = nullptr;
        // The desktop's light or dark look, followed while the setting says so. Null: always light.
        platform::Appearance* appearance = nullptr;
        // A whole number from 0 up to (not including) the bound, for shuffling. Null: the system's
        // random source.
        std::function<qsizetype(qsizetype bound)> random = {};
        // Starts telling when the user switches to another virtual desktop, whose picture may differ;
        // the watch lasts as long as what it returns is held. Null: switches aren't followed.
        std::function<std::shared_ptr<void>(std::function<void()> switched)> watchDesktopSwitches = {};
    };

    // What a display showed before the latest change, and how it was placed.
    struct Former {
        QString path;
        platform::DesktopPictureOptions options;
        friend bool operator==(const Former&, const Former&) = default;
    };

    // How long the picture this controller put on a display counts as what it shows, whatever the
    // desktop answers meanwhile (desktops take a moment to report a change).
    static constexpr std::chrono::seconds chosenTrust{120};
    static inline const QString refusedMessage =
        QStringLiteral("The desktop didn't accept this picture on every display.");

    // The picture after `shown` in `paths`: with shuffle, one drawn from those other than `shown`;
    // without, the one after it (the first after the last, or when `shown` isn't listed). A list of one
    // gives that one. None for an empty list, and none when shuffling leaves no candidate (every entry
    // is the one shown).
    static std::optional<QString> nextPicture(const std::optional<QString>& shown, const QStringList& paths,
                                              bool shuffle, const std::function<qsizetype(qsizetype)>& random);
    // The placement of a fit: fill covers and cuts, fit shows all with the colour around, stretch
    // distorts, center keeps the picture's size with the colour around.
    static platform::DesktopPictureOptions desktopOptions(const QColor& color, WallpaperFit fit);
    // Whether the fit leaves room that the colour fills.
    static bool showsFillColor(WallpaperFit fit) { return fit == WallpaperFit::fit || fit == WallpaperFit::center; }

    // Reads the stored record (the defaults when it can't be read or isn't valid) and builds the
    // collections.
    explicit WallpaperController(Dependencies dependencies, QObject* parent = nullptr);

    const WallpaperPreferences& preferences() const { return m_preferences; }
    const QList<WallpaperCollection>& collections() const { return m_collections; }
    // A collection's pictures by its id; no entry while it was never loaded.
    const QHash<QString, QStringList>& pictures() const { return m_pictures; }
    bool isLoading() const { return m_loading > 0; }
    // Drops a collection's pictures (a folder the page removed); listed again when next needed.
    void forgetPictures(const QString& collection);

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

    // The picture each display shows now, by display number.
    const QHash<quint32, QString>& current() const { return m_current; }
    // What the displays showed before the latest change that found pictures there.
    const QHash<quint32, Former>& previous() const { return m_previous; }
    // The last word to the user (a refused picture, a collection with nothing to change to).
    const std::optional<QString>& message() const { return m_message; }
    // The displays now, in the desktop's order.
    QList<platform::DesktopScreen> screens() const;
    // False where the desktop keeps one picture for every display.
    bool setsEachDisplay() const;
    // The picture the display shows, or none.
    std::optional<QString> currentPath(quint32 display) const;

    // Puts the picture on every display, or on `display` alone while the same picture isn't kept on
    // every display. A picture no display took doesn't become recent.
    void apply(const QString& path, std::optional<quint32> display = std::nullopt);
    // The next picture of the rotation collection, on every display; the collection is listed first
    // when it wasn't yet, in the background.
    void changeNow();
    // Puts back what the displays showed before the latest change.
    void restorePrevious();
    // Asks the desktop what each display shows (trusting this controller's own changes for a while).
    void refreshCurrent();
    // Sets the shown pictures again with the placement of the fit and colour now.
    void reapplyCurrentPictures();
    // Puts the light or the dark picture on every display when following the look is on and it isn't
    // shown already.
    void applyAppearance();

signals:
    void preferencesChanged();
    void collectionsChanged();
    void picturesChanged();
    void loadingChanged();
    // The rotation's on/off or interval changed, or what follows the appearance did: the parts that
    // change pictures by themselves start again from these.
    void rotationChanged();
    void appearanceChanged();
    void currentChanged();
    void previousChanged();
    void messageChanged();

private:
    struct Chosen {
        QString path;
        platform::ContinuousClock::Instant at;
    };

    void save(const WallpaperPreferences& changed);
    void rebuildCollections();
    void restartRotation();
    void followAppearance();
    void setMessage(const std::optional<QString>& message);
    void setPrevious(QHash<quint32, Former> previous);
    std::optional<quint32> mainDisplay() const;
    platform::ContinuousClock::Instant now() const;

    Dependencies m_dependencies;
    WallpaperPreferences m_preferences;
    QList<WallpaperCollection> m_collections;
    QHash<QString, QStringList> m_pictures;
    int m_loading = 0;
    // Renewed by every rebuild: an older favourites check that ends late changes nothing.
    quint64 m_favoritesGeneration = 0;
    WallpaperThumbnailCache m_thumbnails;
    QHash<quint32, QString> m_current;
    QHash<quint32, Former> m_previous;
    QHash<quint32, Chosen> m_chosen;
    std::optional<QString> m_message;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_rotation;
    // Renewed by every restart: a wake-up that fires after its rotation was replaced changes nothing.
    quint64 m_rotationGeneration = 0;
    // Lives while the look is followed; the appearance's handler goes with it.
    QPointer<QObject> m_appearanceFollower;
    // Renewed by every change-now: a listing that ends after a later request changes nothing.
    quint64 m_changeGeneration = 0;
    std::shared_ptr<void> m_desktopSwitches;
};

} // namespace talvorn
