/*
 * Puts the call set from a notification ahead of whatever the next source reads, and sends a press
 * to the one that owns the call's id. The mutex guards m_ringing alone and is released before the
 * next source is called, so a slow read there does not hold up setRinging.
 */
#include "TALVORN/island/controller/NotificationCallSource.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace talvorn {

NotificationCallSource::NotificationCallSource(std::shared_ptr<IncomingCallSource> next,
                                               std::function<void(const QString&)> open)
    : m_next(std::move(next))
    , m_open(std::move(open)) {}

void NotificationCallSource::setRinging(std::optional<IncomingCall> call) {
    const std::lock_guard lock(m_mutex);
    m_ringing = std::move(call);
}

std::optional<IncomingCall> NotificationCallSource::read() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_ringing)
            return m_ringing;
    }
    return m_next ? m_next->read() : std::nullopt;
}

bool NotificationCallSource::press(IncomingCallAction action, const QString& id) {
    std::optional<IncomingCall> call;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ringing && m_ringing->id == id)
            call = m_ringing;
    }
    if (!call)
        return m_next && m_next->press(action, id);
    if (action != IncomingCallAction::answer || call->bundleID.isEmpty() || !m_open)
        return false;
    // The lambda copies what it needs, so it does not depend on this object still existing. The
    // true below means the opening was queued, not that it succeeded.
    QMetaObject::invokeMethod(QCoreApplication::instance(),
                              [open = m_open, entry = call->bundleID] { open(entry); }, Qt::QueuedConnection);
    return true;
}

void NotificationCallSource::reset() {
    if (m_next)
        m_next->reset();
}

} // namespace talvorn
