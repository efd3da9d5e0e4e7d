#pragma once

#include "platform/notifications/NotificationScheduler.h"

#include <algorithm>

namespace talvorn::platform {

// Pending requests in memory, in the order of their moments; counts the calls that read or changed them.
class FakeNotificationScheduler final : public NotificationScheduler {
public:
    void add(const ScheduledNotification& request) override {
        m_pending.removeIf([&](const ScheduledNotification& p) { return p.identifier == request.identifier; });
        const auto at = std::ranges::upper_bound(m_pending, request.fireAt, {}, &ScheduledNotification::fireAt);
        m_pending.insert(at - m_pending.begin(), request);
        ++m_calls;
    }
    QList<ScheduledNotification> pending() const override {
        ++m_reads;
        return m_pending;
    }
    void remove(const QStringList& identifiers) override {
        m_pending.removeIf([&](const ScheduledNotification& p) { return identifiers.contains(p.identifier); });
        ++m_calls;
    }
    // add and remove calls so far.
    int calls() const { return m_calls; }
    // pending() calls so far: a pass over the requests starts with one.
    int reads() const { return m_reads; }

private:
    QList<ScheduledNotification> m_pending;
    int m_calls = 0;
    mutable int m_reads = 0;
};

} // namespace talvorn::platform
