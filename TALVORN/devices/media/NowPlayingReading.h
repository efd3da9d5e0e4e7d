#pragma once

#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/NowPlayingState.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace talvorn {

// One-shot readings, commands, seeks and artwork of what plays now. Every call returns at once and
// answers once, later, on the main thread; an answer may come after its caller is gone, so callers
// hold themselves weakly in the callback.
class NowPlayingReading {
public:
    virtual ~NowPlayingReading() = default;
    // What plays now; never fails (failures are the unavailable state with its message).
    virtual void read(std::function<void(NowPlayingState)> done) = 0;
    virtual void send(MediaCommand command, std::function<void(MediaCommandResult)> done) = 0;
    // The encoded image of the current item's artwork, at most 3,145,728 bytes; nothing without one.
    virtual void artwork(std::function<void(std::optional<QByteArray>)> done) = 0;
    // True when the player was told to move to `seconds`.
    virtual void seek(double seconds, std::function<void(bool)> done) = 0;
    // True when the shown player said it came forward.
    virtual void raise(std::function<void(bool)> done) = 0;
    // The player the card shows (its bus name): later readings keep showing it while no other plays,
    // and commands, seeks, artwork and raising go to it first.
    virtual void follow(const QString& player) = 0;
};

} // namespace talvorn
