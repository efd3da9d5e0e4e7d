/*
 * Picks a colour from the screen by asking the desktop portal over D-Bus, with an overlay of its
 * own as the fallback. The portal first replies with the path of a request object and later sends
 * the colour as a signal from that object, so the code subscribes to the signal before it calls.
 * If the bus is not connected or the call fails, and the overlay is allowed, each screen that can
 * be grabbed is covered by a window showing its frozen picture, and a click reads the pixel there.
 * Whichever way ends first takes the caller's callback out of its shared holder, so it runs at
 * most once.
 */
#include "platform/capture/ColorSamplerDesktop.h"
#include "platform/dbus/SessionBus.h"

#include "platform/capture/ScreenCapture.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUuid>
#include <QWidget>
#include <memory>

namespace talvorn::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One running overlay pick: a window per screen over its frozen picture. Ends once.
struct OverlayPick {
    std::function<void(std::optional<SampledColor>)> done;
    // The windows share ownership of this pick while it merely watches them, so there is no
    // ownership cycle, and a window destroyed early reads as null.
    QList<QPointer<QWidget>> windows;
    bool ended = false;

    void end(std::optional<SampledColor> colour) {
        if (ended)
            return;
        // Set before the windows are touched, so an event caused by hiding them cannot end the
        // pick a second time.
        ended = true;
        for (const QPointer<QWidget>& window : windows)
            if (window) {
                window->releaseKeyboard();
                window->releaseMouse();
                window->hide();
                // end() is called from a window's own event handler, so the window may be deleted
                // only after that handler has returned.
                window->deleteLater();
            }
        // Moved out so that whatever the callback holds is freed on return, not when the last
        // window goes.
        auto finish = std::move(done);
        if (finish)
            finish(colour);
    }
};

// Maps 0…255 to 0…1 and drops alpha: a pixel of 0xFF3366CC has the parts 51, 102 and 204 and
// becomes 0.2, 0.4, 0.8.
SampledColor fromPixel(QRgb pixel) {
    return {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
}

// The frozen picture of one screen, a crosshair, and a loupe that magnifies the pixels round the pointer
// with the one under it framed.
class SamplerWindow final : public QWidget {
public:
    SamplerWindow(QImage picture, std::shared_ptr<OverlayPick> pick)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
        , m_picture(std::move(picture))
        , m_pick(std::move(pick)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setCursor(Qt::CrossCursor);
        // Without tracking, moves arrive only while a button is held, and the loupe would not
        // follow the pointer.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Scales the picture of device pixels to the window's logical size.
        painter.drawImage(rect(), m_picture);
        // Before the first mouse move there is no position to magnify.
        if (!m_pointer)
            return;
        // An odd count leaves one cell in the middle for the pixel under the pointer. 11 cells of
        // 10 make a loupe of 110 × 110 logical pixels.
        constexpr int cells = 11;
        constexpr int cell = 10;
        const int size = cells * cell;
        const QPoint source = pixelAt(*m_pointer);
        QRect loupe(*m_pointer + QPoint(24, 24), QSize(size, size));
        // Near the right or bottom edge the loupe flips to the pointer's other side. In a window
        // 1920 wide with the pointer at x 1800 it would span 1824 to 1933, so it moves to 1667 to
        // 1776.
        if (loupe.right() > width())
            loupe.moveRight(m_pointer->x() - 24);
        if (loupe.bottom() > height())
            loupe.moveBottom(m_pointer->y() - 24);
        // Reaches five pixels to each side of the source: for (100, 50) it runs from (95, 45) to
        // (105, 55).
        const QRect area(source - QPoint(cells / 2, cells / 2), QSize(cells, cells));
        // Smoothing would blend neighbouring pixels; without it each shows as a plain square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.fillRect(loupe, Qt::black);
        // QImage::copy fills what lies outside the picture with zero pixels, so the source pixel
        // stays centred even at an edge.
        painter.drawImage(loupe, m_picture.copy(area));
        painter.setPen(QPen(Qt::white, 2));
        // The middle cell starts 5 × 10 = 50 logical pixels into the loupe on both axes.
        painter.drawRect(QRect(loupe.topLeft() + QPoint((cells / 2) * cell, (cells / 2) * cell), QSize(cell, cell)));
        painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
        // A one-pixel outline is drawn one pixel beyond the rectangle's right and bottom, hence
        // the adjustment.
        painter.drawRect(loupe.adjusted(0, 0, -1, -1));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_pointer = event->position().toPoint();
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            const QPoint at = pixelAt(event->position().toPoint());
            // The grabbed mouse also reports positions outside the window, and pixel() needs one
            // inside the picture.
            if (m_picture.rect().contains(at))
                m_pick->end(fromPixel(m_picture.pixel(at)));
            else
                m_pick->end(std::nullopt);
        } else {
            m_pick->end(std::nullopt);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            m_pick->end(std::nullopt);
    }

private:
    // The picture holds the screen's device pixels; the window is laid out in logical ones.
    QPoint pixelAt(QPoint logical) const {
        // Guards the divisions below while the window has no size.
        if (width() <= 0 || height() <= 0)
            return {};
        // Multiplying before dividing keeps integer precision: with a picture 1920 wide in a
        // window 1280 wide, x 101 gives 193920 / 1280 = 151, while 101 / 1280 would already be 0.
        return {logical.x() * m_picture.width() / width(), logical.y() * m_picture.height() / height()};
    }

    QImage m_picture;
    std::shared_ptr<OverlayPick> m_pick;
    // The last pointer position in logical pixels, empty until the mouse first moves.
    std::optional<QPoint> m_pointer;
};

} // namespace

// Receives the portal's one answer to a colour request.
class ColorPortalAnswer final : public QObject {
    Q_OBJECT
public:
    // Cleared when the call fails, so that a late signal does nothing while the object awaits
    // deletion.
    std::function<void(uint, const QVariantMap&)> onAnswer;

public slots:
    // The parameter types have to agree with the SLOT(answered(uint, QVariantMap)) strings, which
    // are matched at run time.
    void answered(uint code, const QVariantMap& values) {
        if (onAnswer)
            onAnswer(code, values);
    }
};

ColorSamplerDesktop::ColorSamplerDesktop(const ScreenCapture& capture, bool overlayAllowed)
    : m_capture(capture)
    , m_overlayAllowed(overlayAllowed) {}

void ColorSamplerDesktop::sampleWithOverlay(const ScreenCapture& capture,
                                            std::function<void(std::optional<SampledColor>)> done) {
    auto pick = std::make_shared<OverlayPick>();
    pick->done = std::move(done);
    // All screens are grabbed before any window is shown, so no overlay ends up in a picture.
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // Logical geometry times the ratio: a screen at (1920, 0) of 1280 × 720 with ratio 1.5
        // gives (2880, 0) and 1920 × 1080.
        const QRect native(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                           QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
        auto picture = capture.grabArea(native, false);
        // A screen that cannot be grabbed gets no window; the pick goes on with the others.
        if (!picture || picture->isNull())
            continue;
        auto* window = new SamplerWindow(picture->convertToFormat(QImage::Format_RGB32), pick);
        window->setGeometry(logical);
        pick->windows.append(window);
    }
    // With no window there is nothing to click, so the caller is answered at once.
    if (pick->windows.isEmpty()) {
        pick->end(std::nullopt);
        return;
    }
    for (const QPointer<QWidget>& window : pick->windows)
        window->show();
    // The window under the pointer takes the keys, so Escape reaches it; the pointer is held there until
    // a click, so the click never falls through to the application underneath.
    QWidget* front = pick->windows.first();
    for (const QPointer<QWidget>& window : pick->windows)
        if (window->geometry().contains(QCursor::pos()))
            front = window;
    front->activateWindow();
    front->setFocus();
    front->grabKeyboard();
    front->grabMouse(Qt::CrossCursor);
}

void ColorSamplerDesktop::sample(std::function<void(std::optional<SampledColor>)> done) {
    QDBusConnection bus = SessionBus::of()->connection();
    // The callbacks capture these instead of `this`. The capture is held by reference and must
    // still exist when the fallback runs.
    const ScreenCapture& capture = m_capture;
    const bool overlay = m_overlayAllowed;
    const auto fallBack = [&capture, overlay](std::function<void(std::optional<SampledColor>)> finish) {
        if (overlay)
            sampleWithOverlay(capture, std::move(finish));
        else
            finish(std::nullopt);
    };
    if (!bus.isConnected()) {
        fallBack(std::move(done));
        return;
    }
    // Id128 writes the UUID as bare hex digits, since braces and dashes are not allowed in a D-Bus
    // object path.
    const QString token = QStringLiteral("talvorn%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The portal builds a request's path from the caller's unique bus name without its colon and
    // with dots as underscores: ":1.42" becomes "1_42". Working it out here makes it possible to
    // subscribe before the call.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
    auto* answer = new ColorPortalAnswer;
    // The signal handler and the reply handler both need `done`, so they share one holder.
    auto shared = std::make_shared<std::function<void(std::optional<SampledColor>)>>(std::move(done));
    const auto finish = [shared](std::optional<SampledColor> colour) {
        // The holder is emptied before the call, so a second finish finds nothing, even one made
        // from inside the callback.
        auto call = std::move(*shared);
        *shared = {};
        if (call)
            call(colour);
    };
    answer->onAnswer = [answer, finish, bus, request](uint code, const QVariantMap& results) mutable {
        QDBusConnection(bus).disconnect(portalService, request, requestInterface, QStringLiteral("Response"), answer,
                                        SLOT(answered(uint, QVariantMap)));
        // Deferred because this runs inside a slot of `answer` itself; the watcher, its child,
        // goes with it.
        answer->deleteLater();
        std::optional<SampledColor> colour;
        // Code 0 is success. Any other code, such as the user cancelling, leaves `colour` empty.
        if (code == 0) {
            const QVariant value = results.value(QStringLiteral("color"));
            // D-Bus structures arrive undecoded as a QDBusArgument, and the three doubles have to
            // be read in the order sent.
            if (value.canConvert<QDBusArgument>()) {
                const QDBusArgument argument = value.value<QDBusArgument>();
                double red = 0, green = 0, blue = 0;
                argument.beginStructure();
                argument >> red >> green >> blue;
                argument.endStructure();
                colour = SampledColor{red, green, blue};
            }
        }
        finish(colour);
    };
    // Listening before asking: the answer may come before the call returns.
    bus.connect(portalService, request, requestInterface, QStringLiteral("Response"), answer,
                SLOT(answered(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("PickColor"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    // The 5000 ms limit the wait for the reply with the request's path, not the user's choice,
    // which comes with the signal. As a child of `answer`, the watcher is gone once the signal has
    // been handled.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), answer);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, answer,
                     [answer, watcher, finish, fallBack, bus, request](QDBusPendingCallWatcher*) mutable {
                         watcher->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                         // A reply that misses the time limit counts as an error too.
                         if (reply.isError()) {
                             // No portal, or no backend that picks colours: our own overlay.
                             QDBusConnection(bus).disconnect(portalService, request, requestInterface,
                                                             QStringLiteral("Response"), answer,
                                                             SLOT(answered(uint, QVariantMap)));
                             answer->onAnswer = {};
                             answer->deleteLater();
                             // Passes `finish`, not the original callback, so the overlay's answer
                             // goes through the same holder.
                             fallBack(finish);
                             return;
                         }
                         const QString path = reply.value().path();
                         if (path != request) {
                             // An older portal names the request its own way.
                             QDBusConnection(bus).disconnect(portalService, request, requestInterface,
                                                             QStringLiteral("Response"), answer,
                                                             SLOT(answered(uint, QVariantMap)));
                             QDBusConnection(bus).connect(portalService, path, requestInterface,
                                                          QStringLiteral("Response"), answer,
                                                          SLOT(answered(uint, QVariantMap)));
                         }
                     });
}

} // namespace talvorn::platform

#include "ColorSamplerDesktop.moc"
