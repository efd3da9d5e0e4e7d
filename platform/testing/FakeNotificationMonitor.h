#pragma once

#include "platform/notifications/NotificationMonitor.h"

#include <QStringList>
#include <vector>

namespace talvorn::platform {

// Notifications as the test posts them. A watch is up at once (Ready) unless the bus is made to
// refuse; closing answers `closes` and is recorded.
class FakeNotificationMonitor final : public NotificationMonitor {
public:
    std::unique_ptr<Watch> watch(std::function<void(const Event&)> event) override {
        ++m_watchesMade;
        auto watch = std::make_unique<FakeWatch>(this, std::move(event));
        m_watches.push_back(watch.get());
        watch->event(refuses ? Event(Lost{}) : Event(Ready{}));
        return watch;
    }
    void close(const QString& id, std::function<void(bool)> done) override {
        closed.append(id);
        if (done)
            done(closes);
    }

    // Hands the event to every live watch.
    void send(const Event& event) {
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->event(event);
    }
    int watches() const { return int(m_watches.size()); }
    int watchesMade() const { return m_watchesMade; }

    bool refuses = false;
    bool closes = true;
    QStringList closed;

private:
    struct FakeWatch final : Watch {
        FakeWatch(FakeNotificationMonitor* owner, std::function<void(const Event&)> event)
            : owner(owner)
            , event(std::move(event)) {}
        ~FakeWatch() override { std::erase(owner->m_watches, this); }
        FakeNotificationMonitor* owner;
        std::function<void(const Event&)> event;
    };
    std::vector<FakeWatch*> m_watches;
    int m_watchesMade = 0;
};

} // namespace talvorn::platform
