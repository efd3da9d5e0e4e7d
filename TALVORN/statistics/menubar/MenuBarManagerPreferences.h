#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace talvorn {

// The icon hiding's settings, stored as one JSON object under `key`.
struct MenuBarManagerPreferences {
    static constexpr const char* key = "talvorn.menuBarManager.v1";
    static constexpr qint64 shortestWait = 3;
    static constexpr qint64 longestWait = 120;

    bool enabled = false;
    bool hideAgain = true;
    qint64 hideAfterSeconds = 10;
    bool showOnHover = false;
    bool alwaysHidden = false;
    bool showsDividers = true;

    friend bool operator==(const MenuBarManagerPreferences&, const MenuBarManagerPreferences&) = default;

    // All six keys, always.
    QByteArray toJson() const;
    // Lenient key by key: a missing key or one of the wrong type takes its default, the wait is held to
    // 3…120 seconds; data that is not a JSON object gives every default.
    static MenuBarManagerPreferences fromJson(const QByteArray& data);
};

} // namespace talvorn
