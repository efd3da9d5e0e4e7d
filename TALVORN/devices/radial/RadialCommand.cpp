/*
 * Keeps what is known about the built-in radial commands in one constant table and answers every
 * question from it. Going from a command to its texts is a direct index by the enumeration's
 * value; going from a stored name or a group to commands is a scan over the rows. The direct index
 * works only while the rows stand in the enumeration's order, which is checked at compile time.
 * Nothing here changes while the program runs, so the functions can be called in any order.
 */
#include "TALVORN/devices/radial/RadialCommand.h"

#include <QLatin1StringView>
#include <array>

namespace talvorn {
namespace {

// `title` and `label` are plain char texts that the accessors decode as UTF-8; the other texts are
// Latin-1 views and must stay within that range.
struct CommandRow {
    RadialCommand command;
    // Written into stored slices by RadialAction::toJson() and looked up again when they are read,
    // so changing one makes steps saved with it unreadable.
    QLatin1StringView rawValue;
    // The full wording, which RadialAction::title() shows for a built-in step.
    const char* title;
    // A shorter wording of the title, such as "Area" for "Screenshot of an Area".
    const char* label;
    // RadialAction::symbol() returns this for a built-in step in place of a symbol for the kind.
    QLatin1StringView symbol;
    // Matched letter for letter by radialCommands(), so rows meant to appear together need the
    // same spelling.
    QLatin1StringView group;
};

using namespace Qt::StringLiterals;

// One row per command, in the order of the enumeration (checked below), so a command's row is found
// by its value. The desktops' overview takes the place of Mission Control here, under its own name.
constexpr std::array commandRows{
    CommandRow{RadialCommand::screenshotArea, "screenshotArea"_L1, "Screenshot of an Area", "Area", "rectangle.dashed"_L1, "Capture"_L1},
    CommandRow{RadialCommand::screenshotWindow, "screenshotWindow"_L1, "Screenshot of a Window", "Window", "macwindow"_L1, "Capture"_L1},
    CommandRow{RadialCommand::recordScreen, "recordScreen"_L1, "Record the Screen", "Record", "record.circle"_L1, "Capture"_L1},
    CommandRow{RadialCommand::captureText, "captureText"_L1, "Copy Text from the Screen", "Text", "text.viewfinder"_L1, "Capture"_L1},
    CommandRow{RadialCommand::captureBar, "captureBar"_L1, "Capture Bar", "Capture", "camera.viewfinder"_L1, "Capture"_L1},
    CommandRow{RadialCommand::pickColor, "pickColor"_L1, "Pick a Color", "Color", "eyedropper"_L1, "Capture"_L1},
    CommandRow{RadialCommand::clipboardPicker, "clipboardPicker"_L1, "Clipboard at Pointer", "Clipboard", "doc.on.clipboard"_L1, "Clipboard"_L1},
    CommandRow{RadialCommand::cleanClipboard, "cleanClipboard"_L1, "Clean the Clipboard", "Clean", "wand.and.sparkles"_L1, "Clipboard"_L1},
    CommandRow{RadialCommand::leftHalf, "leftHalf"_L1, "Window Left Half", "Left", "rectangle.lefthalf.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::rightHalf, "rightHalf"_L1, "Window Right Half", "Right", "rectangle.righthalf.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::maximize, "maximize"_L1, "Fill the Screen", "Fill", "rectangle.inset.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::center, "center"_L1, "Center the Window", "Center", "rectangle.center.inset.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::restoreWindow, "restoreWindow"_L1, "Restore the Window", "Restore", "arrow.uturn.backward"_L1, "Windows"_L1},
    CommandRow{RadialCommand::topHalf, "topHalf"_L1, "Window Top Half", "Top", "rectangle.tophalf.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::bottomHalf, "bottomHalf"_L1, "Window Bottom Half", "Bottom", "rectangle.bottomhalf.filled"_L1, "Windows"_L1},
    CommandRow{RadialCommand::nextDisplay, "nextDisplay"_L1, "Window to Next Display", "Next Display", "display.2"_L1, "Windows"_L1},
    CommandRow{RadialCommand::tuckLeft, "tuckLeft"_L1, "Tuck Window Away Left", "Tuck Left", "arrow.left.to.line"_L1, "Windows"_L1},
    CommandRow{RadialCommand::tuckRight, "tuckRight"_L1, "Tuck Window Away Right", "Tuck Right", "arrow.right.to.line"_L1, "Windows"_L1},
    CommandRow{RadialCommand::bringBackTucked, "bringBackTucked"_L1, "Bring Back Tucked Windows", "Bring Back", "arrow.uturn.backward.square"_L1, "Windows"_L1},
    CommandRow{RadialCommand::playPause, "playPause"_L1, "Play or Pause", "Play", "playpause.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::nextTrack, "nextTrack"_L1, "Next Track", "Next", "forward.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::previousTrack, "previousTrack"_L1, "Previous Track", "Previous", "backward.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::volumeUp, "volumeUp"_L1, "Volume Up", "Louder", "speaker.wave.3.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::volumeDown, "volumeDown"_L1, "Volume Down", "Quieter", "speaker.wave.1.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::muteSound, "muteSound"_L1, "Mute Sound", "Mute", "speaker.slash.fill"_L1, "Media"_L1},
    CommandRow{RadialCommand::toggleMicrophone, "toggleMicrophone"_L1, "Mute Microphone", "Mic", "mic.slash.fill"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::keepAwake, "keepAwake"_L1, "Keep Awake On or Off", "Awake", "moon.fill"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::nextWallpaper, "nextWallpaper"_L1, "Next Wallpaper", "Wallpaper", "photo.artframe"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::launcher, "launcher"_L1, "Open the Launcher", "Launcher", "magnifyingglass"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::newTodo, "newTodo"_L1, "New To-Do", "To-Do", "checkmark.circle"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::emoji, "emoji"_L1, "Emoji", "Emoji", "face.smiling"_L1, "TALVORN"_L1},
    CommandRow{RadialCommand::lockScreen, "lockScreen"_L1, "Lock Screen", "Lock", "lock.fill"_L1, "System"_L1},
    CommandRow{RadialCommand::sleepDisplays, "sleepDisplays"_L1, "Turn Displays Off", "Displays Off", "display"_L1, "System"_L1},
    CommandRow{RadialCommand::missionControl, "missionControl"_L1, "Overview", "Overview", "rectangle.3.group"_L1, "System"_L1},
    CommandRow{RadialCommand::showDesktop, "showDesktop"_L1, "Show Desktop", "Desktop", "menubar.dock.rectangle"_L1, "System"_L1},
};

// Row n must hold the command of value n, which also means the enumeration counts up from 0
// without gaps. If the rows of leftHalf and rightHalf were swapped, row 8 would hold value 9 and
// the build would stop.
constexpr bool rowsFollowTheEnumeration() {
    for (std::size_t index = 0; index < commandRows.size(); ++index)
        if (static_cast<std::size_t>(commandRows[index].command) != index)
            return false;
    return true;
}
// A new command needs its row at the matching place and this count raised. One added at the end of
// the enumeration has to get its row by hand, as row() would otherwise index past the table for
// it.
static_assert(commandRows.size() == 35 && rowsFollowTheEnumeration());

// The commands alone, copied from the rows at compile time. It is a separate array because a span
// needs the commands side by side, and in the table they are spread among the texts.
constexpr std::array<RadialCommand, commandRows.size()> commandList = [] {
    std::array<RadialCommand, commandRows.size()> list{};
    for (std::size_t index = 0; index < commandRows.size(); ++index)
        list[index] = commandRows[index].command;
    return list;
}();

// There is no range check: the value must be one of the enumeration's own, not a number cast to
// it.
const CommandRow& row(RadialCommand command) {
    return commandRows[static_cast<std::size_t>(command)];
}

} // namespace

QString radialCommandRawValue(RadialCommand command) {
    return row(command).rawValue;
}

// The comparison is case-sensitive, so "playPause" is found and "playpause" gives nothing, which
// RadialAction::fromJson() turns into an error. Names must stay unique, since the first matching
// row wins.
std::optional<RadialCommand> radialCommandFromRawValue(const QString& rawValue) {
    for (const CommandRow& candidate : commandRows)
        if (rawValue == candidate.rawValue)
            return candidate.command;
    return std::nullopt;
}

QString radialCommandTitle(RadialCommand command) {
    return QString::fromUtf8(row(command).title);
}

QString radialCommandLabel(RadialCommand command) {
    return QString::fromUtf8(row(command).label);
}

QString radialCommandSymbol(RadialCommand command) {
    return row(command).symbol;
}

QString radialCommandGroup(RadialCommand command) {
    return row(command).group;
}

// The span views an array that lives as long as the program, so callers may keep it. It also holds
// the commands that isRadialCommandOffered() turns down.
std::span<const RadialCommand> allRadialCommands() {
    return commandList;
}

// The two commands turned down keep their rows, so a stored slice that names one still loads and
// shows its title.
bool isRadialCommandOffered(RadialCommand command) {
    return command != RadialCommand::missionControl && command != RadialCommand::showDesktop;
}

// The commands come in table order, and an unknown group gives an empty list. Nothing is filtered
// by isRadialCommandOffered(): "System" returns lockScreen, sleepDisplays, missionControl and
// showDesktop, so a caller that wants only offered commands has to ask for each.
QVector<RadialCommand> radialCommands(const QString& group) {
    QVector<RadialCommand> commands;
    for (const CommandRow& candidate : commandRows)
        if (group == candidate.group)
            commands.append(candidate.command);
    return commands;
}

} // namespace talvorn
