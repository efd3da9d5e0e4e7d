/*
 * Rewrites the wheel reports of taken-over mice and spreads them into a glide where asked. start()
 * registers handle() with the devices and launches glideLoop(). A report goes through transform()
 * and is returned, or with `smooth` set is added to the pending pixels instead. The glide thread
 * takes a share of those per tick, converts it to wheel units and posts it. One mutex guards the
 * state shared by the threads; it is released before posting, joining or letting go of the mice.
 */
#include "TALVORN/devices/input/MouseScrollTap.h"

#include <cmath>

namespace talvorn {

using platform::WheelMotion;

// With 30 pixels pending upwards, a step of -1 line leaves -46, not -16, so the wheel answers a
// change of direction at once.
void SmoothScroll::add(double dy, double dx) {
    if (dy != 0 && (dy > 0) != (pendingY > 0))
        pendingY = 0;
    if (dx != 0 && (dx > 0) != (pendingX > 0))
        pendingX = 0;
    pendingY += pixelsPerLine * dy;
    pendingX += pixelsPerLine * dx;
}

namespace {

// From 46 the amounts are 9, 7, 6, 4, 4, 3, 2, 2 and then 1 eight times over after one more 1, so
// the glide slows down and ends at exactly 0. A remainder below one pixel is dropped, or the glide
// would never end.
int takeFrom(double& pending) {
    if (std::abs(pending) < 1) {
        pending = 0;
        return 0;
    }
    double fifth = pending / 5;
    if (std::abs(fifth) < 1)
        fifth = pending > 0 ? 1 : -1;
    const int amount = int(std::trunc(fifth));
    pending -= amount;
    return amount;
}

} // namespace

std::optional<std::pair<int, int>> SmoothScroll::step() {
    const int dy = takeFrom(pendingY);
    const int dx = takeFrom(pendingX);
    if (!dy && !dx)
        return std::nullopt;
    return std::pair{dy, dx};
}

MouseScrollTap::MouseScrollTap(platform::WheelDevices* devices) : m_devices(devices) {}

MouseScrollTap::~MouseScrollTap() {
    stop();
}

void MouseScrollTap::setSettings(const Settings& settings) {
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    if (!settings.smooth)
        m_glide = {};
}

MouseScrollTap::Settings MouseScrollTap::settings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

bool MouseScrollTap::running() const {
    std::lock_guard lock(m_mutex);
    return m_filtering != nullptr;
}

// When already running this succeeds at once, and the new `ended` is discarded in favour of the
// first one.
std::expected<void, platform::PlatformError>
MouseScrollTap::start(std::function<void(const platform::PlatformError&)> ended) {
    {
        std::lock_guard lock(m_mutex);
        if (m_filtering)
            return {};
    }
    if (!m_devices)
        return std::unexpected(platform::PlatformError{QStringLiteral("This session has no mice TALVORN can read.")});
    platform::WheelDevices::Handlers handlers;
    handlers.wheel = [this](const WheelMotion& motion, platform::KeyModifiers held) { return handle(motion, held); };
    handlers.ended = std::move(ended);
    // Called without the lock, which handle() takes for each report. A step that comes in before
    // the glide thread exists stays in m_glide, and the thread finds it on its first pass.
    auto filtering = m_devices->filter(std::move(handlers));
    if (!filtering)
        return std::unexpected(filtering.error());
    std::lock_guard lock(m_mutex);
    m_filtering = std::move(*filtering);
    m_glideStop = false;
    m_glideThread = std::thread([this] { glideLoop(); });
    return {};
}

// The glide thread is joined before the filter is released, because it posts through a plain
// pointer to that filter outside the lock. Joining under the lock would deadlock, as the thread
// needs it to see m_glideStop. Calling this when nothing runs does no harm.
void MouseScrollTap::stop() {
    std::unique_ptr<platform::WheelDevices::Filtering> filtering;
    std::thread glide;
    {
        std::lock_guard lock(m_mutex);
        m_glideStop = true;
        m_glide = {};
        glide = std::move(m_glideThread);
    }
    m_glideWake.notify_all();
    if (glide.joinable())
        glide.join();
    {
        std::lock_guard lock(m_mutex);
        filtering = std::move(m_filtering);
    }
    // Outside the lock: letting go waits for the reading thread, which takes the lock per report.
    filtering.reset();
}

WheelMotion MouseScrollTap::transform(const WheelMotion& motion, const Settings& settings, platform::KeyModifiers held) {
    WheelMotion out = motion;
    if (settings.vertical) {
        out.vertical = -out.vertical;
        out.verticalHiRes = -out.verticalHiRes;
    }
    if (settings.horizontal) {
        out.horizontal = -out.horizontal;
        out.horizontalHiRes = -out.horizontalHiRes;
    }
    // Wheel down goes right, as Shift with the wheel does in the desktop's toolkits.
    if (settings.sideways && (held & settings.sideways) == settings.sideways) {
        // The axes swap and change sign: a vertical -1 becomes a horizontal +1. The empty set is
        // ruled out above because it would match whatever is held.
        out = WheelMotion{-out.horizontal, -out.vertical, -out.horizontalHiRes, -out.verticalHiRes};
    }
    return out;
}

std::optional<WheelMotion> MouseScrollTap::handle(const WheelMotion& motion, platform::KeyModifiers held) {
    std::unique_lock lock(m_mutex);
    const Settings settings = m_settings;
    const WheelMotion out = transform(motion, settings, held);
    if (!settings.smooth)
        return out;
    // In lines, fine wheels in their fractions; the glide's positive horizontal is left.
    m_glide.add(double(out.verticalHiRes) / WheelMotion::unitsPerDetent,
                -double(out.horizontalHiRes) / WheelMotion::unitsPerDetent);
    lock.unlock();
    m_glideWake.notify_all();
    return std::nullopt;
}

// A line's 46 pixels add up to one detent's units although each tick is rounded: the rounding
// error, at most half a unit, is carried into the next tick. Horizontal is negated to undo the
// sign change made in handle().
WheelMotion MouseScrollTap::unitsFor(int dy, int dx) {
    constexpr double unitsPerPixel = WheelMotion::unitsPerDetent / SmoothScroll::pixelsPerLine;
    const auto units = [](int pixels, double& rest) {
        const double exact = pixels * unitsPerPixel + rest;
        const int whole = int(std::lround(exact));
        rest = exact - whole;
        return whole;
    };
    // Whole detents come out once enough fine units are collected: two halves give 0, then 1.
    // Division truncates towards zero, so the remainder keeps its sign and both directions behave
    // alike.
    const auto detents = [](int fine, int& collected) {
        collected += fine;
        const int whole = collected / WheelMotion::unitsPerDetent;
        collected -= whole * WheelMotion::unitsPerDetent;
        return whole;
    };
    WheelMotion motion;
    motion.verticalHiRes = units(dy, m_unitRestY);
    motion.horizontalHiRes = -units(dx, m_unitRestX);
    motion.vertical = detents(motion.verticalHiRes, m_detentUnitsY);
    motion.horizontal = detents(motion.horizontalHiRes, m_detentUnitsX);
    return motion;
}

void MouseScrollTap::glideLoop() {
    std::unique_lock lock(m_mutex);
    auto next = std::chrono::steady_clock::now();
    while (!m_glideStop) {
        const std::optional<std::pair<int, int>> step = m_glide.step();
        if (!step) {
            // Idle until the next wheel step; the fractions of a finished glide start afresh.
            m_unitRestY = m_unitRestX = 0;
            m_detentUnitsY = m_detentUnitsX = 0;
            m_glideWake.wait(lock, [this] { return m_glideStop || m_glide.pendingY != 0 || m_glide.pendingX != 0; });
            // The schedule restarts after idling; otherwise the ticks missed meanwhile would all
            // be overdue and sent in a burst.
            next = std::chrono::steady_clock::now();
            continue;
        }
        const WheelMotion motion = unitsFor(step->first, step->second);
        platform::WheelDevices::Filtering* filtering = m_filtering.get();
        lock.unlock();
        // No report is sent while the lock is held: the reading thread needs it for the next step.
        if (filtering && !motion.isEmpty())
            filtering->post(motion);
        // Counted from the last deadline, not from now, so the time spent posting does not stretch
        // the interval.
        next += glideInterval;
        lock.lock();
        // A new wheel step also wakes this wait, but just m_glideStop ends it early, so fast
        // scrolling does not speed up the ticks.
        m_glideWake.wait_until(lock, next, [this] { return m_glideStop; });
    }
}

} // namespace talvorn
