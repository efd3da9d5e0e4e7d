#pragma once

#include "platform/power/DisplayAwake.h"
#include "platform/power/KeepAwake.h"
#include "platform/power/PowerBuses.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace talvorn::platform {

// Keeps the machine awake through logind's inhibitor locks, held as the descriptor logind hands out
// (the lock lasts exactly as long as the descriptor is open, so a crash cannot leak it). GNOME's idle
// suspend asks only its session manager, so where one runs it gets an inhibit of its own; the display
// is kept on through the idle lock, the session manager's idle flag, the inhibits of the screen savers
// on the session bus and, since a plain X11 desktop has none of those, the X server's own screen saver
// (`display`).
// "idle" never goes into a system-only lock: some desktops read it as "keep the screen on".
//
// The calls wait for their answer (at most a few seconds) because the caller must know whether the
// lock is held before it shows a session as running.
class KeepAwakeLogind final : public KeepAwake {
public:
    static constexpr const char* reason = "TALVORN Keep Awake session";

    // `display` may be null: the display is then kept on only through the bus services.
    explicit KeepAwakeLogind(PowerBuses buses = {}, std::unique_ptr<DisplayAwake> display = nullptr);
    ~KeepAwakeLogind() override;

    KeepAwakeLogind(const KeepAwakeLogind&) = delete;
    KeepAwakeLogind& operator=(const KeepAwakeLogind&) = delete;

    std::expected<void, PlatformError> begin(bool keepDisplayAwake) override;
    void end() override;
    bool isActive() const override;

    // The logind "what" of a lock: "sleep", or "sleep:idle" with the display.
    static QString inhibitWhat(bool keepDisplayAwake);
    // The GNOME session manager's flags: suspend (4), plus idle (8) with the display.
    static unsigned sessionManagerFlags(bool keepDisplayAwake);

private:
    struct Buses;
    struct Hold;

    void followArrivals(const QDBusConnection& session);
    void takeSessionInhibits(Hold& hold, const QDBusConnection& session);
    void release(Hold& hold);

    std::unique_ptr<Buses> m_buses;
    std::unique_ptr<DisplayAwake> m_display;
    std::unique_ptr<Hold> m_hold;
};

} // namespace talvorn::platform
