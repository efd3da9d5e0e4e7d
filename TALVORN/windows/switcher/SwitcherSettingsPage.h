#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The pages of the switcher's settings, in the order of their segments. Each is stored, and shown as
// its segment's label, as its raw value ("Keyboard", "Appearance", "Windows", "Applications"); a text
// that is none of them is no page.
enum class SwitcherSettingsPage { keyboard, appearance, windows, applications };

QString toString(SwitcherSettingsPage page);
std::optional<SwitcherSettingsPage> switcherSettingsPageFromString(const QString& raw);
std::span<const SwitcherSettingsPage> allSwitcherSettingsPages();

} // namespace talvorn
