#pragma once

#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/power/ContinuousClock.h"

#include <QCoreApplication>
#include <QFuture>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace talvorn {

// The polling the island's call watches share: a look at once, then one an interval after each
// answer, each look made off the main thread. The latest answer is published and a change told once;
// an answer from before a stop, or from a run before a later start, is dropped, and a look that has
// not answered yet is never doubled. Main thread.
template <typename Value>
class IslandPoll final {
public:
    // Starts one look on the main thread; it answers off it.
    using Look = std::function<QFuture<Value>()>;
    // The wait before the next look, given what is published.
    using Interval = std::function<std::chrono::nanoseconds(const Value&)>;

    IslandPoll(platform::ContinuousClock& clock, Look look, Interval interval, Value none)
        : m_clock(clock)
        , m_look(std::move(look))
        , m_interval(std::move(interval))
        , m_none(none)
        , m_value(std::move(none)) {}
    ~IslandPoll() { *m_alive = false; }
    IslandPoll(const IslandPoll&) = delete;
    IslandPoll& operator=(const IslandPoll&) = delete;

    const Value& value() const { return m_value; }
    bool isRunning() const { return m_generation != 0; }
    // The published value changed; it may destroy the poll's owner.
    std::function<void(const Value&)> onChange;

    void start() {
        if (m_generation != 0)
            return;
        m_generation = ++m_nextGeneration;
        poll(m_generation);
    }
    // Stops looking and withdraws what is published; false when it was not running.
    bool stop() {
        if (m_generation == 0)
            return false;
        m_generation = 0;
        m_wakeup.reset();
        publish(m_none);
        return true;
    }

private:
    void poll(quint64 generation) {
        if (generation != m_generation)
            return;
        if (m_looking) {
            // The last look has not answered (a stalled source): look again after it does.
            schedule(generation);
            return;
        }
        m_looking = true;
        const std::shared_ptr<bool> alive = m_alive;
        thenQueued(m_look(), qApp, [this, alive, generation](Value result) {
            if (!*alive)
                return;
            m_looking = false;
            if (generation != m_generation)
                return;
            publish(std::move(result));
            if (*alive && generation == m_generation)
                schedule(generation);
        });
    }
    void schedule(quint64 generation) {
        m_wakeup = m_clock.wakeAt(m_clock.continuousNow() + m_interval(m_value), [this, generation] { poll(generation); });
    }
    void publish(Value value) {
        if (value == m_value)
            return;
        m_value = std::move(value);
        if (onChange)
            onChange(m_value);
    }

    platform::ContinuousClock& m_clock;
    Look m_look;
    Interval m_interval;
    Value m_none;
    Value m_value;
    quint64 m_generation = 0;
    quint64 m_nextGeneration = 0;
    bool m_looking = false;
    std::unique_ptr<platform::ContinuousClock::Wakeup> m_wakeup;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace talvorn
