#pragma once

#include <QHashFunctions>
#include <QString>
#include <QVector>
#include <optional>
#include <span>

namespace talvorn {

// The application's own tools that a radial slice runs without a script, in the fixed order of every
// list that offers them. A command is stored as its raw value, the case name.
enum class RadialCommand {
    screenshotArea,
    screenshotWindow,
    recordScreen,
    captureText,
    captureBar,
    pickColor,
    clipboardPicker,
    cleanClipboard,
    leftHalf,
    rightHalf,
    maximize,
    center,
    restoreWindow,
    topHalf,
    bottomHalf,
    nextDisplay,
    tuckLeft,
    tuckRight,
    bringBackTucked,
    playPause,
    nextTrack,
    previousTrack,
    volumeUp,
    volumeDown,
    muteSound,
    toggleMicrophone,
    keepAwake,
    nextWallpaper,
    launcher,
    newTodo,
    emoji,
    lockScreen,
    sleepDisplays,
    missionControl,
    showDesktop,
};

QString radialCommandRawValue(RadialCommand command);
// Exact, case-sensitive match of a case name; any other text names no command.
std::optional<RadialCommand> radialCommandFromRawValue(const QString& rawValue);

// The full name, shown in lists and menus.
QString radialCommandTitle(RadialCommand command);
// The short name a slice made from the command takes as its title.
QString radialCommandLabel(RadialCommand command);
QString radialCommandSymbol(RadialCommand command);
// "Capture", "Clipboard", "Windows", "Media", "TALVORN" or "System".
QString radialCommandGroup(RadialCommand command);

// All 35 commands in their fixed order.
std::span<const RadialCommand> allRadialCommands();
// Whether the command does something on this desktop, and so is offered for new slices, launcher
// rows and ready-made sets. The desktops' overview and showing the desktop have no common way in on
// Linux: a stored slice keeps them, but nothing offers them.
bool isRadialCommandOffered(RadialCommand command);
// The commands of one group in list order; none for a name that is no group.
QVector<RadialCommand> radialCommands(const QString& group);

inline size_t qHash(RadialCommand command, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(command), seed);
}

} // namespace talvorn
