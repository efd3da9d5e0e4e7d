// The status menu of StatusItemController: its entries, rebuilt from the current state every time the
// menu opens, so titles, check marks and enabled flags are never stale and nothing observes anything
// while the menu is closed.

#include "TALVORN/app/delegate/StatusItemController.h"

#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/kit/KitSymbols.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace talvorn {

namespace {

constexpr const char* shortcutsInstalled = "talvornMenuShortcuts";

// Qt's menus match an action's shortcut only while the menu is closed; the status menu keeps Ctrl+Q
// working while it is open, as the item's label promises.
class MenuShortcuts final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu)
            return false;
        // The keys work from any open submenu too; their entries are the top menu's.
        QMenu* top = menu;
        while (auto* parent = qobject_cast<QMenu*>(top->parentWidget()))
            top = parent;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction* action : top->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
                // Claim the key before the shortcut map sees it, then act on the key press itself.
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                // Close the whole menu first, as choosing the item with the mouse does.
                for (QWidget* open = menu; open; open = qobject_cast<QMenu*>(open->parentWidget()))
                    open->close();
                action->trigger();
                return true;
            }
        }
        return false;
    }
};

void addRows(QMenu& menu, const std::vector<StatusItemController::MenuRow>& rows) {
    bool separatorPending = false;
    for (const StatusItemController::MenuRow& row : rows) {
        // A separator only between two entries: the rows of tools that do not exist leave none dangling.
        if (row.isSeparator()) {
            separatorPending = !menu.actions().isEmpty();
            continue;
        }
        if (separatorPending)
            menu.addSeparator();
        separatorPending = false;
        QAction* action = menu.addAction(row.title);
        if (!row.symbol.isEmpty())
            action->setIcon(QIcon(KitSymbols::pixmap(row.symbol, 16, menu.palette().color(QPalette::Text),
                                                     menu.devicePixelRatioF())));
        action->setShortcut(row.shortcut);
        if (row.checked) {
            action->setCheckable(true);
            action->setChecked(*row.checked);
        }
        if (!row.submenu.empty()) {
            auto* submenu = new QMenu(row.title, &menu);
            submenu->installEventFilter(new MenuShortcuts(submenu));
            addRows(*submenu, row.submenu);
            action->setMenu(submenu);
            // A parent of a submenu is always enabled.
            action->setEnabled(true);
            continue;
        }
        action->setEnabled(row.enabled);
        if (row.choose)
            QObject::connect(action, &QAction::triggered, &menu, [choose = row.choose] { choose(); });
    }
}

} // namespace

std::vector<StatusItemController::MenuRow> StatusItemController::menuRows() {
    const auto item = [](QString title, QString symbol, std::function<void()> choose, QKeySequence shortcut = {}) {
        MenuRow row;
        row.title = std::move(title);
        row.symbol = std::move(symbol);
        row.choose = std::move(choose);
        row.shortcut = std::move(shortcut);
        return row;
    };
    const MenuRow separator;
    // The keep-awake, microphone, capture and menu-bar value rows come first, each with its tool.
    return {
        separator,
        item(QStringLiteral("Open TALVORN"), QStringLiteral("macwindow"), [this] { m_bridge.showMainWindow(); }),
        item(QStringLiteral("Settings…"), QStringLiteral("gearshape"),
             [this] {
                 if (m_bridge.openSettingsAction())
                     m_bridge.openSettingsAction()();
             }),
        separator,
        // Through the coordinated quit, so every running tool can finish or cancel first.
        item(QStringLiteral("Quit TALVORN"), QStringLiteral("power"), [this] { m_bridge.requestQuit(); },
             QKeySequence(Qt::CTRL | Qt::Key_Q)),
    };
}

void StatusItemController::rebuildMenu(QMenu& menu) {
    // Throwing the old entries away releases every handler and what it captured.
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu())
            submenu->deleteLater();
    }
    menu.clear();
    addRows(menu, menuRows());
    if (!menu.property(shortcutsInstalled).toBool()) {
        menu.installEventFilter(new MenuShortcuts(&menu));
        menu.setProperty(shortcutsInstalled, true);
    }
}

void StatusItemController::popUpMenu(const QPoint& position) {
    rebuildMenu(*m_menu);
    m_menu->popup(position);
}

} // namespace talvorn
