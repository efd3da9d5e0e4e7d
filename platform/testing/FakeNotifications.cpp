/*
 * Keeps a history of posts that only grows and a list of those shown now, which withdraw(),
 * respond() and expire() shorten. Answers to post() and checkService() go through a zero timer,
 * while click() and respond() call the handlers directly, before they return. A handler must be
 * set before either can reach it.
 */
#include "platform/testing/FakeNotifications.h"

#include <QTimer>
#include <algorithm>

namespace talvorn::platform {

void FakeNotifications::post(const NotificationRequest& request,
                             std::function<void(Outcome outcome)> onPosted) {
    Outcome outcome = std::unexpected(m_failure.value_or(PlatformError{}));
    if (!m_failure) {
        m_posted.append(request);
        // The count after appending is the id, so the post with id n sits at index n - 1, where
        // click() looks it up.
        quint32 id = quint32(m_posted.size());
        // An empty identifier matches nothing, so such posts are shown side by side.
        const auto same = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown& shown) {
            return !request.identifier.isEmpty() && shown.request.identifier == request.identifier;
        });
        // Posting a, b, a answers 1, 2, 1: the third takes over id 1 and moves to the end of
        // m_shown, while m_posted grows to 3.
        if (same != m_shown.end()) {
            id = same->id;
            m_shown.erase(same);
        }
        m_shown.append(Shown{id, request});
        outcome = id;
    }
    // The outcome is fixed here, so a later failWith() leaves it alone; m_context as receiver
    // drops the call if the fake is destroyed first.
    if (onPosted)
        QTimer::singleShot(0, m_context.get(),
                           [onPosted = std::move(onPosted), outcome] { onPosted(outcome); });
}

void FakeNotifications::setOnActivated(std::function<void(const QString& identifier)> handler) {
    m_onActivated = std::move(handler);
}

void FakeNotifications::setOnResponse(std::function<void(const NotificationResponse& response)> handler) {
    m_onResponse = std::move(handler);
}

void FakeNotifications::withdraw(const QStringList& identifiers) {
    for (const QString& identifier : identifiers) {
        m_withdrawn.append(identifier);
        m_shown.removeIf([&](const Shown& shown) { return shown.request.identifier == identifier; });
    }
}

QStringList FakeNotifications::shownIdentifiers() const {
    QStringList identifiers;
    for (const Shown& shown : m_shown) {
        if (!shown.request.identifier.isEmpty())
            identifiers.append(shown.request.identifier);
    }
    return identifiers;
}

QList<NotificationRequest> FakeNotifications::shown() const {
    QList<NotificationRequest> requests;
    for (const Shown& shown : m_shown)
        requests.append(shown.request);
    return requests;
}

void FakeNotifications::checkService(std::function<void(bool answered)> answered) {
    ++m_serviceChecks;
    QTimer::singleShot(0, m_context.get(), [answered = std::move(answered), answers = m_serviceAnswers] { answered(answers); });
}

bool FakeNotifications::click(quint32 id) {
    if (id == 0 || id > quint32(m_posted.size()) || !m_onActivated)
        return false;
    m_onActivated(m_posted[qsizetype(id) - 1].identifier);
    return true;
}

bool FakeNotifications::respond(const QString& identifier, NotificationResponse::Action action) {
    const auto it = std::find_if(m_shown.begin(), m_shown.end(),
                                 [&](const Shown& shown) { return shown.request.identifier == identifier; });
    if (it == m_shown.end())
        return false;
    // Copied before the erase, which ends the stored request; erased before the handlers run,
    // since they may post or withdraw and so change m_shown.
    const NotificationRequest request = it->request;
    m_shown.erase(it);
    // A click reaches both handlers, activation first; other actions reach only m_onResponse.
    if (action == NotificationResponse::Action::clicked && m_onActivated)
        m_onActivated(request.identifier);
    if (m_onResponse)
        m_onResponse(NotificationResponse{request.identifier, request.category, request.userInfo, action});
    return true;
}

void FakeNotifications::expire(const QString& identifier) {
    m_shown.removeIf([&](const Shown& shown) { return shown.request.identifier == identifier; });
}

} // namespace talvorn::platform
