#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace talvorn::platform {

// The one way a watch of a peer that went away (the sound server killed, restarted, updated) is opened
// again: by itself, first after the shortest pause, each time after twice the last, never after more
// than the longest, for as long as its owner wants it. `retry` runs on the owner's thread and opens the
// watch again; the owner tells how it went with lost() and opened().
class WatchRestart {
public:
    static constexpr std::chrono::milliseconds shortest{250};
    static constexpr std::chrono::milliseconds longest{1000};

    explicit WatchRestart(std::function<void()> retry);
    WatchRestart(const WatchRestart&) = delete;
    WatchRestart& operator=(const WatchRestart&) = delete;

    // The watch ended or could not open: `retry` runs after the next pause.
    void lost();
    // The watch runs. True when it came back after a loss (what the peer holds now is to be read again).
    bool opened();
    // The watch is no longer wanted: no try is left pending and the next loss starts from the shortest.
    void stop();
    bool isRestarting() const { return m_restarting; }
    std::chrono::milliseconds nextPause() const { return m_pause; }

private:
    QTimer m_timer;
    std::function<void()> m_retry;
    bool m_restarting = false;
    std::chrono::milliseconds m_pause = shortest;
};

} // namespace talvorn::platform
