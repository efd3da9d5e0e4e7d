#pragma once

#include "TALVORN/devices/camera/CameraEvent.h"

#include <QMutex>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The events of one camera session, from the engine to one consumer. It holds one undelivered event
// at most: a newer one replaces it, so a slow consumer always sees the newest picture and memory
// stays flat. Always held by a shared pointer. The producing side may run on any thread; the consumer is told on its context's thread.
class CameraEventStream final : public std::enable_shared_from_this<CameraEventStream> {
public:
    CameraEventStream() = default;
    ~CameraEventStream();
    CameraEventStream(const CameraEventStream&) = delete;
    CameraEventStream& operator=(const CameraEventStream&) = delete;

    // Producer. Nothing is taken once the stream finished.
    void yield(CameraEvent event);
    // Producer: no event follows; the consumer still receives the one waiting.
    void finish();
    // Runs once, when the stream finished or the consumer stopped listening (on that caller's thread).
    void setOnTermination(std::function<void()> terminated);

    // Consumer: `ready` runs on `context`'s thread, queued, whenever an event waits or the stream ended.
    void listen(QObject* context, std::function<void()> ready);
    std::optional<CameraEvent> take();
    // True once finished and the last event was taken.
    bool ended() const;
    // Consumer: stops listening; the engine then releases the camera.
    void cancel();

private:
    void notify();
    void terminate();

    mutable QMutex m_mutex;
    std::optional<CameraEvent> m_waiting;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_notified = false;
    QPointer<QObject> m_context;
    std::function<void()> m_ready;
    std::function<void()> m_terminated;
};

} // namespace talvorn
