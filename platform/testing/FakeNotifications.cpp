#include "platform/testing/FakeNotifications.h"

#include <QTimer>

namespace talvorn::platform {

void FakeNotifications::post(const NotificationRequest& request,
                             std::function<void(Outcome outcome)> onPosted) {
    Outcome outcome = std::unexpected(m_failure.value_or(PlatformError{}));
    if (!m_failure) {
        m_posted.append(request);
        outcome = quint32(m_posted.size());
    }
    if (onPosted)
        QTimer::singleShot(0, m_context.get(),
                           [onPosted = std::move(onPosted), outcome] { onPosted(outcome); });
}

void FakeNotifications::setOnActivated(std::function<void(const QString& identifier)> handler) {
    m_onActivated = std::move(handler);
}

void FakeNotifications::checkService(std::function<void(bool answered)> answered) {
    QTimer::singleShot(0, m_context.get(), [answered = std::move(answered), answers = m_serviceAnswers] { answered(answers); });
}

bool FakeNotifications::click(quint32 id) {
    if (id == 0 || id > quint32(m_posted.size()) || !m_onActivated)
        return false;
    m_onActivated(m_posted[qsizetype(id) - 1].identifier);
    return true;
}

} // namespace talvorn::platform
