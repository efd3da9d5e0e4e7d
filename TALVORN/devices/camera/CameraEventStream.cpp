/*
 * Hands camera events across threads through a mailbox with one place. yield() and finish() change
 * the state under the mutex, then notify() queues the consumer's callback, and the consumer
 * fetches the event with take(). finish() and cancel() both end in terminate(). The ready and
 * termination callbacks run with the mutex released, so they may call back into the stream.
 */
#include "TALVORN/devices/camera/CameraEventStream.h"

#include <QMetaObject>

namespace talvorn {

CameraEventStream::~CameraEventStream() = default;

void CameraEventStream::yield(CameraEvent event) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_finished || m_cancelled)
            return;
        m_waiting = std::move(event);
    }
    // notify() locks the same non-recursive mutex, so the scope above has to close first.
    notify();
}

void CameraEventStream::finish() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_finished)
            return;
        m_finished = true;
    }
    notify();
    terminate();
}

void CameraEventStream::setOnTermination(std::function<void()> terminated) {
    QMutexLocker lock(&m_mutex);
    m_terminated = std::move(terminated);
}

void CameraEventStream::listen(QObject* context, std::function<void()> ready) {
    {
        QMutexLocker lock(&m_mutex);
        m_context = context;
        m_ready = std::move(ready);
        // Resetting the flag lets a new listener hear of an event that was already waiting.
        m_notified = false;
    }
    notify();
}

std::optional<CameraEvent> CameraEventStream::take() {
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_waiting, std::nullopt);
}

bool CameraEventStream::ended() const {
    QMutexLocker lock(&m_mutex);
    return m_finished && !m_waiting;
}

void CameraEventStream::cancel() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        m_waiting.reset();
        m_ready = nullptr;
    }
    terminate();
}

void CameraEventStream::notify() {
    QPointer<QObject> context;
    {
        QMutexLocker lock(&m_mutex);
        // One call waiting on the consumer's thread is enough: it takes whatever is newest then.
        if (!m_ready || !m_context || m_cancelled || m_notified || (!m_waiting && !m_finished))
            return;
        m_notified = true;
        context = m_context;
    }
    QMetaObject::invokeMethod(
        context.data(),
        [weak = weak_from_this()] {
            const std::shared_ptr<CameraEventStream> stream = weak.lock();
            if (!stream)
                return;
            std::function<void()> ready;
            {
                QMutexLocker lock(&stream->m_mutex);
                // Cleared before the callback runs, so an event yielded during ready() queues
                // another call.
                stream->m_notified = false;
                ready = stream->m_ready;
            }
            if (ready)
                ready();
        },
        Qt::QueuedConnection);
}

void CameraEventStream::terminate() {
    std::function<void()> terminated;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the callback out under the lock makes it run once, even when finish() and
        // cancel() both get here.
        terminated = std::exchange(m_terminated, nullptr);
    }
    if (terminated)
        terminated();
}

} // namespace talvorn
