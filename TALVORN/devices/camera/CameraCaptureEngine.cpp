/*
 * Opens one camera at a time and turns its buffers into paced, downscaled RGBA pictures on an
 * event stream. The public operations queue onto a one-thread pool and work on a shared Core,
 * whose session, stream and token are set and cleared together. Buffers skip that thread: they are
 * converted inside the session's callback and yielded straight to the stream. Failures and stream
 * endings are posted back to the engine's thread with the id of their session, so a late one
 * cannot stop its successor.
 */
#include "TALVORN/devices/camera/CameraCaptureEngine.h"

#include "platform/camera/CameraSystem.h"

#include <QCollator>
#include <QColorSpace>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>

namespace talvorn {

using namespace std::chrono_literals;

namespace {

// No path yields `unchecked`. Restricted shares the final return, so a value outside the
// enumeration also reads as not allowed.
CameraAccess mapped(platform::CameraAuthorization authorization) {
    switch (authorization) {
    case platform::CameraAuthorization::notDetermined:
        return CameraAccess::notDetermined;
    case platform::CameraAuthorization::granted:
        return CameraAccess::granted;
    case platform::CameraAuthorization::denied:
        return CameraAccess::denied;
    case platform::CameraAuthorization::restricted:
        break;
    }
    return CameraAccess::restricted;
}

// Connected, not suspended, and no desk view: a camera pointed at the desk is never offered.
std::vector<platform::CameraHardware> usable(std::vector<platform::CameraHardware> found) {
    // The name test matches anywhere and ignores case, so "Studio Desk View" is dropped. Listing,
    // starting and activity all filter here, which means a camera suspended after it was listed is
    // not found at start.
    std::erase_if(found, [](const platform::CameraHardware& camera) {
        return !camera.connected || camera.suspended
            || camera.name.contains(QLatin1StringView("desk view"), Qt::CaseInsensitive);
    });
    return found;
}

CameraDevice record(const platform::CameraHardware& camera) {
    return {camera.id, camera.name, camera.model};
}

} // namespace

// Queued tasks hold the Core strongly, while session and stream callbacks hold it weakly through
// weak_from_this, so it has to be created as a shared_ptr.
struct CameraCaptureEngine::Core : std::enable_shared_from_this<Core> {
    Core(platform::CameraSystem& system, Clock now) : system(system), now(std::move(now)) {}

    platform::CameraSystem& system;
    const Clock now;
    // Engine state; touched only on the engine's thread.
    std::unique_ptr<platform::CameraSession> session;
    std::shared_ptr<CameraEventStream> events;
    // Set while a session is live and new for each start; fail and streamEnded compare against it
    // before they touch anything.
    std::optional<QUuid> token;

    // Posting onto the engine's thread from the session's callbacks; null once the engine is going.
    QMutex postMutex;
    QThreadPool* pool = nullptr;

    void post(std::function<void(Core&)> work) {
        // The destructor clears `pool` under this same mutex. Work is therefore either queued
        // before the destructor waits for the pool, or dropped; the pointer cannot go stale
        // between the test and the call.
        QMutexLocker lock(&postMutex);
        if (!pool)
            return;
        std::weak_ptr<Core> weak = weak_from_this();
        (void)QtConcurrent::run(pool, [weak, work = std::move(work)] {
            if (const std::shared_ptr<Core> core = weak.lock())
                work(*core);
        });
    }

    void stop() {
        // With the token gone, a failure or ending still queued for this session matches nothing
        // and returns. When idle, every step here does nothing.
        token.reset();
        // Destroying the session stops the camera, releases the node and ends its callbacks.
        session.reset();
        if (const std::shared_ptr<CameraEventStream> stream = std::exchange(events, nullptr))
            stream->finish();
    }

    void fail(const QUuid& failed) {
        if (!token || *token != failed)
            return;
        // The failure event has to go out before stop(), which lets go of the stream and finishes
        // it.
        if (events)
            events->yield(CameraEvent::ended(QString::fromLatin1(failureText)));
        stop();
    }

    void streamEnded(const QUuid& ended) {
        if (token && *token == ended)
            stop();
    }

    CameraDevicesOutcome devices() {
        std::vector<CameraDevice> listed;
        for (const platform::CameraHardware& camera : usable(system.discover()))
            if (CameraDevice device = record(camera); device.isValid())
                listed.push_back(std::move(device));
        QSet<QString> ids;
        for (const CameraDevice& device : listed)
            ids.insert(device.id);
        // Repeated ids make the set smaller than the list: ids a, b, a give 2 against 3, and the
        // whole listing is refused. The limit counts cameras left after filtering, so 32 pass and
        // 33 fail.
        if (listed.size() > size_t(cameraLimit) || ids.size() != qsizetype(listed.size()))
            return std::unexpected(CameraError::make(CameraError::Kind::unavailable));
        // The user's collation; the C locale's knows no numbers, so it reads as English.
        const QLocale locale = QLocale::system().language() == QLocale::C ? QLocale(QLocale::English) : QLocale::system();
        QCollator collator(locale);
        // Numeric mode puts "Camera 2" before "Camera 10". Names that compare equal keep their
        // discovery order because the sort is stable.
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(listed.begin(), listed.end(), [&](const CameraDevice& a, const CameraDevice& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return listed;
    }

    CameraStartOutcome start(const CameraDevice& device, const CameraCancellation& cancelled) {
        if (cancelled && cancelled())
            return std::unexpected(CameraError::cancellation());
        if (session)
            return std::unexpected(CameraError::make(CameraError::Kind::busy));
        if (system.authorization() != platform::CameraAuthorization::granted)
            return std::unexpected(CameraError::make(CameraError::Kind::permission));
        if (!device.isValid())
            return std::unexpected(CameraError::make(CameraError::Kind::changed));
        // The hardware is read again because the caller's device may come from an old listing. Id,
        // name and model must all still match, so a renamed camera counts as changed.
        const std::vector<platform::CameraHardware> found = usable(system.discover());
        const auto camera = std::find_if(found.begin(), found.end(), [&](const platform::CameraHardware& c) {
            return c.id == device.id && c.name == device.name && c.model == device.model;
        });
        if (camera == found.end())
            return std::unexpected(CameraError::make(CameraError::Kind::changed));

        const QUuid started = QUuid::createUuid();
        auto stream = std::make_shared<CameraEventStream>();
        // The frame delegate: the pacing instant starts one second back, so the first picture passes.
        struct Delegate {
            std::shared_ptr<CameraEventStream> stream;
            Clock now;
            std::chrono::nanoseconds lastFrame;
        };
        // Shared, so copies of the buffer callback all advance the same `lastFrame`.
        auto delegate = std::make_shared<Delegate>(Delegate{stream, now, now() - 1s});
        platform::CameraSessionSink sink;
        sink.buffer = [delegate](const platform::CameraBuffer& buffer) {
            if (std::optional<CameraFrame> frame = takeBuffer(buffer, delegate->now(), delegate->lastFrame))
                delegate->stream->yield(CameraEvent::picture(std::move(*frame)));
        };
        std::weak_ptr<Core> weak = weak_from_this();
        // Posting keeps the session from being destroyed inside its own callback. A failure
        // reported while open() is still running waits behind this task and so finds the token
        // already set.
        sink.failed = [weak, started] {
            if (const std::shared_ptr<Core> core = weak.lock())
                core->post([started](Core& c) { c.fail(started); });
        };
        auto opened = system.open(*camera, std::move(sink));
        if (!opened) {
            if (opened.error().kind == platform::CameraOpenFailure::Kind::platform && !opened.error().message.isEmpty())
                return std::unexpected(CameraError::fromPlatform(opened.error().message));
            return std::unexpected(CameraError::make(CameraError::Kind::unavailable));
        }
        // State is stored after a successful open, so a failed one leaves the Core idle and ready
        // for another start.
        session = std::move(*opened);
        events = stream;
        token = started;
        stream->setOnTermination([weak, started] {
            if (const std::shared_ptr<Core> core = weak.lock())
                core->post([started](Core& c) { c.streamEnded(started); });
        });
        // The caller may have given up while the camera was opening. A session exists by now, so
        // it takes a full stop(), not just an early return.
        if (cancelled && cancelled()) {
            stop();
            return std::unexpected(CameraError::cancellation());
        }
        return stream;
    }
};

CameraCaptureEngine::CameraCaptureEngine(platform::CameraSystem& system, Clock now)
    : m_core(std::make_shared<Core>(system, std::move(now))), m_thread(std::make_unique<QThreadPool>()) {
    // One thread makes the operations run singly and in order, which is what lets the Core's state
    // go without a lock. The negative expiry keeps that thread from being retired when idle.
    m_thread->setMaxThreadCount(1);
    m_thread->setExpiryTimeout(-1);
    m_core->pool = m_thread.get();
}

CameraCaptureEngine::~CameraCaptureEngine() {
    {
        // Posting is cut off first, then queued work is drained, and after that stop() can touch
        // the Core from this thread because the pool is idle.
        QMutexLocker lock(&m_core->postMutex);
        m_core->pool = nullptr;
    }
    m_thread->waitForDone();
    m_core->stop();
}

QFuture<CameraAccess> CameraCaptureEngine::currentAccess() {
    return QtConcurrent::run(m_thread.get(), [core = m_core] { return mapped(core->system.authorization()); });
}

QFuture<CameraAccess> CameraCaptureEngine::requestAccess() {
    return QtConcurrent::run(m_thread.get(), [core = m_core] {
        if (core->system.authorization() == platform::CameraAuthorization::notDetermined)
            (void)core->system.requestAuthorization();
        // The answer is read back from the system instead of being taken from the request, so both
        // access calls report from the same source.
        return mapped(core->system.authorization());
    });
}

QFuture<CameraDevicesOutcome> CameraCaptureEngine::devices() {
    return QtConcurrent::run(m_thread.get(), [core = m_core] { return core->devices(); });
}

QFuture<CameraStartOutcome> CameraCaptureEngine::start(CameraDevice device, CameraCancellation cancelled) {
    return QtConcurrent::run(m_thread.get(), [core = m_core, device = std::move(device), cancelled = std::move(cancelled)] {
        return core->start(device, cancelled);
    });
}

QFuture<CameraActivity> CameraCaptureEngine::activity() {
    return QtConcurrent::run(m_thread.get(), [core = m_core] {
        CameraActivity activity;
        for (const QString& id : core->system.inUseElsewhere(usable(core->system.discover())))
            activity.inUseElsewhere.insert(id);
        for (const QString& effect : core->system.activeVideoEffects())
            activity.videoEffects.append(effect);
        return activity;
    });
}

QFuture<void> CameraCaptureEngine::stop() {
    return QtConcurrent::run(m_thread.get(), [core = m_core] { core->stop(); });
}

std::optional<CameraFrame> CameraCaptureEngine::takeBuffer(const platform::CameraBuffer& buffer,
                                                           std::chrono::nanoseconds now,
                                                           std::chrono::nanoseconds& lastFrame) {
    // With buffers every 40 ms and one taken at 0, the one at 40 is dropped and the one at 80
    // passes. A buffer that is not ready leaves `lastFrame` alone, so the next can pass at once.
    if (now - lastFrame < framePacing)
        return std::nullopt;
    if (!buffer.ready || !buffer.image)
        return std::nullopt;
    // Before the size check: a buffer dropped for its size still counts for pacing.
    lastFrame = now;
    if (buffer.width < 1 || buffer.height < 1 || buffer.width > bufferEdgeLimit || buffer.height > bufferEdgeLimit)
        return std::nullopt;
    // The 1.0 prevents enlarging: 640 × 480 stays as it is, while 2560 × 1920 gets min(0.5, 0.375,
    // 1) and becomes 960 × 720. A 4096 × 1 buffer would round down to height 0 and is dropped
    // below.
    const double scale = std::min({double(frameWidthLimit) / buffer.width, double(frameHeightLimit) / buffer.height, 1.0});
    const int width = int(std::floor(buffer.width * scale));
    const int height = int(std::floor(buffer.height * scale));
    if (width < 1 || height < 1)
        return std::nullopt;
    // The image is produced after the pacing and size checks, so buffers rejected there cost no
    // conversion.
    QImage picture = buffer.image();
    if (picture.isNull())
        return std::nullopt;
    if (picture.size() != QSize(width, height))
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.convertToFormat(QImage::Format_RGBA8888);
    if (picture.isNull())
        return std::nullopt;
    // This labels the pixels as sRGB without converting their values.
    picture.setColorSpace(QColorSpace::SRgb);
    return CameraFrame{std::move(picture), now};
}

} // namespace talvorn
