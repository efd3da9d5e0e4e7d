/*
 * Draws one window's title and application beside a slot that holds a spinner, a button or
 * nothing. Both host signals lead to refresh(), which empties the slot and fills it again from the
 * host's present state. Menus are built when they are asked for, and m_menu owns one at a time,
 * shared by the button and the right click. Chosen entries call the host with the window snapshot;
 * the row changes its look when the host signals back.
 */
#include "TALVORN/windows/inventory/ManagedWindowRow.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/windows/inventory/ManagedWindowHost.h"
#include "platform/appearance/Appearance.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using A = WindowArrangement;

// Paints a 16 point symbol in an 18 by 18 widget. The accent colour is resolved on each paint, so
// a repaint picks up a changed appearance.
class RowSymbol final : public QWidget {
public:
    RowSymbol() { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitSymbols::paint(painter, QRectF(rect()), u"macwindow", 16,
                          KitSystemColors::accent().resolve(KitEnvironment::appearance(this)));
    }
};

QIcon symbolIcon(const QString& symbol) {
    return QIcon(KitSymbols::pixmap(symbol, 14, KitSystemColors::label().light, 1));
}

} // namespace

// The row keeps a reference to the host, which must stay alive as long as the row is used. The
// access state and the snapshot are fixed from here on: refresh() reads neither anew, so a changed
// permission or title needs a new row.
ManagedWindowRow::ManagedWindowRow(ManagedWindowHost& host, Module module, ModuleAccess access,
                                   WindowSnapshot window, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_module(module)
    , m_access(access)
    , m_window(std::move(window))
    , m_title(
          new KitText(m_window.displayTitle(), KitFont::make(13, QFont::Normal), KitSystemColors::label()))
    , m_controlSlot(new QWidget) {
    m_title->setMaxLines(1);
    // The title is held to one line, so the tooltip carries the full text.
    m_title->setToolTip(m_window.displayTitle());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new RowSymbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(
        new KitText(m_window.ownerName, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    row->addLayout(texts, 1);
    // refresh() finds this layout through m_controlSlot->layout(), so it has to be installed
    // before the first refresh() below.
    auto* slot = new QHBoxLayout(m_controlSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_controlSlot, 0, Qt::AlignVCenter);
    connect(&m_host, &ManagedWindowHost::windowActionInProgressIDChanged, this, &ManagedWindowRow::refresh);
    connect(&m_host, &ManagedWindowHost::windowBehaviorChanged, this, &ManagedWindowRow::refresh);
    refresh();
}

// An action on any window blocks every row, not just its own. While window 7 is being arranged,
// row 7 shows the spinner and row 9 a disabled button.
bool ManagedWindowRow::canAct() const {
    return m_access.isEnabled && m_access.permissionGranted && !m_host.windowActionInProgressID();
}

// Module::other gets the "Arranging" wording too, as just the switcher is told apart.
QString ManagedWindowRow::progressLabel() const {
    return (m_module == Module::switcher ? QStringLiteral("Activating ") : QStringLiteral("Arranging ")) +
           m_window.displayTitle();
}

void ManagedWindowRow::refresh() {
    QLayout* slot = m_controlSlot->layout();
    emptyLayout(slot);
    // Both pointers name widgets that have just left the slot. They are reset first because the
    // paths below set at most one of them, and showsSpinner() and control() report what they hold.
    m_control = nullptr;
    m_spinner = nullptr;
    const QString title = m_window.displayTitle();
    // An empty optional never equals a value, so with no action running this is false for every
    // window ID, 0 included.
    if (m_host.windowActionInProgressID() == m_window.windowID) {
        auto* spinner = new QProgressBar;
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage. Its text is
        // hidden, so the accessible name is what tells a screen reader what is going on.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(16, 16);
        spinner->setAccessibleName(progressLabel());
        m_spinner = spinner;
        slot->addWidget(spinner);
        return;
    }
    if (m_module == Module::windows) {
        auto* button = new KitBorderedButton(QStringLiteral("Arrange"), KitBorderedButton::Size::small);
        button->setToolTip(QStringLiteral("Arrange ") + title);
        button->setAccessibleName(QStringLiteral("Arrange ") + m_window.ownerName + QStringLiteral(", ") +
                                  title);
        button->setEnabled(canAct());
        // The menu is built on the click rather than in refresh(), so its entries reflect the
        // blockers, regions and previous frame of that moment. The point (0, height) opens it at
        // the button's lower left corner.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            arrangementMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        m_control = button;
    } else if (m_module == Module::switcher) {
        auto* button = new KitBorderedButton(QStringLiteral("Activate"), KitBorderedButton::Size::small);
        button->setAccessibleName(QStringLiteral("Activate ") + m_window.ownerName + QStringLiteral(", ") +
                                  title);
        button->setEnabled(canAct());
        connect(button, &QAbstractButton::clicked, this, [this] { m_host.activateWindow(m_window); });
        m_control = button;
    }
    // Module::other matches neither branch, so its slot stays empty and control() returns null.
    if (m_control)
        slot->addWidget(m_control);
}

void ManagedWindowRow::addArrangement(QMenu* menu, WindowArrangement arrangement) {
    QAction* action =
        menu->addAction(symbolIcon(arrangementSymbol(arrangement)), arrangementTitle(arrangement));
    // A returned reason disables the entry; its text is not shown here.
    action->setEnabled(!m_host.windowActionBlocker(arrangement, m_window));
    action->setData(rawValue(arrangement));
    // The action captures its own copy of the snapshot, so it passes the host the window that the
    // entry was built for.
    const WindowSnapshot window = m_window;
    connect(action, &QAction::triggered, this,
            [this, arrangement, window] { m_host.arrange(arrangement, window); });
}

QMenu* ManagedWindowRow::arrangementMenu() {
    // Deletes the menu of the previous call with its submenus, so a pointer returned earlier must
    // not be kept across calls. On the first call m_menu is null, and deleting null does nothing.
    delete m_menu;
    m_menu = new QMenu(this);
    QMenu* menu = m_menu;
    for (A arrangement : {A::leftHalf, A::rightHalf, A::topHalf, A::bottomHalf, A::centerHalf})
        addArrangement(menu, arrangement);
    QMenu* thirds =
        menu->addMenu(symbolIcon(QStringLiteral("rectangle.split.3x1")), QStringLiteral("Thirds"));
    for (A arrangement : {A::leftThird, A::centerThird, A::rightThird, A::leftTwoThirds, A::rightTwoThirds,
                          A::topThird, A::middleThird, A::bottomThird, A::topTwoThirds, A::bottomTwoThirds})
        addArrangement(thirds, arrangement);
    QMenu* quarters =
        menu->addMenu(symbolIcon(QStringLiteral("rectangle.split.2x2")), QStringLiteral("Quarters"));
    for (A arrangement :
         {A::topLeftQuarter, A::topRightQuarter, A::bottomLeftQuarter, A::bottomRightQuarter, A::firstFourth,
          A::secondFourth, A::thirdFourth, A::lastFourth, A::leftThreeFourths, A::rightThreeFourths})
        addArrangement(quarters, arrangement);
    QMenu* grids = menu->addMenu(symbolIcon(QStringLiteral("square.grid.3x3")), QStringLiteral("Grids"));
    // Relies on the enum's order: whatever lies between gridSixth11 and gridSixteenth44 lands in
    // this submenu. An enumerator of another kind inserted between them would show up here.
    for (A arrangement : allWindowArrangements()) {
        if (arrangement >= A::gridSixth11 && arrangement <= A::gridSixteenth44)
            addArrangement(grids, arrangement);
    }
    // Qt reads a single "&" in a menu title as a shortcut marker, so a text with a real ampersand
    // goes through literal(). The region names below do as well, since they can contain one.
    QMenu* sizes = menu->addMenu(KitActionText::literal(QStringLiteral("Size, Position & Displays")));
    for (A arrangement : {A::maximize, A::almostMaximize, A::maximizeHeight, A::maximizeWidth, A::center,
                          A::centerProminently, A::smaller, A::larger, A::moveLeft, A::moveRight, A::moveTop,
                          A::moveBottom, A::previousDisplay, A::nextDisplay, A::customRegion})
        addArrangement(sizes, arrangement);
    const QList<SavedWindowRegion> regions = m_host.regions();
    // Without saved regions the submenu is left out rather than shown empty. Its entries are not
    // tested one by one, unlike the arrangements.
    if (!regions.isEmpty()) {
        QMenu* custom = menu->addMenu(QStringLiteral("Custom Regions"));
        for (const SavedWindowRegion& region : regions) {
            QAction* action = custom->addAction(KitActionText::literal(region.name));
            action->setData(region.id);
            const WindowSnapshot window = m_window;
            connect(action, &QAction::triggered, this,
                    [this, region, window] { m_host.applyRegion(region, window); });
        }
    }
    menu->addSeparator();
    QAction* restore = menu->addAction(symbolIcon(QStringLiteral("arrow.uturn.backward")),
                                       QStringLiteral("Restore Previous Frame"));
    // Restoring depends on a stored previous frame, not on windowActionBlocker().
    restore->setEnabled(m_host.hasPreviousFrame(m_window));
    const WindowSnapshot window = m_window;
    connect(restore, &QAction::triggered, this, [this, window] { m_host.arrange(A::restore, window); });
    return menu;
}

QMenu* ManagedWindowRow::contextMenu() {
    if (m_module == Module::windows) {
        QMenu* menu = arrangementMenu();
        // A right click works even while the button is disabled, so the whole menu is switched off
        // here when canAct() is false. The button's own path needs no such step.
        menu->setEnabled(canAct());
        return menu;
    }
    delete m_menu;
    m_menu = new QMenu(this);
    if (m_module == Module::switcher) {
        QAction* activate =
            m_menu->addAction(symbolIcon(QStringLiteral("arrow.up.forward.app")), QStringLiteral("Activate"));
        activate->setEnabled(canAct());
        connect(activate, &QAction::triggered, this, [this] { m_host.activateWindow(m_window); });
    }
    // For Module::other this is a menu without entries.
    return m_menu;
}

void ManagedWindowRow::contextMenuEvent(QContextMenuEvent* event) {
    contextMenu()->popup(event->globalPos());
}

void ManagedWindowRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
    // The quaternary fill at 0.35.
    fill.setAlphaF(0.05 * 0.35 * 4);
    painter.fillPath(KitShapes::continuousRoundedRect(QRectF(rect()), 10), fill);
}

} // namespace talvorn
