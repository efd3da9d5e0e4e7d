/*
 * Replaces the fan service in tests with one that logs requests and answers them from a function
 * the test supplies. Callbacks run later from the event loop, as with a real service, or wait in a
 * list until release is called. The free functions below build plausible replies for that answer
 * function.
 */
#pragma once

#include "TALVORN/power/fans/FanServiceAccess.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <vector>

namespace talvorn::fantest {

using Operation = FanRequest::Operation;

// Quorvel as a script: every request is logged, and answered from the event loop by `answer`, or held
// until the test releases it.
class ScriptedFanService final : public FanServiceAccess {
public:
    Status current = Status::enabled;
    std::vector<FanRequest> sent;
    std::function<std::optional<FanReply>(const FanRequest&)> answer;
    // Affects send alone; status, registration and removal are still answered from the event loop.
    bool hold = false;
    std::vector<std::function<void()>> held;
    int invalidations = 0;
    // An empty value is reported as false.
    std::optional<bool> removal = true;

    // Reads the status when the queued call runs, so a change made in between is what the caller
    // sees.
    void status(std::function<void(Status)> done) override { later([this, done] { done(current); }); }
    void registerService(std::function<void(std::expected<void, QString>)> done) override {
        later([this, done] {
            current = Status::enabled;
            done({});
        });
    }
    void unregisterService(std::function<void(std::expected<void, QString>)> done) override {
        later([this, done] {
            current = Status::notRegistered;
            done({});
        });
    }
    void send(const FanRequest& request, std::function<void(std::optional<FanReply>)> done) override {
        sent.push_back(request);
        // The reply is fixed at the time of the request; a later change of answer does not alter
        // one that is held or queued.
        auto reply = answer ? answer(request) : std::nullopt;
        auto deliver = [done, reply] { done(reply); };
        if (hold)
            held.push_back(deliver);
        else
            later(deliver);
    }
    void prepareForRemoval(std::function<void(bool)> done) override {
        later([this, done] { done(removal.value_or(false)); });
    }
    void invalidate() override { ++invalidations; }

    void release() {
        // Takes the list out first, because a callback may send again and add to held during the
        // loop. Such a request waits for the next release.
        auto pending = std::move(held);
        held.clear();
        for (auto& deliver : pending)
            deliver();
    }

private:
    // Receiver of the queued calls. Qt drops those still pending when it is destroyed, so none
    // runs on a dead service.
    QObject m_context;
    void later(std::function<void()> work) { QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection); }
};

inline FanReply replyTo(const FanRequest& request, FanReply::State state, bool lease) {
    FanReply reply;
    reply.id = request.id;
    reply.state = state;
    reply.message = QStringLiteral("Quorvel says %1").arg(FanReply::stateText(state));
    // A renewal keeps the lease it names; a request without one gets a new one.
    if (lease)
        reply.lease = request.lease.value_or(QUuid::createUuid());
    reply.fans = {FanControlReading{0, 1200, 5000, 0, 1200, 1210}};
    reply.sensors = {FanSensorReading{QStringLiteral("TC0D"), 50}};
    // Only an automatic state allows a start, so a running profile blocks another.
    reply.canStart = state == FanReply::State::automatic;
    return reply;
}

// Quorvel's part in short: a start runs with a lease, a renewal keeps it, a stop ends it.
inline std::optional<FanReply> helper(const FanRequest& request) {
    switch (request.operation) {
    case Operation::start: return replyTo(request, FanReply::State::settling, true);
    case Operation::renew: return replyTo(request, FanReply::State::active, true);
    case Operation::status:
    case Operation::stop: return replyTo(request, FanReply::State::automatic, false);
    }
    return std::nullopt;
}

} // namespace talvorn::fantest
