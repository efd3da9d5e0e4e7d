/*
 * Lets the user pick an area, a window or a display on a still picture of all displays. A worker
 * thread reads the displays, one picture of their union and the window list; its finished signal
 * brings these to the main thread, where the view is built. The view turns mouse and key events
 * into a picked or a cancelled signal, and both end in finish, which closes the view and answers
 * the caller. Frames, hit tests and drags are in root coordinates, while painting and mouse
 * positions are local to the view, the union's top left being the difference. A generation number
 * drops a worker's result once its selection has ended.
 */
#include "TALVORN/capture/coordinator/CaptureOverlay.h"

#include "TALVORN/kit/KitFont.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>

namespace talvorn {
namespace {

const QColor dimming(0, 0, 0, 110);
const QColor outline(64, 156, 255);

// What the worker hands to the main thread. The picture spans the union of the display frames; the
// window list is empty when it could not be read.
struct Frozen {
    QImage picture;
    QList<platform::ScreenCapture::Display> displays;
    QList<platform::ScreenCapture::Window> windows;
};

} // namespace

CaptureOverlayView::CaptureOverlayView(CaptureTarget target, QImage frozen,
                                       QList<platform::ScreenCapture::Display> displays,
                                       QList<platform::ScreenCapture::Window> windows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , m_target(target)
    , m_frozen(std::move(frozen))
    , m_displays(std::move(displays))
    , m_windows(std::move(windows)) {
    QRect united;
    for (const auto& display : m_displays)
        united |= display.frame;
    // With a union starting at (0, 200), the local point (30, 50) is the root point (30, 250).
    m_origin = united.topLeft();
    setGeometry(united);
    // Without tracking, moves arrive only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(target == CaptureTarget::area ? Qt::CrossCursor : Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Named by what to do, so a screen reader says it as the overlay takes the keyboard.
    setWindowTitle(instruction(target));
}

QString CaptureOverlayView::instruction(CaptureTarget target, bool recording) {
    switch (target) {
    case CaptureTarget::area: return tr("Drag to select an area. Press Escape to cancel.");
    case CaptureTarget::window:
        return recording ? tr("Click a window to record it. Press Escape to cancel.")
                         : tr("Click a window to capture it. Press Escape to cancel.");
    case CaptureTarget::screen:
        return recording ? tr("Click a display to record it. Press Escape to cancel.")
                         : tr("Click a display to capture it. Press Escape to cancel.");
    }
    return {};
}

std::optional<platform::ScreenCapture::Display>
CaptureOverlayView::displayAt(const QList<platform::ScreenCapture::Display>& displays, const QPoint& point) {
    // The union of displays of unequal size has corners that no display covers. A point there
    // falls back to the first display, so only an empty list gives nothing.
    for (const auto& display : displays)
        if (display.frame.contains(point))
            return display;
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first();
}

std::optional<platform::ScreenCapture::Window> CaptureOverlayView::windowAt(const QPoint& root) const {
    // Where frames overlap, the earlier entry wins, so the list's order decides which window is
    // hit.
    for (const auto& window : m_windows)
        if (window.frame.contains(root))
            return window;
    return std::nullopt;
}

void CaptureOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_frozen);
    QRect lit;
    if (m_target == CaptureTarget::area)
        lit = m_dragged;
    else if (m_target == CaptureTarget::window) {
        if (const auto window = windowAt(toRoot(m_hover)))
            lit = window->frame;
    } else if (const auto display = displayAt(m_displays, toRoot(m_hover)))
        lit = display->frame;
    // Up to here the rectangle is in root coordinates; the painter needs local ones.
    lit.translate(-m_origin);

    QRegion dimmed(rect());
    if (!lit.isEmpty())
        dimmed -= QRegion(lit);
    // The dimming is clipped to everything but the lit rectangle, so the picture shows there at
    // full brightness. Clipping must end before the outline and the texts are drawn.
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), dimming);
    painter.setClipping(false);
    if (!lit.isEmpty()) {
        painter.setPen(QPen(outline, 2));
        // drawRect strokes the right and bottom edges at x + width and y + height. One less puts
        // them on the last column and row: a rectangle 100 wide at x 0 has its right edge at 99.
        painter.drawRect(lit.adjusted(0, 0, -1, -1));
        if (m_target == CaptureTarget::area) {
            const QString size = QStringLiteral("%1 × %2").arg(lit.width()).arg(lit.height());
            painter.setPen(Qt::white);
            painter.drawText(lit.bottomLeft() + QPoint(4, 18), size);
        }
    }
    for (const auto& display : m_displays) {
        const QRect frame = display.frame.translated(-m_origin);
        // The box is measured from the text, so the instruction follows the desktop's text size.
        painter.setFont(KitFont::make(15, QFont::Normal));
        const QString text = instruction(m_target, m_recording);
        const QRect box = painter.fontMetrics().boundingRect(text).adjusted(-14, -8, 14, 8);
        // Only the measured box's size is used. A text of 400 × 20 gives a box of 428 × 36; on a
        // display 1920 wide at x 0 the centre is 959, so the box starts at 745.
        const QRect placed(frame.center().x() - box.width() / 2, frame.y() + 40, box.width(), box.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 20, 20, 200));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(placed, 10, 10);
        painter.setPen(Qt::white);
        painter.drawText(placed, Qt::AlignCenter, text);
    }
}

void CaptureOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit cancelled();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint root = toRoot(event->position().toPoint());
    // Only an area starts on the press; windows and displays are picked on release.
    if (m_target == CaptureTarget::area) {
        m_anchor = root;
        m_dragged = QRect(root, QSize(0, 0));
    }
}

void CaptureOverlayView::mouseMoveEvent(QMouseEvent* event) {
    m_hover = event->position().toPoint();
    if (m_anchor) {
        const QPoint root = toRoot(m_hover);
        // Taking the smaller coordinate and the absolute span lets the drag run in any direction:
        // from (50, 40) to (20, 60) gives 30 × 20 at (20, 40).
        m_dragged = QRect(std::min(m_anchor->x(), root.x()), std::min(m_anchor->y(), root.y()),
                          std::abs(root.x() - m_anchor->x()), std::abs(root.y() - m_anchor->y()));
    }
    update();
}

void CaptureOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint root = toRoot(event->position().toPoint());
    switch (m_target) {
    case CaptureTarget::area: {
        // A release whose press did not reach this view has no anchor and picks nothing.
        if (!m_anchor)
            return;
        // The drag's span is the area: from (10,10) to (20,20) takes 10 × 10 pixels.
        const QRect taken(std::min(m_anchor->x(), root.x()), std::min(m_anchor->y(), root.y()),
                          std::abs(root.x() - m_anchor->x()), std::abs(root.y() - m_anchor->y()));
        m_anchor.reset();
        m_dragged = {};
        // One short side is enough to drop the drag: 300 × 1 is discarded too.
        if (taken.width() < 2 || taken.height() < 2) {
            update();
            return; // a click, not a drag: keep waiting
        }
        // An area across two displays belongs to the one that holds its centre.
        const auto display = displayAt(m_displays, taken.center());
        emit picked(CaptureSelection::area(taken, display ? display->id : 0));
        return;
    }
    case CaptureTarget::window:
        // A click that hits no window emits nothing, so the overlay stays up for another try.
        if (const auto window = windowAt(root)) {
            const auto display = displayAt(m_displays, window->frame.center());
            emit picked(CaptureSelection::window(window->id, window->frame, display ? display->id : 0));
        }
        return;
    case CaptureTarget::screen:
        if (const auto display = displayAt(m_displays, root))
            emit picked(CaptureSelection::screen(display->id));
        return;
    }
}

void CaptureOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

CaptureOverlay::CaptureOverlay(platform::ScreenCapture& screen, QObject* parent)
    : QObject(parent)
    , m_screen(screen) {}

CaptureOverlay::~CaptureOverlay() {
    // The view is created without a parent, so nothing else deletes it with this object. The
    // pointer is null once the view is gone.
    if (m_view)
        delete m_view.data();
}

void CaptureOverlay::select(CaptureTarget target, Done done, platform::OffScreenWatches offScreenFirst,
                            std::chrono::milliseconds limit) {
    m_pickedScreen.reset();
    m_leaving.reset();
    // A selection is already waiting: the new caller gets nothing at once, and the first keeps its
    // overlay.
    if (m_done) {
        done(std::nullopt);
        return;
    }
    m_done = std::move(done);
    // Testing m_done alone would not do: if selection 1 is cancelled and another started, m_done
    // is set again, but the generation is now 3 and the late result of 1 is dropped.
    const quint64 generation = ++m_generation;
    platform::ScreenCapture* screen = &m_screen;
    auto* watcher = new QFutureWatcher<std::optional<Frozen>>(this);
    connect(watcher, &QFutureWatcher<std::optional<Frozen>>::finished, this, [this, watcher, target, generation] {
        watcher->deleteLater();
        const std::optional<Frozen> frozen = watcher->result();
        if (generation != m_generation || !m_done)
            return; // cancelled while the screen was being read
        if (!frozen) {
            finish(std::nullopt);
            return;
        }
        m_view = new CaptureOverlayView(target, frozen->picture, frozen->displays, frozen->windows);
        m_view->setRecording(m_recording);
        // finish only closes the view; this attribute makes closing delete it, later from the
        // event loop, so the view survives the signal it is still emitting.
        m_view->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_view, &CaptureOverlayView::picked, this, [this](const CaptureSelection& selection) {
            // Only areas are remembered; picking a window or a display leaves the last area as it
            // was.
            if (selection.kind == CaptureSelection::Kind::area)
                m_rememberedArea = selection;
            finish(selection);
        });
        connect(m_view, &CaptureOverlayView::cancelled, this, [this] { finish(std::nullopt); });
        m_view->show();
        m_view->raise();
        m_view->activateWindow();
        // An override-redirect window gets no focus from the window manager: take the keyboard so that
        // Escape reaches it whatever window had focus.
        m_view->grabKeyboard();
        m_view->setFocus();
    });
    // Set after the connection, so the finished signal cannot be missed. The worker captures
    // copies and the screen pointer, not this object's members.
    watcher->setFuture(QtConcurrent::run([screen, offScreenFirst, limit]() -> std::optional<Frozen> {
        // The outcome of the wait is ignored: the picture is taken either way.
        if (!offScreenFirst.isEmpty())
            (void)platform::waitUntilOffScreen(offScreenFirst, limit);
        const auto displays = screen->displays();
        if (!displays || displays->isEmpty())
            return std::nullopt;
        QRect united;
        for (const auto& display : *displays)
            united |= display.frame;
        auto picture = screen->grabArea(united, false);
        if (!picture)
            return std::nullopt;
        // A failed window list does not end the selection: areas and displays can still be picked.
        auto windows = screen->windows();
        return Frozen{*picture, *displays, windows.value_or(QList<platform::ScreenCapture::Window>())};
    }));
}

void CaptureOverlay::cancel() {
    if (m_done)
        finish(std::nullopt);
}

void CaptureOverlay::finish(std::optional<CaptureSelection> selection) {
    // Makes a worker still reading the screen out of date, so its result opens no overlay.
    ++m_generation;
    m_leaving.reset();
    // Both must be taken before the view closes: the picture is held by the view, and the watch
    // has to begin while the window is still up.
    if (selection && m_view) {
        m_pickedScreen = m_view->frozen();
        m_leaving = m_screen.watchOffScreen({quint32(m_view->winId())});
    }
    if (m_view) {
        m_view->releaseKeyboard();
        m_view->close();
        // The closed view is deleted only later, so the pointer is cleared by hand and view() is
        // null when the callback runs.
        m_view.clear();
    }
    // m_done is emptied before the call, so the callback runs once and may itself start a new
    // selection.
    if (Done done = std::exchange(m_done, nullptr))
        done(selection);
}

} // namespace talvorn
