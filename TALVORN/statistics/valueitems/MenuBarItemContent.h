#pragma once

#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

namespace talvorn {

// What one value item has to show at this moment. Numbers compare by value, so a NaN is never equal
// and an item holding one is always redrawn.
struct MenuBarItemContent {
    struct Battery {
        double level = 0; // 0 to 1
        bool charging = false;
        bool plugged = false;
        friend bool operator==(const Battery&, const Battery&) = default;
    };

    // Upper-case caption, used when the look has no label of its own.
    QString caption;
    QString value;
    // Symbol name drawn by the icon style.
    QString symbol;
    // Level 0 to 1 of the meter style's single bar.
    std::optional<double> fraction;
    // Levels of the meter style's several bars; an absent element is a bar without level.
    QList<std::optional<double>> bars;
    // Recent levels 0 to 1, oldest first, for the graph style's sparkline.
    QList<double> history;
    MenuBarTint tint;
    // When present, the icon and meter styles draw a battery.
    std::optional<Battery> battery;
    // In the alert range: coloured looks use red instead of the tint.
    bool alert = false;
    bool active = true;

    // Element by element: QList's own comparison takes two copies of one list as equal without
    // looking, which would make a NaN equal to itself.
    friend bool operator==(const MenuBarItemContent& a, const MenuBarItemContent& b) {
        return a.caption == b.caption && a.value == b.value && a.symbol == b.symbol &&
               a.fraction == b.fraction &&
               std::equal(a.bars.cbegin(), a.bars.cend(), b.bars.cbegin(), b.bars.cend()) &&
               std::equal(a.history.cbegin(), a.history.cend(), b.history.cbegin(), b.history.cend()) &&
               a.tint == b.tint && a.battery == b.battery && a.alert == b.alert && a.active == b.active;
    }
};

} // namespace talvorn
