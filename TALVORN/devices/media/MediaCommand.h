#pragma once

#include "TALVORN/vocabulary/MediaCommands.h"

#include <QString>
#include <optional>

namespace talvorn {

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
