/*
 * Turns window commands into text and back through two parallel tables.
 */
#include "TALVORN/windows/switcher/SwitcherWindowCommand.h"

#include <array>

namespace talvorn {

namespace {

constexpr std::array commands{SwitcherWindowCommand::minimize, SwitcherWindowCommand::restore,
                              SwitcherWindowCommand::close, SwitcherWindowCommand::fullScreen,
                              SwitcherWindowCommand::quitApp};
// Must keep the order of the enum and of commands: toString uses the enum's value as an index
// here, and parsing uses a name's index in commands. A new case goes at the same place in all
// three.
constexpr std::array names{"minimize", "restore", "close", "fullScreen", "quitApp"};

} // namespace

QString toString(SwitcherWindowCommand command) {
    return QString::fromLatin1(names[std::size_t(command)]);
}

std::optional<SwitcherWindowCommand> switcherWindowCommandFromString(const QString& raw) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1String(names[i]))
            return commands[i];
    }
    return std::nullopt;
}

std::span<const SwitcherWindowCommand> allSwitcherWindowCommands() {
    return commands;
}

} // namespace talvorn
