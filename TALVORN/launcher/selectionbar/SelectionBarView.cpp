/*
 * Shows the actions for a selection as a small capsule-shaped window. The constructor makes one
 * hidden button per action and a menu button; refresh() then lays out those the controller
 * currently offers and fits the window to them, and a change of size renews the window's mask.
 * Clicks and menu choices go straight to the controller, which must outlive the view. The pointer
 * entering or leaving the window cancels or schedules its hiding.
 */
#include "TALVORN/launcher/selectionbar/SelectionBarView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace talvorn {

namespace {

// Used for both the drawn pixmap and the buttons' icon size, so symbols are not scaled on the way.
constexpr int symbolSide = 14;

// The colour and pixel ratio are those of the given widget at the time of the call; an icon
// already made doesn't follow later changes.
QIcon symbolIcon(const QString& symbol, const QWidget* over) {
    const QColor color = KitSystemColors::label().resolve(KitEnvironment::appearance(over));
    return QIcon(KitSymbols::pixmap(symbol, symbolSide, color, over->devicePixelRatioF()));
}

} // namespace

// The window flags keep the keyboard focus in the application that holds the selection, and on X11
// they leave the window unmanaged by the window manager. The focus policies below do the same for
// the buttons inside.
SelectionBarView::SelectionBarView(SelectionBarController& controller, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
    , m_controller(controller) {
    setObjectName(QStringLiteral("selectionBar"));
    setWindowTitle(QStringLiteral("Selection actions"));
    setAccessibleName(QStringLiteral("Selection actions"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_row = new QHBoxLayout(this);
    // The capsule's inset (6 by 4) inside an outer inset of 4.
    m_row->setContentsMargins(10, 8, 10, 8);
    m_row->setSpacing(spacing);
    for (SelectionAction action : allSelectionActions()) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("selection-") + rawValue(action));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(help(action));
        button->setAccessibleName(title(action));
        button->setMinimumSize(26, 24);
        button->setIconSize(QSize(symbolSide, symbolSide));
        button->setFont(KitFont::make(12, QFont::DemiBold));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(button, &QToolButton::clicked, this, [this, action] { m_controller.perform(action); });
        // Buttons exist for all actions from the start but remain hidden until refresh() finds
        // them among the offered ones.
        button->hide();
        m_buttons.insert(action, button);
    }
    m_menu = new QMenu(this);
    // The menu is filled just before it opens, so its last entry names the application that is
    // current then.
    connect(m_menu, &QMenu::aboutToShow, this, &SelectionBarView::fillMenu);
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("selection-menu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    m_menuButton->setFixedSize(22, 24);
    m_menuButton->setIconSize(QSize(symbolSide, symbolSide));
    m_menuButton->setIcon(symbolIcon(QStringLiteral("ellipsis"), this));
    m_menuButton->setAccessibleName(QStringLiteral("More"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // Removes the arrow Qt draws on a button with a menu, leaving the 22 pixel width to the
    // ellipsis.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menuButton->setMenu(m_menu);
    connect(&m_controller, &SelectionBarController::changed, this, &SelectionBarView::refresh);
    refresh();
}

void SelectionBarView::refresh() {
    // takeAt() hands over the layout item, not the button. Deleting the item empties the row,
    // while the buttons live on as children of this window and are used again below.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    for (QToolButton* button : std::as_const(m_buttons))
        button->hide();
    // The controller's order becomes the order in the row. Each offered action needs an entry in
    // m_buttons, as the pointer is used unchecked.
    for (SelectionAction action : m_controller.actions()) {
        QToolButton* button = m_buttons.value(action);
        const bool done = m_controller.done() == action;
        button->setIcon(symbolIcon(done ? QStringLiteral("checkmark") : symbol(action), this));
        if (action == SelectionAction::calculate && m_controller.calculation()) {
            button->setText(*m_controller.calculation());
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            // Buttons are reused, so an earlier result must be cleared, or it would stay beside
            // the symbol.
            button->setText(QString());
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        m_row->addWidget(button);
        button->show();
    }
    m_row->addWidget(m_menuButton);
    // Fits the window to the new row. If the size changes, resizeEvent() cuts a new mask.
    adjustSize();
}

void SelectionBarView::fillMenu() {
    m_menu->clear();
    // Pauses are given in seconds: 30 minutes are 30 × 60 = 1800.
    m_menu->addAction(QStringLiteral("Pause for 30 Minutes"), this, [this] { m_controller.pause(1800); });
    m_menu->addAction(QStringLiteral("Pause for an Hour"), this, [this] { m_controller.pause(3600); });
    m_menu->addAction(QStringLiteral("Pause Until Tomorrow"), this, [this] { m_controller.pauseUntilTomorrow(); });
    // The id is taken now: the application in which the text was selected.
    const QString id = m_controller.ownerID();
    // With no known application there is nothing to exclude, so the menu ends after the pauses.
    if (id.isEmpty())
        return;
    m_menu->addSeparator();
    const QString name = m_controller.ownerName();
    m_menu->addAction(QStringLiteral("Never in ") + (name.isEmpty() ? QStringLiteral("This App") : name), this,
                      [this, id] { m_controller.exclude(id); });
}

void SelectionBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra half pixel centres the 1 pixel border inside the mask, which is inset by 4: the
    // line covers 4 to 5 from each edge. A window 40 high gives a capsule 31 high with a radius of
    // 15.5.
    const QRectF capsule = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const auto appearance = KitEnvironment::appearance(this);
    painter.fillPath(shape, V3Palette::surface().resolve(appearance));
    QColor border = KitSystemColors::label().resolve(appearance);
    border.setAlphaF(0.10);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

// Must use the same outer inset of 4 as the row's margins and paintEvent(); a larger one here
// would cut off the border.
void SelectionBarView::resizeEvent(QResizeEvent* event) {
    // Without a compositor a translucent window's corners come out black: the mask cuts them away.
    const QRectF capsule = QRectF(rect()).adjusted(4, 4, -4, -4);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

void SelectionBarView::enterEvent(QEnterEvent* event) {
    // Keeps the bar in place while the pointer is over it.
    m_controller.cancelHide();
    QWidget::enterEvent(event);
}

void SelectionBarView::leaveEvent(QEvent* event) {
    // The countdown starts only while the controller still holds a selection; otherwise leaving
    // the bar schedules nothing.
    if (m_controller.snapshot())
        m_controller.scheduleHide(SelectionBarController::leftMilliseconds);
    QWidget::leaveEvent(event);
}

} // namespace talvorn
