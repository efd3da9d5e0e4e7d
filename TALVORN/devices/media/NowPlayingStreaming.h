#pragma once

#include "TALVORN/devices/media/NowPlayingState.h"

#include <functional>

namespace talvorn {

// The live stream of what plays now, as its owner sees it. Main thread.
class NowPlayingStreaming {
public:
    virtual ~NowPlayingStreaming() = default;
    // Called with every state the watcher reports, in order.
    std::function<void(NowPlayingState)> onState;
    // A line of the current watcher was read.
    virtual bool isLive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace talvorn
