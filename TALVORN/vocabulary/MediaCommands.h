#pragma once

#include <array>

namespace talvorn {

// The three media commands, in the order the buttons show them. Only the cases live here, so a tool
// that offers them (the command palette) names them without the media controls; their stored forms,
// titles and symbols stay with the media controls (devices/media/MediaCommand.h).
enum class MediaCommand { previous, playPause, next };

inline constexpr std::array<MediaCommand, 3> allMediaCommands{MediaCommand::previous, MediaCommand::playPause,
                                                              MediaCommand::next};

} // namespace talvorn
