#pragma once

#include "platform/input/InjectionMark.h"

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <mutex>

namespace talvorn::platform {

// The record of the keys TALVORN sent through XTest, so that the typed-key listener recognises its
// own keys when they come back as raw events of the XTest device. Other XTest clients (on-screen
// keyboards, xdotool) use the same device, so a key counts as ours only when it is the next one we
// sent with that key code. Any thread.
class InjectionLedger final {
public:
    using Clock = std::chrono::steady_clock;

    // A key press is about to be sent.
    void record(quint32 keyCode, InjectionMark mark);
    // A press of `keyCode` came from the XTest device: the mark of the earliest unclaimed matching
    // entry, which is consumed; none when we did not send it. Entries older than a second lapse.
    InjectionMark claim(quint32 keyCode);

private:
    struct Entry {
        quint32 keyCode;
        InjectionMark mark;
        Clock::time_point sent;
    };

    std::mutex m_mutex;
    std::deque<Entry> m_entries;
};

} // namespace talvorn::platform
