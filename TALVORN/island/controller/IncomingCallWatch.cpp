/*
 * Runs the source's reads, presses and resets on a pool of one thread, so they cannot overlap, and
 * passes each change of the polled call to onChange. Without a source the poll is not started, so
 * perform answers false.
 */
#include "TALVORN/island/controller/IncomingCallWatch.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

IncomingCallWatch::IncomingCallWatch(platform::ContinuousClock& clock, std::shared_ptr<IncomingCallSource> source,
                                     QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_poll(
          clock, [this] { return QtConcurrent::run(&m_worker, [source = m_source] { return source->read(); }); },
          [](const std::optional<IncomingCall>& call) {
              return std::chrono::nanoseconds(call ? ringingInterval : idleInterval);
          },
          std::nullopt) {
    m_worker.setMaxThreadCount(1);
    m_poll.onChange = [this](const std::optional<IncomingCall>& call) {
        if (onChange)
            onChange(call);
    };
}

IncomingCallWatch::~IncomingCallWatch() { m_worker.waitForDone(); }

void IncomingCallWatch::start() {
    if (m_source)
        m_poll.start();
}

// The reset queues behind a read still running, so the controls that read finds are forgotten too.
void IncomingCallWatch::stop() {
    if (m_poll.stop())
        (void)QtConcurrent::run(&m_worker, [source = m_source] { source->reset(); });
}

void IncomingCallWatch::perform(IncomingCallAction action, const QString& id, std::function<void(bool)> done) {
    // A refusal reaches `done` before perform returns; a press result comes later, queued through
    // the application object, and is dropped if the watch has gone by then.
    if (!m_poll.isRunning() || !m_poll.value() || m_poll.value()->id != id) {
        done(false);
        return;
    }
    QPointer<IncomingCallWatch> self(this);
    thenQueued(
        QtConcurrent::run(&m_worker, [source = m_source, action, id] { return source->press(action, id); }),
        qApp, [self, done = std::move(done)](bool pressed) {
            if (self)
                done(pressed);
        });
}

} // namespace talvorn
