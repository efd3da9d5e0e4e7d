#pragma once

#include "platform/power/PowerEvents.h"

namespace talvorn::platform {

// Delivers the events a test sends, only while started, as the real one would.
class FakePowerEvents final : public PowerEvents {
public:
    void setOnEvent(Handler handler) override { m_handler = std::move(handler); }
    bool start() override;
    void stop() override {
        m_running = false;
        m_sleepHeld = false;
    }
    bool isRunning() const override { return m_running; }

    void holdSleep(bool held) override { m_sleepHeld = held; }
    void setOnSessionInactive(std::function<void()> handler) override { m_onInactive = std::move(handler); }

    void send(PowerEvent event) const;
    // Whether the owner holds the coming sleep now.
    bool holdsSleep() const { return m_sleepHeld; }
    // This session stops being the active one (told only while started, as the real one does).
    void resignSession() const {
        if (m_running && m_onInactive)
            m_onInactive();
    }
    void setStartFails(bool fails) { m_startFails = fails; }
    int startCount() const { return m_starts; }

private:
    Handler m_handler;
    std::function<void()> m_onInactive;
    bool m_sleepHeld = false;
    bool m_running = false;
    bool m_startFails = false;
    int m_starts = 0;
};

} // namespace talvorn::platform
