#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// How a picture is placed on a display.
enum class WallpaperFit { fill, fit, stretch, center };
// The time between automatic changes, in whole minutes.
enum class WallpaperInterval { quarter = 15, hour = 60, threeHours = 180, day = 1440 };

// "fill", "fit", "stretch", "center"; nothing for any other text.
QString wallpaperFitName(WallpaperFit fit);
std::optional<WallpaperFit> wallpaperFitNamed(const QString& name);
// 15, 60, 180 or 1440 minutes; nothing for any other length.
std::optional<WallpaperInterval> wallpaperIntervalOf(qint64 minutes);

// The colour written in a record: spaces and tabs around it ignored, every "#" dropped, then exactly
// six hexadecimal digits. Nothing for anything else.
std::optional<QColor> wallpaperColor(const QString& text);
// "#" and six upper-case hexadecimal digits of the colour's sRGB components.
QString wallpaperColorText(const QColor& color);

// Every choice of the desktop pictures, kept as one record. A record is adopted only when it is valid,
// and a stored one that can't be read leaves the defaults in force. Plain value.
struct WallpaperPreferences {
    static inline const QString storageKey = QStringLiteral("talvorn.wallpapers.v1");
    static constexpr qsizetype folderLimit = 32;
    static constexpr qsizetype favoriteLimit = 500;
    static constexpr qsizetype recentLimit = 30;
    static constexpr qsizetype pathByteLimit = 4096;

    // Folders the user added as collections, in the order added.
    QStringList folders;
    // Favourite pictures, most recently marked first.
    QStringList favorites;
    // Pictures most recently put on a display, newest first.
    QStringList recent;
    WallpaperFit fit = WallpaperFit::fill;
    // What shows around a picture that does not cover the display.
    QString color = QStringLiteral("#000000");
    bool sameOnAllDisplays = true;
    bool rotates = false;
    WallpaperInterval interval = WallpaperInterval::hour;
    // The collection change-now and the rotation draw from; not looked up here.
    QString rotationCollection = QStringLiteral("favorites");
    bool shuffle = true;
    bool followsAppearance = false;
    std::optional<QString> light;
    std::optional<QString> dark;

    friend bool operator==(const WallpaperPreferences&, const WallpaperPreferences&) = default;

    // At most 32 folders, 500 favourites and 30 recent pictures, every one an absolute path of at
    // most 4096 bytes, and a colour that reads.
    bool isValid() const;
    // One JSON object of the 13 fields; the light and dark pictures only when set.
    QByteArray encoded() const;
    // Nothing unless the data is a JSON object. Each field is read on its own: one that is missing, of
    // another type or not one of its values takes its default, and the others are kept.
    static std::optional<WallpaperPreferences> decoded(const QByteArray& data);
    // The stored record when it reads and is valid; else the defaults. The stored data is left as it is.
    static WallpaperPreferences load(const platform::Defaults& defaults);
};

// A collection of pictures to choose from; derived from the record, never stored.
struct WallpaperCollection {
    enum class Kind { favorites, system, folder };

    static inline const QString favoritesID = QStringLiteral("favorites");
    static inline const QString systemID = QStringLiteral("system");

    // "favorites", "system", or the folder's path.
    QString id;
    QString name;
    Kind kind = Kind::folder;
    // Where its pictures are looked for; empty for the favourites.
    QStringList folders;

    friend bool operator==(const WallpaperCollection&, const WallpaperCollection&) = default;
};

// The folders the desktop's own pictures are installed in.
QStringList systemWallpaperFolders();
// "Favorites", "System" and one collection per added folder, in the record's order, each named by its
// folder's name.
QList<WallpaperCollection> wallpaperCollections(const WallpaperPreferences& preferences);

} // namespace talvorn
