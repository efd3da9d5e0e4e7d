#pragma once

#include "platform/input/WheelDevices.h"

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace talvorn {

// The pixels a glide still has to scroll, vertical first; positive is up (or left), as the wheel's
// own directions after reversing.
struct SmoothScroll {
    static constexpr double pixelsPerLine = 46;

    double pendingY = 0;
    double pendingX = 0;

    // Adds wheel steps in lines; a step against the pending direction of its axis drops what was pending.
    void add(double dy, double dx);
    // The next tick's pixels (dy, dx): a fifth of what is pending, at least one, towards zero; nothing
    // when the glide is over.
    std::optional<std::pair<int, int>> step();
};

// What mouse scrolling does to every report of a taken-over wheel mouse: turns either direction
// around, makes the vertical wheel scroll sideways while a key is held and, for gliding, holds the
// step back and sends it on a little at a time every 8 ms from a thread of its own. Settings are written
// from the main thread under the lock; the mice's reading thread takes one copy per report.
class MouseScrollTap {
public:
    struct Settings {
        bool vertical = true;
        bool horizontal = true;
        bool smooth = false;
        // The modifiers that, all held, make the wheel scroll sideways; none: never.
        platform::KeyModifiers sideways;
        friend bool operator==(const Settings&, const Settings&) = default;
    };

    static constexpr std::chrono::milliseconds glideInterval{8};

    // `devices` null: start() always fails.
    explicit MouseScrollTap(platform::WheelDevices* devices);
    ~MouseScrollTap();

    void setSettings(const Settings& settings);
    Settings settings() const;
    // Makes sure the mice are taken over; the reason when they can't be. `ended` runs (on another
    // thread) when the takeover ends by itself.
    std::expected<void, platform::PlatformError> start(std::function<void(const platform::PlatformError&)> ended);
    // Lets go of the mice and drops the glide.
    void stop();
    bool running() const;

    // The report as it goes on without gliding: reversed first, then sideways.
    static platform::WheelMotion transform(const platform::WheelMotion& motion, const Settings& settings,
                                           platform::KeyModifiers held);

private:
    std::optional<platform::WheelMotion> handle(const platform::WheelMotion& motion, platform::KeyModifiers held);
    void glideLoop();
    // Pixels to the copy's fine units, keeping the fractions so that a line comes to a whole detent.
    platform::WheelMotion unitsFor(int dy, int dx);

    platform::WheelDevices* m_devices;
    mutable std::mutex m_mutex;
    Settings m_settings;
    SmoothScroll m_glide;
    double m_unitRestY = 0;
    double m_unitRestX = 0;
    int m_detentUnitsY = 0;
    int m_detentUnitsX = 0;
    std::unique_ptr<platform::WheelDevices::Filtering> m_filtering;
    std::condition_variable m_glideWake;
    bool m_glideStop = false;
    std::thread m_glideThread;
};

} // namespace talvorn
