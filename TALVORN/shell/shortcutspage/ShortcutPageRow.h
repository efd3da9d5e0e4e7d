#pragma once

#include "TALVORN/shell/shortcutspage/ShortcutCatalogEntry.h"

#include <QString>
#include <optional>

namespace talvorn {

// Everything one row of the shortcuts page shows, worked out by the page's model so the view only
// places it.
struct ShortcutPageRow {
    enum class MessageKind {
        none,
        // Another action claims the same keys ("Same keys as …."), shown in orange with a warning mark.
        collision,
        // The owner's registry could not get the keys.
        conflict,
    };

    ShortcutCatalogEntry entry;
    QString groupTitle;
    // Listed under the current search and filter.
    bool isVisible = true;
    // Not the first listed row of its group: a divider runs above it.
    bool showsDivider = false;
    std::optional<QString> statusNote{};
    MessageKind messageKind = MessageKind::none;
    QString message{};
    // "Add Shift to go backward." under the switcher's assigned rows.
    std::optional<QString> shiftHint{};
    // The shortcut equals the action's default: the reset button keeps its place but is not shown.
    bool isAtDefault = true;
    QString resetHelp{};
    QString resetAccessibleName{};

    friend bool operator==(const ShortcutPageRow&, const ShortcutPageRow&) = default;
};

} // namespace talvorn
