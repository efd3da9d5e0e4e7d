#pragma once

#include "TALVORN/island/controller/IncomingCallReader.h"
#include "TALVORN/island/controller/IslandPoll.h"
#include "platform/power/ContinuousClock.h"

#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// Polls where incoming calls are read from while the island may show them (every 1.5 s, every
// 0.75 s while one rings) and publishes the ringing call. Reads and presses run one at a time off the
// main thread; an answer that comes after a stop or a later start is dropped. Main thread.
class IncomingCallWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds idleInterval{1500};
    static constexpr std::chrono::milliseconds ringingInterval{750};

    // `source` null: nothing is ever read.
    IncomingCallWatch(platform::ContinuousClock& clock, std::shared_ptr<IncomingCallSource> source,
                      QObject* parent = nullptr);
    ~IncomingCallWatch() override;

    const std::optional<IncomingCall>& call() const { return m_poll.value(); }
    bool isRunning() const { return m_poll.isRunning(); }
    // The published call changed.
    std::function<void(const std::optional<IncomingCall>&)> onChange;

    void start();
    // Stops polling, withdraws a published call and forgets the controls read last.
    void stop();
    // Answers or declines the published call: false, without a read, when the watch is stopped or
    // `id` is not the published call's; else whether the press succeeded.
    void perform(IncomingCallAction action, const QString& id, std::function<void(bool)> done);

private:
    std::shared_ptr<IncomingCallSource> m_source;
    // One read or press at a time.
    QThreadPool m_worker;
    IslandPoll<std::optional<IncomingCall>> m_poll;
};

} // namespace talvorn
