#include "TALVORN/launcher/teleprompter/TeleprompterPanel.h"

#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterStrip.h"
#include "TALVORN/kit/CaptureExclusion.h"
#include "platform/windows/WindowSystem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace talvorn {

StripPanel::StripPanel(TeleprompterController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_controller(&controller) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Teleprompter"));
    setAccessibleName(QStringLiteral("Teleprompter"));
    setMinimumSize(minimumSize);
    setMaximumSize(maximumSize);
    resize(defaultSize);
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_strip = new TeleprompterStrip(controller, this);
    layout->addWidget(m_strip);
}

QRect StripPanel::homeFrame(const QRect& workArea) {
    const int width = std::min(workArea.width() - 40, defaultSize.width());
    return QRect(workArea.center().x() + 1 - width / 2, workArea.top() + gap, width, defaultSize.height());
}

void StripPanel::keyPressEvent(QKeyEvent* event) {
    if (!m_controller) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space: m_controller->togglePlayback(); return;
    case Qt::Key_Escape: m_controller->stop(); return;
    case Qt::Key_Down: m_controller->slower(); return;
    case Qt::Key_Up:
        if (event->modifiers() & Qt::ControlModifier)
            m_controller->backToTop();
        else
            m_controller->faster();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void StripPanel::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!m_controller || height() <= 0)
        return;
    // A trackpad gives pixels; a wheel's notches scroll 12 pixels each, as a line would.
    const qreal delta = !event->pixelDelta().isNull() ? qreal(event->pixelDelta().y())
                                                      : qreal(event->angleDelta().y()) / 120.0 * 12.0;
    if (delta == 0)
        return;
    m_controller->seek(-delta / std::max(m_controller->textHeight(), qreal(height())));
}

void StripPanel::mousePressEvent(QMouseEvent* event) {
    // A click makes the strip take the keys; only a drag moves it, since the window manager's move
    // grab would swallow the click.
    activateWindow();
    setFocus(Qt::MouseFocusReason);
    m_pressedAt = event->button() == Qt::LeftButton ? std::optional<QPointF>(event->globalPosition()) : std::nullopt;
}

void StripPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->globalPosition() - *m_pressedAt).manhattanLength() < 4)
        return;
    m_pressedAt.reset();
    if (windowHandle())
        windowHandle()->startSystemMove();
}

TeleprompterPanel::TeleprompterPanel(TeleprompterController& controller, platform::WindowSystem* windows)
    : m_controller(&controller), m_windows(windows) {}

TeleprompterPanel::~TeleprompterPanel() = default;

void TeleprompterPanel::show() {
    if (!m_controller)
        return;
    if (!m_panel)
        m_panel = std::make_unique<StripPanel>(*m_controller);
    setVisibleWhenSharing(m_controller->preferences().visibleWhenSharing);
    if (m_panel->isVisible()) {
        m_panel->raise();
        return;
    }
    place();
    map();
    // A window manager may place a new window by a rule of its own when it is mapped (openbox's smart
    // placement does): it is moved once more when shown.
    place();
    m_panel->raise();
}

void TeleprompterPanel::map() {
    if (m_windows) {
        using State = platform::WindowSystem::State;
        // Window managers read these when the window is mapped and drop them when it is hidden, so
        // they go on before every showing.
        (void)m_windows->setStatesBeforeMapping(quint32(m_panel->winId()),
                                                {State::above, State::sticky, State::skipTaskbar, State::skipPager});
    }
    m_panel->show();
}

void TeleprompterPanel::hide() {
    // A screenshot that took the strip off the screen meanwhile leaves it hidden too.
    if (m_panel)
        CaptureExclusion::hideForGood(*m_panel);
}

void TeleprompterPanel::setVisibleWhenSharing(bool visible) {
    // X11 cannot hide a window from other programs' captures; our own capture tools honour this.
    if (!m_panel)
        return;
    // The window dies with this holder, and a hold calls back only while the window lives.
    CaptureExclusion::setExcluded(*m_panel, !visible, [this] { map(); });
}

void TeleprompterPanel::place() {
    // No display here has a camera housing to look for: the primary screen's work area is home.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (!screen || !m_panel)
        return;
    m_panel->setGeometry(StripPanel::homeFrame(screen->availableGeometry()));
}

} // namespace talvorn
