/*
 * Builds the menu once, at construction, and hangs it on a tray icon when the desktop offers a
 * tray. Both the menu entries and a click on the icon end in calls to the scene bridge, which does
 * the actual window and quit work.
 */
#include "TALVORN/app/delegate/StatusItemController.h"

#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/model/AppModel.h"

#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace or it
// will not link.
static void initializeDelegateResources() {
    Q_INIT_RESOURCE(delegate);
}

namespace talvorn {

StatusItemController::StatusItemController(AppModel& model, SceneBridge& bridge, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_bridge(bridge)
    , m_menu(std::make_unique<QMenu>()) {
    // The list is a temporary that lives for the whole loop; the non-const reference lets each
    // handler be moved into its connection.
    for (MenuItem& item : menuItems()) {
        if (item.separatorBefore)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(item.title);
        action->setShortcut(item.shortcut);
        connect(action, &QAction::triggered, this, [perform = std::move(item.perform)] { perform(); });
    }

    // The menu is already complete here, so menu() works without a tray; m_trayIcon stays null and
    // isShown() returns false.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    initializeDelegateResources();
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/talvorn/delegate/status-item.svg")), this);
    m_trayIcon->setToolTip(QStringLiteral("TALVORN"));
    // The tray icon does not take ownership; m_menu keeps it.
    m_trayIcon->setContextMenu(m_menu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            activate();
    });
    m_trayIcon->show();
    // With the item in the tray the application goes on after its last window closes, as a tray
    // application does; without a tray, closing the last window is the way out.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Defined here because the header only forward-declares QMenu, and destroying m_menu needs the
// full type.
StatusItemController::~StatusItemController() = default;

std::vector<StatusItemController::MenuItem> StatusItemController::menuItems() {
    return {
        {QStringLiteral("Open TALVORN"), {}, [this] { m_bridge.showMainWindow(); }, false},
        {QStringLiteral("Quit TALVORN"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         [this] { m_bridge.requestQuit(); }, true},
    };
}

bool StatusItemController::isShown() const {
    return m_trayIcon && m_trayIcon->isVisible();
}

void StatusItemController::activate() {
    m_bridge.showMainWindow();
}

} // namespace talvorn
