#include "TALVORN/shell/panel/FloatingPanel.h"

#include "TALVORN/kit/KitKeyPanel.h"
#include "TALVORN/kit/KitWindowShape.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr int margin = 8;
constexpr int anchorGap = 6;
const QRect noScreenArea(0, 0, 1440, 900);

QSizeF preferredSize(const QWidget& content) {
    const QSize hint = content.sizeHint();
    return hint.isValid() ? QSizeF(hint) : QSizeF(content.size());
}

// Left edge for a panel `width` wide centred on `midX`, kept `margin` inside `area`; the right-hand
// limit comes last, so a panel wider than the area ends at its right margin.
int clampedLeft(qreal midX, int width, const QRect& area) {
    int x = static_cast<int>(std::lround(midX - width / 2.0));
    x = std::max(x, area.left() + margin);
    return std::min(x, area.left() + area.width() - width - margin);
}

// Top edge for a panel `height` tall wanted at `y`, kept inside `area` so its bottom (the footer)
// stays on screen; a panel taller than the area starts at the area's top.
int clampedTop(int y, int height, const QRect& area) {
    y = std::min(y, area.top() + area.height() - height - margin);
    return std::max(y, area.top());
}

} // namespace

FloatingPanel::FloatingPanel(QWidget* content, qreal cornerRadius, RoundedPanelBody::Appearance appearance,
                             QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    resize(360, 400);
    m_body = new RoundedPanelBody(content, cornerRadius, appearance, this);
    if (!m_body->isOpaque())
        setAttribute(Qt::WA_TranslucentBackground);
    KitWindowShape::apply(*this, cornerRadius, appearance.compositorRunning);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    // The content's own layout asks the content; a change of the content's size hint asks its parent.
    content->installEventFilter(this);
    m_body->installEventFilter(this);

    // Plain Escape only: with Shift, Control, Alt or Super held it belongs to the content.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });

    resize(fittedPanelHeight(nullptr, preferredSize(*content)));
}

FloatingPanel::~FloatingPanel() = default;

QSize FloatingPanel::fittedPanelHeight(QScreen* screen, const QSizeF& contentSize) {
    const int width = std::max(120, static_cast<int>(std::ceil(contentSize.width())));
    int height = std::max(60, static_cast<int>(std::ceil(contentSize.height())));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int visibleHeight = screen ? screen->availableGeometry().height() : 900;
    height = std::min(height, visibleHeight - 24);
    return {width, height};
}

QRect FloatingPanel::availableArea(QScreen* screen) const {
    return screen ? screen->availableGeometry() : noScreenArea;
}

void FloatingPanel::position(QScreen* screen, const QRect& anchor) {
    const QSize size = this->size();
    const QRect area = availableArea(screen);
    const qreal midX = anchor.x() + anchor.width() / 2.0;
    const int x = clampedLeft(midX, size.width(), area);
    m_anchorMidX = midX;
    m_bounds = area;
    const bool opensUpwards = anchor.y() + anchor.height() / 2.0 > area.y() + area.height() / 2.0;
    if (opensUpwards) {
        m_topEdge.reset();
        m_bottomEdge = std::min(area.y() + area.height(), anchor.y() - anchorGap);
        setGeometry(x, clampedTop(*m_bottomEdge - size.height(), size.height(), area), size.width(),
                    size.height());
    } else {
        m_bottomEdge.reset();
        m_topEdge = std::max(area.y(), anchor.y() + anchor.height() + anchorGap);
        setGeometry(x, clampedTop(*m_topEdge, size.height(), area), size.width(), size.height());
    }
}

void FloatingPanel::centerOnScreen(QScreen* screen) {
    const QSize size = this->size();
    const QRect area = availableArea(screen);
    m_topEdge.reset();
    m_bottomEdge.reset();
    m_anchorMidX = area.x() + area.width() / 2.0;
    m_bounds = area;
    const int x = static_cast<int>(std::lround(*m_anchorMidX - size.width() / 2.0));
    const int y = static_cast<int>(std::lround(area.y() + 0.18 * area.height()));
    setGeometry(x, y, size.width(), size.height());
}

void FloatingPanel::close() {
    closeVisible();
}

void FloatingPanel::closeVisible() {
    if (!isVisible() || m_closing)
        return;
    m_closing = true;
    hide();
    m_closing = false;
    if (onClose)
        onClose();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    // The window manager's close (a keyboard shortcut of the desktop) closes like Escape does.
    event->ignore();
    closeVisible();
}

void FloatingPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another window became active: the panel has lost the keyboard and goes, as a menu would.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (!isActiveWindow() && kitLostKeyboard(*this, windowSystem))
                closeVisible();
        });
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == content() || watched == m_body) && event->type() == QEvent::LayoutRequest)
        scheduleFit();
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::scheduleFit() {
    // Never resize inside the layout pass that reported the change.
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [panel = QPointer<FloatingPanel>(this)] {
        if (!panel)
            return;
        panel->m_fitScheduled = false;
        panel->applyFit(preferredSize(*panel->content()));
    });
}

void FloatingPanel::applyFit(const QSizeF& contentSize) {
    QScreen* screen = this->screen();
    const QSize fitted = fittedPanelHeight(screen, contentSize);
    const QRect frame = geometry();
    if (fitted == frame.size())
        return;
    int x = m_anchorMidX ? static_cast<int>(std::lround(*m_anchorMidX - fitted.width() / 2.0)) : frame.x();
    if (m_bounds) {
        x = std::max(x, m_bounds->left() + margin);
        x = std::min(x, m_bounds->left() + m_bounds->width() - fitted.width() - margin);
    }
    int y = m_topEdge.value_or(frame.y());
    if (m_bottomEdge)
        y = *m_bottomEdge - fitted.height();
    if (m_bounds)
        y = clampedTop(y, fitted.height(), *m_bounds);
    setGeometry(x, y, fitted.width(), fitted.height());
}

} // namespace talvorn
