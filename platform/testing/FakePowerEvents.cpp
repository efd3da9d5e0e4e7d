#include "platform/testing/FakePowerEvents.h"

namespace talvorn::platform {

bool FakePowerEvents::start() {
    ++m_starts;
    m_running = !m_startFails;
    return m_running;
}

void FakePowerEvents::send(PowerEvent event) const {
    if (m_running && m_handler)
        m_handler(event);
}

} // namespace talvorn::platform
