#pragma once

#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"
#include "TALVORN/shell/mainwindow/NotchPresence.h"
#include "TALVORN/shell/mainwindow/NotchScreen.h"
#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// The user's choices about the application's own surfaces: panel and home tiles, menu-bar value
// items, favourite and hidden pages, haptic feedback and the notch island's options. A default-built
// record is the record of a new user.
//
// An absent optional switch stands for its consumer's default; the panel options read absent as on.
struct InterfacePreferences {
    static constexpr int currentVersion = 1;
    static constexpr qsizetype mostTiles = 17;
    static constexpr qsizetype mostMenuBarLooks = 15;
    static constexpr qsizetype longestLookLabel = 8;
    static constexpr qsizetype mostNotchShortcuts = 4;
    static constexpr qsizetype longestNotchShortcut = 200;
    static constexpr qsizetype mostHiddenActivities = 32;
    static constexpr qsizetype longestHiddenActivity = 40;
    static constexpr double longestHoverDelay = 1.5;
    static constexpr double standardHoverDelay = 0.18;

    int version = currentVersion;
    bool notchEnabled = false;
    NotchPresence notchPresence = NotchPresence::whileActive;
    bool notchOnDisplaysWithoutNotch = false;
    std::optional<bool> notchActivities;
    std::optional<bool> notchNotices;
    std::optional<bool> notchReplacesNotifications;
    std::optional<QStringList> notchHiddenActivities;
    std::optional<bool> notchHaptics;
    std::optional<bool> hapticFeedback;
    std::optional<bool> notchCalendar;
    std::optional<bool> notchMirror;
    std::optional<QStringList> notchShortcuts;
    std::optional<bool> notchHidesInFullScreen;
    std::optional<bool> notchDownloads;
    std::optional<bool> notchOffersScreenshots;
    std::optional<bool> notchLevels;
    std::optional<bool> notchReplacesIndicator;
    std::optional<bool> notchFocus;
    std::optional<bool> notchNetwork;
    std::optional<bool> notchDisks;
    std::optional<bool> notchTrashesDiskImages;
    std::optional<bool> notchNotifications;
    std::optional<bool> notchCalls;
    std::optional<bool> notchHidesBanners;
    std::optional<bool> notchLockScreen;
    std::optional<bool> notchGlass;
    std::optional<QStringList> notchTabOrder;
    std::optional<QStringList> notchHiddenTabs;
    std::optional<QStringList> notchDropTiles;
    std::optional<NotchScreen> notchScreen;
    // Seconds.
    std::optional<double> notchHoverDelay;
    QList<ControlTile> panelTiles = defaultPanelTiles();
    // Absent: the home board shows the panel's tiles.
    std::optional<QList<ControlTile>> homeTiles;
    std::optional<bool> panelSearch;
    std::optional<bool> panelNow;
    std::optional<bool> panelNowPlaying;
    std::optional<QMap<MenuBarValueKind, MenuBarLook>> menuBarLooks;
    std::optional<QList<MenuBarValueKind>> menuBarExtras;
    QList<TalvornDestination> hiddenDestinations;
    // Never holds home; absent rather than empty.
    std::optional<QList<TalvornDestination>> favoriteDestinations;
    // The tiles this record has been offered; drives the tile migration.
    std::optional<QList<ControlTile>> seenTiles =
        QList<ControlTile>(allControlTiles().begin(), allControlTiles().end());

    // The bounds every stored record keeps; lengths count user-perceived characters.
    bool isValid() const;

    // The stored look of a kind, else the kind's standard look.
    MenuBarLook menuBarLook(MenuBarValueKind kind) const;

    // The record with the catalogue tiles it has not seen yet added to its panel (and its own home
    // board), and every tile marked seen.
    InterfacePreferences migratingTiles() const;

    // One compact JSON object with sorted keys; absent fields are left out.
    QByteArray toJson() const;
    // Fails with a sentence when the data is not such an object, a required field is missing, or a
    // value has the wrong type or names no case of its enumeration. Never validates the bounds.
    static std::expected<InterfacePreferences, QString> fromJson(const QByteArray& data);

    friend bool operator==(const InterfacePreferences&, const InterfacePreferences&) = default;
};

} // namespace talvorn
