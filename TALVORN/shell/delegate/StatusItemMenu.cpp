// The status menu of StatusItemController: its entries, rebuilt from the current state every time the
// menu opens, so titles, check marks and enabled flags are never stale and nothing observes anything
// while the menu is closed.

#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/delegate/ValueItemsSurface.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/vocabulary/UnsavedWork.h"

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

namespace {

StatusItemController::MenuRow item(QString title, QString symbol, std::function<void()> choose,
                                   QKeySequence shortcut = {}) {
    StatusItemController::MenuRow row;
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.choose = std::move(choose);
    row.shortcut = std::move(shortcut);
    return row;
}

StatusItemController::MenuRow note(QString title) {
    StatusItemController::MenuRow row;
    row.title = std::move(title);
    row.enabled = false;
    return row;
}

} // namespace

std::vector<StatusItemController::MenuRow> StatusItemController::keepAwakeItems() {
    KeepAwakeController* awake = m_model.keepAwakeController();
    if (!awake)
        return {};
    const MenuRow separator;
    std::vector<MenuRow> rows;
    const QPointer<KeepAwakeController> controller(awake);
    if (!awake->sessions().isEmpty()) {
        std::vector<std::optional<QDateTime>> endTimes;
        bool anyChangeable = false;
        for (const KeepAwakeSession& session : awake->sessions()) {
            endTimes.push_back(session.endsAt);
            anyChangeable = anyChangeable || session.canChangeTime();
        }
        const QDateTime now = awake->now();
        rows.push_back(note(keepAwakeRemaining(endTimes, now)
                                ? QStringLiteral("On · ") + keepAwakeRemainingText(endTimes, now) + QStringLiteral(" left")
                                : QStringLiteral("On · until you end it")));
        if (anyChangeable)
            rows.push_back(item(QStringLiteral("Add 15 Minutes"), QStringLiteral("plus"), [controller] {
                if (!controller)
                    return;
                // The sessions are read again: one may have ended while the menu was open.
                for (const KeepAwakeSession& session : controller->sessions()) {
                    if (session.canChangeTime())
                        controller->changeSessionTime(session.id, 900);
                }
            }));
        rows.push_back(item(QStringLiteral("End All Sessions"), QStringLiteral("stop.fill"), [controller] {
            if (controller)
                controller->endAllSessions();
        }));
        rows.push_back(separator);
    }
    const bool canStart = awake->canStartSession();
    const auto start = [&](QString title, KeepAwakeLength length) {
        MenuRow row = item(std::move(title), {}, [controller, length] {
            if (controller)
                controller->startSession(length);
        });
        row.enabled = canStart;
        return row;
    };
    rows.push_back(start(QStringLiteral("15 Minutes"), KeepAwakeLength::duration(900)));
    rows.push_back(start(QStringLiteral("1 Hour"), KeepAwakeLength::duration(3600)));
    rows.push_back(start(QStringLiteral("2 Hours"), KeepAwakeLength::duration(7200)));
    rows.push_back(start(QStringLiteral("Until You End It"), KeepAwakeLength::indefinitely()));
    // The other lengths and the conditions are set up on the Keep Awake page, once it exists.
    if (hasDestinationPage(TalvornDestination::keepAwake)) {
        const auto prepare = [&](QString title, KeepAwakeSessionKind kind) {
            MenuRow row = item(std::move(title), {}, [self = QPointer(this), controller, kind] {
                if (!self || !controller)
                    return;
                controller->setRequestedSessionKind(kind);
                self->m_model.router().showDestination(TalvornDestination::keepAwake, TalvornModule::awake);
                self->m_bridge.showMainWindow();
            });
            row.enabled = canStart;
            return row;
        };
        rows.push_back(prepare(QStringLiteral("Other Time…"), KeepAwakeSessionKind::duration));
        rows.push_back(separator);
        rows.push_back(prepare(QStringLiteral("While an App Is Running…"), KeepAwakeSessionKind::application));
        rows.push_back(prepare(QStringLiteral("While a File Is Changing…"), KeepAwakeSessionKind::file));
        rows.push_back(prepare(QStringLiteral("While a Process Is Running…"), KeepAwakeSessionKind::process));
    }
    if (awake->isEnabled() && !canStart)
        rows.push_back(note(QStringLiteral("Session limit reached. End a session to add another.")));
    if (KeepAwakeTriggerController* triggers = m_model.keepAwakeTriggers();
        triggers && !triggers->configuration().rules.isEmpty() && !triggers->hasLoadFailure()) {
        rows.push_back(separator);
        const bool paused = triggers->configuration().isPaused;
        rows.push_back(item(paused ? QStringLiteral("Resume Rules") : QStringLiteral("Pause Rules"),
                            paused ? QStringLiteral("play") : QStringLiteral("pause"),
                            [rules = QPointer<KeepAwakeTriggerController>(triggers)] {
                                // Read again: the rules may have been paused elsewhere meanwhile.
                                if (rules)
                                    rules->setPaused(!rules->configuration().isPaused);
                            }));
    }
    return rows;
}

std::vector<StatusItemController::MenuRow> StatusItemController::menuRows() {
    const MenuRow separator;
    std::vector<MenuRow> rows;
    if (std::vector<MenuRow> awake = keepAwakeItems(); !awake.empty()) {
        MenuRow parent = item(QStringLiteral("Keep Awake"), QStringLiteral("moon"), {});
        parent.submenu = std::move(awake);
        rows.push_back(std::move(parent));
    }
    {
        // The microphone row is always there; it is greyed out while nothing can flip the mute (Sound
        // is off, no sound server answers, or the input has no mute).
        const std::optional<ModuleState> audio = m_model.moduleState(TalvornModule::audioDevices);
        MicrophoneMuteController* microphone =
            m_model.audioDevices() && audio && audio->isEnabled ? m_model.audioDevices()->microphone() : nullptr;
        const bool muted = microphone && microphone->state() && microphone->state()->muted.value_or(false);
        MenuRow row = item(muted ? QStringLiteral("Unmute Microphone") : QStringLiteral("Mute Microphone"),
                           muted ? QStringLiteral("mic") : QStringLiteral("mic.slash"),
                           [held = QPointer<MicrophoneMuteController>(microphone)] {
                               if (held && held->canToggleMute())
                                   held->toggleMute();
                           });
        row.enabled = microphone && microphone->canToggleMute();
        rows.push_back(std::move(row));
    }
    if (CaptureCoordinator* capture = m_model.capture()) {
        const QPointer<CaptureCoordinator> held(capture);
        const auto start = [held](CaptureTarget target) {
            return [held, target] {
                if (held)
                    held->beginCapture(CaptureMode::screenshot, target);
            };
        };
        MenuRow parent = item(QStringLiteral("Capture"), QStringLiteral("camera.viewfinder"), {});
        parent.submenu = {
            item(QStringLiteral("Open the Capture Bar"), {},
                 [held] {
                     if (held)
                         held->showCaptureBar();
                 }),
            separator,
            item(QStringLiteral("Screenshot of an Area"), {}, start(CaptureTarget::area)),
            item(QStringLiteral("Screenshot of a Window"), {}, start(CaptureTarget::window)),
            item(QStringLiteral("Screenshot of the Screen"), {}, start(CaptureTarget::screen)),
            item(QStringLiteral("Scrolling Screenshot"), {},
                 [held] {
                     if (held)
                         held->beginScrollingCapture();
                 }),
        };
        rows.push_back(std::move(parent));
    }
    // One switch per value kind this build can feed; a kind that cannot show now says why.
    MenuRow values = item(QStringLiteral("Values in the Tray"), QStringLiteral("gauge.with.needle"), {});
    for (const MenuBarValueKind kind : offeredMenuBarValueKinds()) {
        if (!ValueItemsSurface::isWired(kind))
            continue;
        const bool on = ValueItemsSurface::isShown(m_model, kind);
        const std::optional<QString> reason = ValueItemsSurface::unavailableReason(m_model, kind);
        MenuRow row = item(reason ? QStringLiteral("%1 (%2)").arg(title(kind), *reason) : title(kind), {},
                           [model = &m_model, kind, on] { ValueItemsSurface::setShown(*model, kind, !on); });
        row.checked = on;
        values.submenu.push_back(std::move(row));
    }
    rows.push_back(std::move(values));
    std::vector<MenuRow> rest = {
        separator,
        // The palette's panel opens on the request and takes the flag back.
        item(QStringLiteral("Quick Actions…"), QStringLiteral("magnifyingglass"),
             [model = QPointer<AppModel>(&m_model)] {
                 if (model)
                     model->setCommandPalettePresented(true);
             }),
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
    // Changes the disk refused are said here too, in the list's words, with the retry Home offers.
    if (const QList<UnsavedWork::Waiting> waiting = m_model.unsavedWork().waiting(); !waiting.isEmpty())
        rest.insert(rest.begin() + 1,
                    item(UnsavedWork::shortLine(waiting) + QStringLiteral(" · Try Again"),
                         QStringLiteral("exclamationmark.triangle"),
                         [model = QPointer<AppModel>(&m_model)] {
                             if (model)
                                 model->unsavedWork().retryAll();
                         }));
    std::move(rest.begin(), rest.end(), std::back_inserter(rows));
    return rows;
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
