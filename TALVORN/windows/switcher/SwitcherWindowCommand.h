#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// What the switcher can do to a listed window. Raw values are the case names.
enum class SwitcherWindowCommand { minimize, restore, close, fullScreen, quitApp };

QString toString(SwitcherWindowCommand command);
// Exact and case-sensitive: "fullscreen" is no command.
std::optional<SwitcherWindowCommand> switcherWindowCommandFromString(const QString& raw);
std::span<const SwitcherWindowCommand> allSwitcherWindowCommands();

} // namespace talvorn
