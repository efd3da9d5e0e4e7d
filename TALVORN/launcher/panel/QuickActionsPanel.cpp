/*
 * Puts the palette on screen in a frameless top-level window and takes it down again. show() ends
 * an earlier opening, builds a PalettePanel around a new QuickActionPalette, places it and asks
 * for the keyboard. A dismissal, an action or a lost focus reaches close() through a callback.
 * Those callbacks hold the owner by a QPointer and run from zero timers, so no handler still on
 * the stack loses its widget.
 */
#include "TALVORN/launcher/panel/QuickActionsPanel.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitKeyPanel.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The palette's floating surface: rounded, above other windows, out of the taskbar, closing when it
// loses the focus.
class PalettePanel final : public QWidget {
public:
    PalettePanel(std::function<void(QWidget*)> lostFocus, const platform::WindowSystem* windows)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_lostFocus(std::move(lostFocus))
        , m_windows(windows) {
        setObjectName(QStringLiteral("quickActionsPanel"));
        setWindowTitle(QStringLiteral("Quick Actions"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside
        // the widget: at 680 by 460 the path runs from 0.5 to 679.5 and from 0.5 to 459.5.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), QuickActionsPanel::cornerRadius,
                             QuickActionsPanel::cornerRadius);
        painter.fillPath(shape, V3Palette::surface().resolve(KitEnvironment::appearance(this)));
        painter.setPen(QColor(0, 0, 0, 40));
        painter.drawPath(shape);
    }
    // Without a compositor a translucent window's corners come out black: the mask cuts them away.
    void resizeEvent(QResizeEvent* event) override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), QuickActionsPanel::cornerRadius, QuickActionsPanel::cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
        QWidget::resizeEvent(event);
    }
    void changeEvent(QEvent* event) override {
        // Only after it had the focus: a panel the window manager has not activated yet stays.
        if (event->type() == QEvent::ActivationChange) {
            if (isActiveWindow())
                m_hadFocus = true;
            else if (m_hadFocus && m_lostFocus)
                QTimer::singleShot(0, this, [this] {
                    // The focus may be back by the time the timer fires, so the state is asked
                    // again. The panel is the timer's context, so destroying it first drops the
                    // call.
                    if (!isActiveWindow() && m_lostFocus && kitLostKeyboard(*this, m_windows))
                        m_lostFocus(this);
                });
        }
        QWidget::changeEvent(event);
    }

private:
    std::function<void(QWidget*)> m_lostFocus;
    const platform::WindowSystem* m_windows;
    bool m_hadFocus = false;
};

} // namespace

QuickActionsPanel::QuickActionsPanel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies)) {}

// An open panel has no parent that would delete it. It goes without closed() and without giving
// the focus back.
QuickActionsPanel::~QuickActionsPanel() {
    delete m_panel.data();
}

// A visible area of 1920 by 1040 at the origin and a panel of 680 by 460 give x = (1920 - 680) / 2
// = 620 and y = 187, cut down from 187.2.
QPoint QuickActionsPanel::placement(const QRect& visible, const QSize& size) {
    return {visible.left() + (visible.width() - size.width()) / 2,
            visible.top() + static_cast<int>(visible.height() * topFraction)};
}

// The full geometry is tested, so a pointer over a taskbar still finds its screen. With no screen
// at all the result is null, which show() checks.
QScreen* QuickActionsPanel::screenAt(const QPoint& point) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

void QuickActionsPanel::show() {
    // Closing comes before rememberFocus is asked, so that the outgoing palette is not the window
    // remembered.
    close(true);
    m_restoreFocus = m_dependencies.rememberFocus ? m_dependencies.rememberFocus() : std::function<void()>{};
    QPointer<QuickActionsPanel> self(this);
    // A panel closed a moment ago still reports losing the focus: only the one on screen may close.
    auto* panel = new PalettePanel([self](QWidget* lost) {
        if (self && self->m_panel == lost)
            self->close();
    }, m_dependencies.windows);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The palette's own close (Escape, an action that closes) runs inside its handlers: the panel goes
    // after they returned.
    m_palette = new QuickActionPalette(m_dependencies.source ? m_dependencies.source() : QuickActionPalette::Source{},
                                       [self](QuickActionPalette::CloseReason reason) {
                                           if (self)
                                               QTimer::singleShot(0, self, [self, reason] {
                                                   if (self)
                                                       self->close(reason ==
                                                                   QuickActionPalette::CloseReason::dismissed);
                                               });
                                       });
    // The layout makes the palette a child of the panel, so both are deleted together.
    layout->addWidget(m_palette);
    panel->setFixedSize(QuickActionPalette::size);
    const QPoint pointer = m_dependencies.pointer ? m_dependencies.pointer() : QCursor::pos();
    if (QScreen* screen = screenAt(pointer)) {
        panel->setScreen(screen);
        panel->move(placement(screen->availableGeometry(), panel->size()));
    }
    m_panel = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
    m_palette->searchField()->setFocus(Qt::ActiveWindowFocusReason);
}

// The pointers are cleared first, so a nested call made while hiding or restoring finds no panel
// and returns; closed() is thus emitted once for each panel closed here. The restore function is
// taken out even when it is not called, so it cannot serve a later opening.
void QuickActionsPanel::close(bool giveFocusBack) {
    QWidget* panel = m_panel.data();
    m_panel = nullptr;
    m_palette = nullptr;
    if (!panel)
        return;
    panel->hide();
    panel->deleteLater();
    if (auto restore = std::exchange(m_restoreFocus, {}); restore && giveFocusBack)
        restore();
    Q_EMIT closed();
}

} // namespace talvorn
