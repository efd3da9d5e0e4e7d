#pragma once

#include <QString>
#include <array>
#include <optional>

namespace talvorn {

// The three media commands, in the order the buttons show them.
enum class MediaCommand { previous, playPause, next };

inline constexpr std::array<MediaCommand, 3> allMediaCommands{MediaCommand::previous, MediaCommand::playPause,
                                                              MediaCommand::next};

// "previous", "playPause", "next": the helper's argument and the stored form.
QString mediaCommandRawValue(MediaCommand command);
std::optional<MediaCommand> mediaCommandFromRawValue(const QString& raw);
// The button's title (also its hover help and accessible name) and its symbol.
QString mediaCommandTitle(MediaCommand command);
// The play/pause button's symbol for what it does now: pause while something plays, play otherwise.
QString playPauseSymbol(bool playing);
QString mediaCommandSymbol(MediaCommand command);

// How one command went: the player took it; nothing was sent (no bus or no able player: a media key
// may still be tried); the player refused it; or no usable answer came.
enum class MediaCommandResult { sent, noPlayer, notTaken, noAnswer };

} // namespace talvorn
