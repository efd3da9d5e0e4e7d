#include "TALVORN/island/controller/IncomingCallWatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

IncomingCallWatch::IncomingCallWatch(platform::ContinuousClock& clock, std::shared_ptr<IncomingCallSource> source,
                                     QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_source(std::move(source)) {
    m_worker.setMaxThreadCount(1);
}

IncomingCallWatch::~IncomingCallWatch() { m_worker.waitForDone(); }

void IncomingCallWatch::start() {
    if (m_generation != 0 || !m_source)
        return;
    m_generation = ++m_nextGeneration;
    poll(m_generation);
}

void IncomingCallWatch::stop() {
    if (m_generation == 0)
        return;
    m_generation = 0;
    m_pollWakeup.reset();
    if (m_call) {
        m_call.reset();
        if (onChange)
            onChange(m_call);
    }
    (void)QtConcurrent::run(&m_worker, [source = m_source] { source->reset(); });
}

void IncomingCallWatch::poll(quint64 generation) {
    if (generation != m_generation)
        return;
    if (m_reading) {
        schedulePoll(generation);
        return;
    }
    m_reading = true;
    QPointer<IncomingCallWatch> self(this);
    QtConcurrent::run(&m_worker, [source = m_source] { return source->read(); })
        .then(qApp, [self, generation](std::optional<IncomingCall> result) {
            if (!self)
                return;
            self->m_reading = false;
            if (generation != self->m_generation)
                return;
            if (result != self->m_call) {
                self->m_call = result;
                if (self->onChange)
                    self->onChange(self->m_call);
            }
            if (self && generation == self->m_generation)
                self->schedulePoll(generation);
        });
}

void IncomingCallWatch::schedulePoll(quint64 generation) {
    const std::chrono::milliseconds interval = m_call ? ringingInterval : idleInterval;
    m_pollWakeup = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::nanoseconds(interval),
                                  [this, generation] { poll(generation); });
}

void IncomingCallWatch::perform(IncomingCallAction action, const QString& id, std::function<void(bool)> done) {
    if (m_generation == 0 || !m_call || m_call->id != id) {
        done(false);
        return;
    }
    QPointer<IncomingCallWatch> self(this);
    QtConcurrent::run(&m_worker, [source = m_source, action, id] { return source->press(action, id); })
        .then(qApp, [self, done = std::move(done)](bool pressed) {
            if (self)
                done(pressed);
        });
}

} // namespace talvorn
