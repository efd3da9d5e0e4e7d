#include "platform/testing/FakeNotifications.h"

namespace talvorn::platform {

std::expected<quint32, PlatformError> FakeNotifications::post(const NotificationRequest& request) {
    if (m_failure)
        return std::unexpected(*m_failure);
    m_posted.append(request);
    return quint32(m_posted.size());
}

void FakeNotifications::setOnActivated(std::function<void(const QString& identifier)> handler) {
    m_onActivated = std::move(handler);
}

bool FakeNotifications::click(quint32 id) {
    if (id == 0 || id > quint32(m_posted.size()) || !m_onActivated)
        return false;
    m_onActivated(m_posted[qsizetype(id) - 1].identifier);
    return true;
}

} // namespace talvorn::platform
