#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/power/keepawake/PowerRecordError.h"

#include <QJsonObject>
#include <expected>
#include <optional>

namespace talvorn {

// The two keep-awake global shortcuts: "toggle" starts a session or ends the one it started, "endAll"
// ends every session.
struct KeepAwakeShortcuts {
    std::optional<KeyboardShortcut> toggle;
    std::optional<KeyboardShortcut> endAll;

    // Every shortcut that is set passes KeyboardShortcut::isValid; the two are not compared.
    bool isValid() const;

    // {"toggle": shortcut, "endAll": shortcut}, each only when set.
    QJsonObject toJson() const;
    static std::expected<KeepAwakeShortcuts, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeShortcuts&, const KeepAwakeShortcuts&) = default;
};

} // namespace talvorn
