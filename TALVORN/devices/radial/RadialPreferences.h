#pragma once

#include "TALVORN/devices/radial/RadialMenu.h"
#include "TALVORN/devices/radial/RadialOptions.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The radial menu's settings and rings, stored whole as one JSON document under "talvorn.radial.v1".
struct RadialPreferences {
    static inline const QString defaultsKey = QStringLiteral("talvorn.radial.v1");
    static constexpr int lowestMouseButton = 2;
    static constexpr int highestMouseButton = 6;

    bool enabled = false;
    RadialTrigger trigger = RadialTrigger::holdKey;
    RadialHoldKey holdKey = RadialHoldKey::rightOption;
    // 0 is the primary button, 1 the secondary, 2 the middle one; kept within 2 to 6.
    int mouseButton = 2;
    std::optional<KeyboardShortcut> shortcut;
    RadialSize size = RadialSize::medium;
    bool showsLabels = true;
    bool atPointer = true;
    bool accentHover = true;
    bool fastAnimation = false;
    // At least one ring names no application once read from storage.
    QList<RadialMenu> menus = defaultMenus();

    // One Everywhere ring holding the standard slices.
    static QList<RadialMenu> defaultMenus();

    // The first ring for the application when it has slices, else the Everywhere ring.
    RadialMenu menuForApp(const std::optional<QString>& appBundleID) const;
    // The first ring naming no application; a new empty one (not added) when there is none.
    RadialMenu everywhereMenu() const;

    QByteArray toJson() const;
    // Leniently: each setting that cannot be read takes its default on its own, and rings that cannot
    // be read whole give the default rings. Only data that is no JSON object gives none; the stored
    // bytes are never touched here.
    static std::optional<RadialPreferences> fromJson(const QByteArray& json);

    friend bool operator==(const RadialPreferences&, const RadialPreferences&) = default;
};

} // namespace talvorn
