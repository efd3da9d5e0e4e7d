#pragma once

#include "platform/power/PowerEvents.h"

namespace talvorn::platform {

// Delivers the events a test sends, only while started, as the real one would.
class FakePowerEvents final : public PowerEvents {
public:
    void setOnEvent(Handler handler) override { m_handler = std::move(handler); }
    bool start() override;
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    void send(PowerEvent event) const;
    void setStartFails(bool fails) { m_startFails = fails; }
    int startCount() const { return m_starts; }

private:
    Handler m_handler;
    bool m_running = false;
    bool m_startFails = false;
    int m_starts = 0;
};

} // namespace talvorn::platform
