/*
 * Maps each media command to its raw string, title and symbol name, and finds a command again by
 * running the forward mapping over the known commands, so the two directions can't disagree.
 */
#include "TALVORN/devices/media/MediaCommand.h"

namespace talvorn {

QString mediaCommandRawValue(MediaCommand command) {
    switch (command) {
    case MediaCommand::previous:
        return QStringLiteral("previous");
    case MediaCommand::playPause:
        return QStringLiteral("playPause");
    // `next` leaves the switch and is served by the return below, so a value outside the three
    // enumerators also gets "next" and no path ends without a string.
    case MediaCommand::next:
        break;
    }
    return QStringLiteral("next");
}

// The comparison is exact, case included: "playPause" is found, "playpause" gives nothing.
std::optional<MediaCommand> mediaCommandFromRawValue(const QString& raw) {
    for (const MediaCommand command : allMediaCommands)
        if (mediaCommandRawValue(command) == raw)
            return command;
    return std::nullopt;
}

QString mediaCommandTitle(MediaCommand command) {
    switch (command) {
    case MediaCommand::previous:
        return QStringLiteral("Previous Track");
    case MediaCommand::playPause:
        return QStringLiteral("Play or Pause");
    case MediaCommand::next:
        break;
    }
    return QStringLiteral("Next Track");
}

QString playPauseSymbol(bool playing) {
    return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString mediaCommandSymbol(MediaCommand command) {
    switch (command) {
    case MediaCommand::previous:
        return QStringLiteral("backward.fill");
    case MediaCommand::playPause:
        return QStringLiteral("playpause.fill");
    case MediaCommand::next:
        break;
    }
    return QStringLiteral("forward.fill");
}

} // namespace talvorn
