#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowRecordError.h"
#include "TALVORN/windows/switcher/SwitcherEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <expected>
#include <optional>

namespace talvorn {

// The switcher's advanced options: which windows the list holds, in which order, how the panel draws
// them and how a choice is confirmed. Stored as `advanced` in the switcher's preferences.
struct SwitcherOptions {
    SwitcherOrder order = SwitcherOrder::recent;
    SwitcherAppScope appScope = SwitcherAppScope::all;
    SwitcherScreenScope screenScope = SwitcherScreenScope::all;
    SwitcherPresentation presentation = SwitcherPresentation::thumbnails;
    SwitcherConfirmation confirmation = SwitcherConfirmation::release;
    bool oneWindowPerApplication = false;
    bool minimizedAtEnd = false;
    bool onScreenOnly = false;
    bool includeFullScreen = true;
    bool includeDialogs = true;
    // A second global shortcut that opens the switcher limited to the frontmost application.
    std::optional<KeyboardShortcut> currentAppShortcut;

    // The ten choices and flags always; "currentAppShortcut" only when set.
    QJsonObject toJson() const;
    // Every choice and flag is required and held to its kind; "currentAppShortcut" may be absent.
    static std::expected<SwitcherOptions, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const SwitcherOptions&, const SwitcherOptions&) = default;
};

} // namespace talvorn
