/*
 * Shows a camera's live picture in a round, draggable window. Blocking camera calls run one after
 * another on a one-thread pool, and each result is posted back to the main thread, which alone
 * touches the window, the session pointer and the generation counter. A show opens a session whose
 * pictures go into a shared Feed, and the Feed passes the newest one to the view once a view is
 * attached. Each show or hide raises the counter, so an outdated result is recognised and its
 * session released instead of shown.
 */
#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"

#include "platform/camera/CameraSystem.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <utility>

namespace talvorn {

namespace {

// The test is on the name, anywhere in it and in either case. Both the list of choices and the
// camera search in show() skip a match, even when it is the chosen camera.
bool isDeskView(const QString& name) { return name.contains(QStringLiteral("desk view"), Qt::CaseInsensitive); }

// Linux names the computer's own camera "Integrated Camera" (or "… Integrated …" with a maker's
// prefix); that is the camera users expect the bubble to take first.
bool isBuiltIn(const QString& name) { return name.contains(QStringLiteral("integrated"), Qt::CaseInsensitive); }

// The round picture: the camera's picture filling the circle, mirrored as a mirror shows the user,
// on black until the first picture comes, with a white rim. It is dragged anywhere by its body.
class BubbleView final : public QWidget {
public:
    explicit BubbleView(int diameter) {
        // A tool window that takes no focus and, with the attribute below, is shown without
        // activation, so the keyboard stays with the program being used.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("cameraBubble"));
        setWindowTitle(CaptureCameraBubble::windowTitle);
        setAccessibleName(CaptureCameraBubble::accessibleText);
        setFixedSize(diameter, diameter);
        // Without a compositing manager a window has no see-through corners: the window takes the circle's shape.
        setMask(QRegion(rect(), QRegion::Ellipse));
        setCursor(Qt::OpenHandCursor);
    }

    void setPicture(QImage picture) {
        m_picture = std::move(picture);
        update();
    }
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(circle, Qt::black);
        if (!m_picture.isNull()) {
            painter.save();
            painter.setClipPath(circle);
            // Aspect fill: the shorter side spans the circle, the longer one is cut evenly.
            const QSizeF filled = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            // A 640 by 480 picture in a 190 circle is scaled to about 253 by 190. Its left edge
            // then lies near -32, and the clip cuts about 32 from each side.
            const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height());
            // Moving the origin to the right edge and then flipping x draws each point x at width
            // - x. The target is centred, so the flip leaves it in place.
            painter.translate(width(), 0);
            painter.scale(-1, 1);
            painter.drawImage(target, m_picture);
            painter.restore();
        }
        // The pen is 3 wide and centred on its line, so the inset of 1.5 keeps the whole rim
        // inside the window. It is drawn last, over the picture's edge.
        painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 3));
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    // Keeps the pointer's offset from the window's corner. Pressed at (130, 120) on a window at
    // (100, 100), the offset is (30, 20), and a move to (200, 200) puts the window at (170, 180).
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_grab && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - *m_grab);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_grab.reset(); }

private:
    QImage m_picture;
    std::optional<QPoint> m_grab;
};

} // namespace

// Carries the camera's pictures from its delivery thread to the view: only the newest waits, and one
// hand-over at a time is queued, so a slow main thread never piles pictures up.
struct CaptureCameraBubble::Feed {
    // The bubble's side in device pixels. It is set before the camera opens and not changed after,
    // so the delivery thread reads it without the lock.
    int pixels = screenDiameter;
    QMutex mutex;
    QImage latest;
    std::atomic<bool> queued{false};
    // Main thread only.
    QPointer<BubbleView> view;

    // `self` is this same Feed as a shared pointer. The posted call holds it, so the Feed lives
    // until the hand-over has run.
    void take(const platform::CameraBuffer& buffer, const std::shared_ptr<Feed>& self) {
        if (!buffer.ready || !buffer.image)
            return;
        QImage image = buffer.image();
        if (image.isNull())
            return;
        // Scaling happens here, before the lock, so the main thread neither does this work nor
        // waits for it.
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        {
            QMutexLocker lock(&mutex);
            latest = std::move(image);
        }
        // A hand-over already waiting will read the picture just stored, so no second one is
        // posted.
        if (queued.exchange(true))
            return;
        QMetaObject::invokeMethod(qApp, [self] {
            // Cleared before the picture is taken. Cleared afterwards, a picture stored in between
            // would post nothing and wait for the next one. The price is an occasional hand-over
            // that finds nothing, which the null check below ignores.
            self->queued = false;
            QImage picture;
            {
                QMutexLocker lock(&self->mutex);
                picture = std::move(self->latest);
            }
            if (self->view && !picture.isNull())
                self->view->setPicture(std::move(picture));
        }, Qt::QueuedConnection);
    }
};

CaptureCameraBubble::CaptureCameraBubble(platform::CameraSystem* cameras, platform::WindowSystem* windows, QObject* parent)
    : QObject(parent), m_cameras(cameras), m_windows(windows)
{
    // One thread makes the pool a queue: the release of an old session, queued first, ends before
    // a later show opens its camera.
    m_queue.setMaxThreadCount(1);
    m_queue.setObjectName(QStringLiteral("camera-bubble"));
}

CaptureCameraBubble::~CaptureCameraBubble()
{
    // Queues the release of a shown session; the wait then also covers jobs that still use the raw
    // camera system pointer.
    hide();
    // The camera's own start is bounded, so its release is too.
    m_queue.waitForDone();
}

// The first built-in camera becomes the default. "USB Cam", "Integrated Camera" gives "Integrated
// Camera", "USB Cam", with the integrated one as default.
CaptureCameraBubble::Cameras CaptureCameraBubble::choices(const std::vector<platform::CameraHardware>& hardware)
{
    Cameras cameras;
    QList<Choice> others;
    for (const auto& camera : hardware) {
        if (isDeskView(camera.name))
            continue;
        const Choice choice{camera.id, camera.name};
        if (isBuiltIn(camera.name)) {
            cameras.choices.append(choice);
            if (!cameras.defaultID)
                cameras.defaultID = camera.id;
        } else {
            others.append(choice);
        }
    }
    cameras.choices += others;
    return cameras;
}

void CaptureCameraBubble::loadCameras(std::function<void(Cameras)> done)
{
    // Without a camera system the answer comes at once, before this call returns; otherwise it
    // comes later through the event loop.
    if (!m_cameras)
        return done({});
    QPointer<CaptureCameraBubble> self(this);
    platform::CameraSystem* system = m_cameras;
    m_queue.start([self, system, done = std::move(done)] {
        Cameras cameras = choices(system->discover());
        QMetaObject::invokeMethod(qApp, [self, done, cameras = std::move(cameras)] {
            if (self)
                done(cameras);
        }, Qt::QueuedConnection);
    });
}

QRect CaptureCameraBubble::frameFor(const std::optional<QRect>& visibleFrame, const std::optional<QRect>& area)
{
    if (area) {
        // An area of 800 by 500 gives 150; one with a shorter side of 200 gives 60, raised to 80;
        // one of 1000 gives 300, cut to 190.
        const int diameter = std::clamp(int(std::min(area->width(), area->height()) * 0.3), 80, screenDiameter);
        return QRect(area->left() + areaInset, area->top() + area->height() - areaInset - diameter, diameter, diameter);
    }
    const QRect reference = visibleFrame.value_or(QRect(0, 0, 1440, 900));
    // Top plus height is used because QRect::bottom() is one less. The fallback frame puts the
    // bubble at (28, 682), since 900 - 28 - 190 is 682.
    return QRect(reference.left() + screenInset, reference.top() + reference.height() - screenInset - screenDiameter,
                 screenDiameter, screenDiameter);
}

void CaptureCameraBubble::show(const std::optional<QString>& id, QScreen* screen, const std::optional<QRect>& area,
                               std::function<void(bool)> done)
{
    if (!m_cameras)
        return done(false);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect frame = frameFor(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt, area);
    auto feed = std::make_shared<Feed>();
    // At a pixel ratio of 2, a bubble 190 across gets pictures scaled to cover 380 pixels.
    feed->pixels = int(frame.width() * (screen ? screen->devicePixelRatio() : 1.0));
    // Raised at the request, not at the result, so an earlier show still opening its camera is
    // already outdated.
    const quint64 generation = ++m_generation;
    QPointer<CaptureCameraBubble> self(this);
    platform::CameraSystem* system = m_cameras;
    m_queue.start([self, system, id, feed, generation, frame, done = std::move(done)] {
        using platform::CameraAuthorization;
        std::shared_ptr<platform::CameraSession> session;
        CameraAuthorization access = system->authorization();
        if (access == CameraAuthorization::notDetermined)
            access = system->requestAuthorization();
        if (access == CameraAuthorization::granted) {
            const auto hardware = system->discover();
            const Cameras cameras = choices(hardware);
            // The chosen camera while it is plugged in, else the computer's own, else the first.
            const platform::CameraHardware* chosen = nullptr;
            // The loops do not break; `!chosen` keeps the first match. `chosen` points into
            // `hardware`, which must stay unchanged until the camera is opened.
            for (const auto& wanted : {id, cameras.defaultID})
                for (const auto& camera : hardware)
                    if (!chosen && wanted && camera.id == *wanted && !isDeskView(camera.name))
                        chosen = &camera;
            for (const auto& camera : hardware)
                if (!chosen && !isDeskView(camera.name))
                    chosen = &camera;
            if (chosen) {
                platform::CameraSessionSink sink;
                // The sink shares the Feed, so pictures that come before the window exists, or
                // after it has gone, still have somewhere to land.
                sink.buffer = [feed](const platform::CameraBuffer& buffer) { feed->take(buffer, feed); };
                if (auto opened = system->open(*chosen, std::move(sink)))
                    session = std::move(*opened);
            }
        }
        QMetaObject::invokeMethod(qApp, [self, session, feed, generation, frame, done]() mutable {
            if (!self || generation != self->m_generation || !session) {
                // Released where it was opened; a shown bubble stays as it was.
                if (self && session)
                    self->m_queue.start([session = std::move(session)]() mutable { session.reset(); });
                else if (session)
                    session.reset();
                if (done)
                    done(false);
                return;
            }
            // Takes down the earlier bubble only now that the new camera is open. It also raises
            // the counter, which the next line sets back to this show's number.
            self->hide();
            self->m_generation = generation;
            auto* view = new BubbleView(frame.width());
            view->move(frame.topLeft());
            // winId() creates the native window while it is still hidden, so the states are in
            // place before show() maps it.
            if (self->m_windows) {
                using State = platform::WindowSystem::State;
                (void)self->m_windows->setStatesBeforeMapping(
                    quint32(view->winId()), {State::above, State::sticky, State::skipTaskbar, State::skipPager});
            }
            view->show();
            // From here on pictures reach the window; until now the Feed dropped them.
            feed->view = view;
            self->m_panel = view;
            self->m_session = std::move(session);
            done(true);
        }, Qt::QueuedConnection);
    });
}

void CaptureCameraBubble::hide()
{
    // A show still opening its camera is dropped when it comes back.
    ++m_generation;
    // Releasing a camera can block, so the last reference held here moves to the queue.
    if (m_session)
        m_queue.start([session = std::move(m_session)]() mutable { session.reset(); });
    m_session.reset();
    // The pointer is cleared first, so panel() is null from here on. deleteLater() lets any event
    // handler of the window that is still running finish.
    if (QWidget* panel = m_panel) {
        m_panel = nullptr;
        panel->hide();
        panel->deleteLater();
    }
}

} // namespace talvorn
