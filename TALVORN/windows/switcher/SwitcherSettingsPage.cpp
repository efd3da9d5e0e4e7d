/*
 * Converts the settings pages to and from their stored text, with one ordered table behind both
 * the parser and the page list.
 */
#include "TALVORN/windows/switcher/SwitcherSettingsPage.h"

#include <array>

namespace talvorn {

namespace {

// A page left out here gets no segment, and its stored text no longer parses.
constexpr std::array pages{SwitcherSettingsPage::keyboard, SwitcherSettingsPage::appearance,
                           SwitcherSettingsPage::windows, SwitcherSettingsPage::applications};

} // namespace

QString toString(SwitcherSettingsPage page) {
    switch (page) {
    case SwitcherSettingsPage::keyboard:
        return QStringLiteral("Keyboard");
    case SwitcherSettingsPage::appearance:
        return QStringLiteral("Appearance");
    case SwitcherSettingsPage::windows:
        return QStringLiteral("Windows");
    case SwitcherSettingsPage::applications:
        return QStringLiteral("Applications");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("Keyboard");
}

std::optional<SwitcherSettingsPage> switcherSettingsPageFromString(const QString& raw) {
    for (const SwitcherSettingsPage page : pages) {
        // The match is exact, case included: "keyboard" is no page.
        if (toString(page) == raw)
            return page;
    }
    return std::nullopt;
}

std::span<const SwitcherSettingsPage> allSwitcherSettingsPages() {
    return pages;
}

} // namespace talvorn
