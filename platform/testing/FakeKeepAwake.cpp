/*
 * Keeps one pretend lock and a log of each request; a refused begin is logged too but leaves the
 * held lock alone.
 */
#include "platform/testing/FakeKeepAwake.h"

namespace talvorn::platform {

std::expected<void, PlatformError> FakeKeepAwake::begin(bool keepDisplayAwake) {
    const QString what = keepDisplayAwake ? QStringLiteral("display") : QStringLiteral("system");
    if (m_refuses) {
        m_log.append(QStringLiteral("refused ") + what);
        return std::unexpected(PlatformError{m_refusal});
    }
    m_log.append(QStringLiteral("begin ") + what);
    // Tests for a lock, not its flag: going from system to display logs "begin display", then
    // "end".
    if (m_held)
        m_log.append(QStringLiteral("end"));
    m_held = keepDisplayAwake;
    return {};
}

void FakeKeepAwake::end() {
    if (!m_held)
        return;
    m_log.append(QStringLiteral("end"));
    m_held.reset();
}

} // namespace talvorn::platform
