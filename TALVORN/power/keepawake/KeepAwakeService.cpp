/*
 * Passes the session controller's requests on to the platform's keep-awake lock and keeps no state
 * of its own, so isActive reports what the lock says.
 */
#include "TALVORN/power/keepawake/KeepAwakeService.h"

#include "platform/power/KeepAwake.h"

namespace talvorn {

KeepAwakeService::KeepAwakeService(platform::KeepAwake& keepAwake)
    : m_keepAwake(keepAwake) {}

KeepAwakeService::~KeepAwakeService() {
    end();
}

bool KeepAwakeService::isActive() const {
    return m_keepAwake.isActive();
}

std::expected<void, platform::PlatformError> KeepAwakeService::begin(bool keepDisplayAwake) {
    auto granted = m_keepAwake.begin(keepDisplayAwake);
    // The refusal is logged here and still returned for the caller to show.
    if (!granted)
        qWarning("Keep Awake: %s", qPrintable(granted.error().message));
    return granted;
}

void KeepAwakeService::end() {
    m_keepAwake.end();
}

} // namespace talvorn
