/*
 * Turns a SidebarOutline into headings and rows in one scrolled column and keeps them in step with
 * the router and the interface settings. Clicks, keys and menu choices do not alter the rows
 * directly: they change the router or the settings, whose signals lead back to followDestination()
 * or rebuild(). rebuild() replaces the rows and headings, while followDestination() only moves the
 * highlight if the groups are unchanged. m_outline, m_rows and m_headings describe the same build
 * and have to change together. The sidebar holds the keyboard focus for its rows, so it also
 * announces the current row to assistive technologies.
 */
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"

#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowActions.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/mainwindow/SidebarGroupHeading.h"
#include "TALVORN/shell/mainwindow/SidebarRow.h"

#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <optional>
#include <QMenu>
#include <QVBoxLayout>
#include <mutex>

namespace talvorn {

namespace {

// The sidebar as assistive technologies see it: the list of page tabs that its rows are, rather than
// the scroll area's filler.
QAccessibleInterface* sidebarAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TalvornSidebar::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PageTabList);
    return nullptr;
}

} // namespace

// The model, router and settings are used long after construction, by rebuild() and by the menu
// and key handlers, so they must outlive the sidebar.
TalvornSidebar::TalvornSidebar(AppModel& model, NavigationRouter& router, InterfaceSettings& interface,
                               std::function<bool(TalvornDestination)> pageExists,
                               std::span<const SidebarBadge::Row> badges, QWidget* parent, Rows rows)
    : QScrollArea(parent)
    , m_model(model)
    , m_router(router)
    , m_interface(interface)
    , m_pageExists(std::move(pageExists))
    , m_badges(badges.begin(), badges.end()) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&sidebarAccessibleFactory); });
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows refuse focus, so the sidebar takes it by Tab or click and handles the arrow keys
    // for them.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    viewport()->setAutoFillBackground(false);
    connect(&m_router, &NavigationRouter::destinationChanged, this, &TalvornSidebar::followDestination);
    connect(&m_interface, &InterfaceSettings::preferencesChanged, this, &TalvornSidebar::rebuild);
    connect(&m_interface, &InterfaceSettings::collapsedGroupsChanged, this, &TalvornSidebar::rebuild);
    // Otherwise there is no content widget until fill() is called or a signal brings on the first
    // build.
    if (rows == Rows::now)
        rebuild();
}

TalvornSidebar::~TalvornSidebar() = default;

// A content widget exists from the first build on, so further calls do nothing.
void TalvornSidebar::fill() {
    if (!widget())
        rebuild();
}

QString TalvornSidebar::collapsedGroups() const {
    return m_interface.collapsedGroups();
}

void TalvornSidebar::toggleGroup(const QString& group) {
    // Every sidebar, this one included, redraws from the interface settings' announcement.
    m_interface.setCollapsedGroups(SidebarOutline::toggled(collapsedGroups(), group));
}

QSize TalvornSidebar::sizeHint() const {
    return {idealWidth, QScrollArea::sizeHint().height()};
}

// The order matters: note the focused heading, derive the outline, detach the old widgets, build
// the new ones and pass on the focus, and only then retire the old ones.
void TalvornSidebar::rebuild() {
    const TalvornDestination current = m_router.destination();
    // The rows are built anew: a heading folded from the keyboard keeps the focus across it.
    std::optional<QString> focusedHeading;
    bool keyboardFocus = false;
    // This has to run before m_headings is cleared. The way the focus arrived is saved too,
    // because a new heading starts without the keyboard flag.
    for (SidebarGroupHeading* heading : m_headings) {
        if (heading->hasFocus()) {
            focusedHeading = heading->id();
            keyboardFocus = heading->hasKeyboardFocus();
        }
    }
    m_outline = SidebarOutline::make(current, m_interface.preferences(), collapsedGroups(), m_pageExists);
    m_rows.clear();
    m_headings.clear();

    // The rows are built anew in the one content widget, and the old ones go only once the heading that
    // had the keys has handed them to its new self: gone first, it would pass them on to the next
    // control, and a reader heard the keys wander through the sidebar and back.
    auto* content = widget();
    QList<QWidget*> old;
    auto* column = content ? qobject_cast<QVBoxLayout*>(content->layout()) : nullptr;
    if (column) {
        // takeAt() hands over the layout item but not its widget. Spacings and the stretch end
        // with their items, while rows and headings stay children of the content until they are
        // retired below.
        while (QLayoutItem* item = column->takeAt(0)) {
            if (QWidget* row = item->widget())
                old.append(row);
            delete item;
        }
    } else {
        content = new QWidget;
        content->setObjectName(QStringLiteral("sidebarContent"));
        column = new QVBoxLayout(content);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(1);
    }
    // A favourite that also shows in its section gets two rows, each with its own badge, and both
    // are highlighted when it is current.
    const auto addRow = [&](TalvornDestination destination) {
        auto* row = new SidebarRow(destination, destination == current,
                                   SidebarBadge::make(m_model, destination, m_badges));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &SidebarRow::clicked, this,
                [this, destination] { m_router.showDestination(destination); });
        connect(row, &SidebarRow::customContextMenuRequested, this,
                [this, row, destination](const QPoint& at) {
                    // exec() returns only after the menu closes, and a choice in it can bring on a
                    // rebuild that retires this very row. Afterwards only the menu, a child of the
                    // sidebar, is touched.
                    QMenu* menu = contextMenu(destination);
                    menu->exec(row->mapToGlobal(at));
                    menu->deleteLater();
                });
        column->addWidget(row);
        m_rows.push_back(row);
    };
    addRow(TalvornDestination::home);
    for (const SidebarOutline::Group& group : std::as_const(m_outline.groups)) {
        // The remembered hover carries over, so the chevron under a resting pointer does not
        // vanish when its heading is replaced.
        auto* heading =
            new SidebarGroupHeading(group.id, group.title, group.folded, m_hoveredGroup == group.id);
        connect(heading, &SidebarGroupHeading::clicked, this, [this, id = group.id] { toggleGroup(id); });
        connect(heading, &SidebarGroupHeading::hoverChanged, this,
                [this, id = group.id](bool hovered) { hoverChanged(id, hovered); });
        column->addSpacing(6);
        column->addWidget(heading);
        m_headings.push_back(heading);
        // No focused heading matches no group. The new heading is shown explicitly because a child
        // added to a visible parent is still hidden at this point, and focus given to a hidden
        // widget would wait.
        if (focusedHeading == group.id) {
            // Only a heading the keyboard reached comes back ringed.
            heading->show();
            // The reason reaches the heading's focusInEvent(): Tab turns its keyboard flag on, the
            // other reason leaves it off.
            heading->setFocus(keyboardFocus ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
        for (TalvornDestination destination : group.rows)
            addRow(destination);
    }
    column->addStretch(1);

    // The click that led here may still be running in one of the old rows: they go once it returns.
    for (QWidget* row : std::as_const(old)) {
        // Deletion waits for the event loop, so the old widgets are hidden now to keep them from
        // showing among the new ones.
        row->hide();
        row->deleteLater();
    }
    if (widget() != content) {
        // Only the first build gets here. setWidget() turns the content's background filling on,
        // so it is turned off afterwards, not before.
        setWidget(content);
        content->setAutoFillBackground(false);
    }
    // Favourites come before the sections, so a page listed twice is scrolled to at its favourite
    // row.
    for (SidebarRow* row : m_rows) {
        if (row->isCurrent()) {
            ensureWidgetVisible(row);
            break;
        }
    }
}

// With open groups a page change leaves the groups equal, and the existing widgets are reused.
// Leaving a page in a folded group removes that group's one visible row, so the groups differ and
// the rows are rebuilt.
void TalvornSidebar::followDestination() {
    const TalvornDestination current = m_router.destination();
    SidebarOutline next = SidebarOutline::make(current, m_interface.preferences(), collapsedGroups(), m_pageExists);
    if (!widget() || next.groups != m_outline.groups) {
        rebuild();
    } else {
        m_outline = std::move(next);
        SidebarRow* shown = nullptr;
        for (SidebarRow* row : m_rows) {
            // Every row is visited, so the old highlight goes and both rows of a favourite light
            // up.
            row->setCurrent(row->destination() == current);
            if (!shown && row->isCurrent())
                shown = row;
        }
        if (shown)
            ensureWidgetVisible(shown);
    }
    // This comes last because the current row may have just been created by rebuild().
    announceCurrentRow();
}

// Rows never receive real focus, so Qt sends no focus event for them; one is sent here on the
// current row's behalf, but only while the sidebar has the keys.
void TalvornSidebar::announceCurrentRow() {
    if (!KitAccessibleEvents::wanted() || !hasFocus())
        return;
    for (SidebarRow* row : m_rows) {
        if (!row->isCurrent())
            continue;
        QAccessibleEvent focus(row, QAccessible::Focus);
        KitAccessibleEvents::send(focus);
        QAccessibleEvent selection(row, QAccessible::Selection);
        KitAccessibleEvents::send(selection);
        return;
    }
}

void TalvornSidebar::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    announceCurrentRow();
}

// A leave clears the memory only for the group it names. If the enter for B comes before the leave
// for A, B stays remembered.
void TalvornSidebar::hoverChanged(const QString& group, bool hovered) {
    if (hovered)
        m_hoveredGroup = group;
    else if (m_hoveredGroup == group)
        m_hoveredGroup.reset();
}

// The menu is a child of the sidebar, which lives as long as the window does not drop it, so each
// caller arranges for its earlier deletion.
QMenu* TalvornSidebar::contextMenu(TalvornDestination destination) {
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Open in New Window")), &QAction::triggered, this,
            [this, destination] {
                // The handler may be empty, so it is tested before the call; it is looked up when
                // the action is chosen, not when the menu is built.
                if (const auto& open = MainWindowActions::around(this).openWindow)
                    open(destination);
            });
    // Home can be neither a favourite nor hidden from this menu.
    if (destination == TalvornDestination::home)
        return menu;
    // The state is read when the menu is built and picks the label; the action itself toggles.
    const bool favorite = m_interface.preferences()
                              .favoriteDestinations.value_or(QList<TalvornDestination>{})
                              .contains(destination);
    connect(menu->addAction(favorite ? QStringLiteral("Remove from Favorites")
                                     : QStringLiteral("Add to Favorites")),
            &QAction::triggered, this,
            [this, destination] { (void)m_interface.toggleFavorite(destination); });
    connect(menu->addAction(QStringLiteral("Hide from Sidebar")), &QAction::triggered, this,
            [this, destination] { (void)m_interface.hideDestination(destination); });
    return menu;
}

void TalvornSidebar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // At either end neighbour() gives none and the page stays, but the key is still accepted,
        // so the scroll area does not scroll on it.
        if (const auto next = m_outline.neighbour(m_router.destination(), event->key() == Qt::Key_Down))
            m_router.showDestination(*next);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right are swallowed for the same reason: the base class would treat them as
        // scrolling.
        event->accept();
        return;
    case Qt::Key_F10:
        // Shift must be the only modifier. Plain F10 or Ctrl+Shift+F10 goes to the base class.
        if (event->modifiers() != Qt::ShiftModifier)
            break;
        [[fallthrough]];
    case Qt::Key_Menu:
        openRowMenu();
        event->accept();
        return;
    default:
        break;
    }
    QScrollArea::keyPressEvent(event);
}

void TalvornSidebar::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key arrives here when the sidebar itself has the focus; a mouse's goes to the row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openRowMenu();
        event->accept();
        return;
    }
    QScrollArea::contextMenuEvent(event);
}

// Opens the menu on the first row of the current page; if that page is not listed, nothing opens.
void TalvornSidebar::openRowMenu() {
    const TalvornDestination current = m_router.destination();
    for (SidebarRow* row : m_rows) {
        if (row->destination() != current)
            continue;
        // Scrolling comes first, since the menu's position is taken from where the row then
        // stands.
        ensureWidgetVisible(row);
        QMenu* menu = contextMenu(current);
        menu->setObjectName(QStringLiteral("sidebarRowMenu"));
        // popup() returns at once, unlike the exec() used for the pointer, so the menu has to
        // delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Below the row's start, as a menu opened from the keyboard sits.
        menu->popup(row->mapToGlobal(QPoint(row->height() / 2, row->height())));
        return;
    }
}

} // namespace talvorn
