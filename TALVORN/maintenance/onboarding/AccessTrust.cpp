/*
 * Caches the platform's trust answer and re-reads it on a timer between watch() and stop(),
 * signalling only when the answer changes.
 */
#include "TALVORN/maintenance/onboarding/AccessTrust.h"

#include "platform/accessibility/AccessibilityTrust.h"

namespace talvorn {

AccessTrust::AccessTrust(platform::AccessibilityTrust* trust, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_trust(trust)
    , m_trusted(trust && trust->isTrusted()) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &AccessTrust::poll);
}

void AccessTrust::watch() {
    if (!m_timer.isActive())
        m_timer.start();
}

void AccessTrust::stop() {
    m_timer.stop();
}

void AccessTrust::prompt() {
    if (m_trust)
        m_trust->requestTrust();
}

void AccessTrust::poll() {
    // False for a null facility, as in the constructor, so that case never signals.
    const bool now = m_trust && m_trust->isTrusted();
    if (now == m_trusted)
        return;
    // Stored before the signal, so a slot that calls trusted() reads the new answer.
    m_trusted = now;
    emit trustedChanged();
}

} // namespace talvorn
