#include "TALVORN/shell/delegate/StatusItemController.h"
#include "TALVORN/shell/delegate/ValueItemsSurface.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "platform/testing/FakeAppearance.h"
#include "platform/testing/FakeStatusItems.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace talvorn {
namespace {

using platform::StatusItemClick;
using testing::SceneTestModel;
using Kind = TalvornGlyphState::Kind;

ModuleState moduleState(TalvornModule module, bool enabled, ModuleRuntimeState runtime) {
    ModuleState state;
    state.module = module;
    state.isEnabled = enabled;
    state.runtime = runtime;
    return state;
}

TEST(StatusItemControllerTest, GlyphFollowsTheFirstMatchingRule) {
    const ModuleState failedOn = moduleState(TalvornModule::clipboard, true, ModuleRuntimeState::failed);
    const ModuleState failedOff = moduleState(TalvornModule::clipboard, false, ModuleRuntimeState::failed);
    struct Case {
        const char* name;
        StatusGlyphInputs inputs;
        TalvornGlyphState expected;
    };
    const Case cases[] = {
        {"recording beats everything", {true, true, std::pair{2, 5}, true, {failedOn}}, TalvornGlyphState::recording()},
        {"a muted microphone beats a sequence", {false, true, std::pair{2, 5}, true, {}},
         TalvornGlyphState::microphoneMuted()},
        {"a sequence beats keep-awake", {false, false, std::pair{2, 5}, true, {failedOn}},
         TalvornGlyphState::sequence(QStringLiteral("2/5"))},
        {"no mute value does not count", {false, std::nullopt, std::nullopt, false, {}}, TalvornGlyphState::idle()},
        {"keep-awake beats a failed module", {false, false, std::nullopt, true, {failedOn}},
         TalvornGlyphState::awake()},
        {"a failed module that is on", {false, false, std::nullopt, false, {failedOff, failedOn}},
         TalvornGlyphState::attention()},
        {"a failed module that is off", {false, false, std::nullopt, false, {failedOff}}, TalvornGlyphState::idle()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusItemController::glyphState(c.inputs), c.expected) << c.name;
}

struct StatusItemFixture {
    SceneTestModel app;
    SceneBridge bridge;
    platform::FakeStatusItems items;
    platform::FakeAppearance appearance;
    StatusItemController controller{*app.model, bridge, &items, &appearance};

    platform::FakeStatusItem& item() { return *items.items().constFirst(); }

    // Counts what the scene bridge was asked to do; the settings action is installed only when asked.
    void recordBridge(bool withSettings) {
        bridge.setOpenWindowAction([this](const QString& identifier) { opened.append(identifier); });
        if (withSettings)
            bridge.setOpenSettingsAction([this] { ++settings; });
        bridge.setQuitAction([this] { ++quits; });
    }
    QStringList opened;
    int settings = 0;
    int quits = 0;
};

TEST(StatusItemControllerTest, DrawsTheGlyphOnlyWhenStateOrAppearanceChange) {
    StatusItemFixture f;
    ASSERT_EQ(f.items.items().size(), 1);
    EXPECT_EQ(f.item().identifier(), QStringLiteral("talvorn"));
    EXPECT_EQ(f.item().imagesSet(), 1);
    EXPECT_EQ(f.item().label(), QStringLiteral("TALVORN"));
    EXPECT_EQ(f.item().toolTip(), QStringLiteral("TALVORN"));
    EXPECT_FALSE(f.item().image().isNull());
    ASSERT_TRUE(f.controller.shown());
    EXPECT_EQ(f.controller.shown()->first, TalvornGlyphState::idle());
    // Beside the image, a drawing the tray may tint in its own colours, under a name of its own.
    EXPECT_EQ(f.item().iconName(), QStringLiteral("app.talvorn.TALVORN-symbolic"));
    EXPECT_TRUE(QSvgRenderer(f.item().iconSvg()).isValid());

    // A burst of notifications that changes nothing the glyph shows draws nothing.
    f.app.model->setModuleEnabled(TalvornModule::clipboard, false);
    f.app.model->setModuleEnabled(TalvornModule::clipboard, true);
    QTest::qWait(120);
    EXPECT_EQ(f.item().imagesSet(), 1);
    ASSERT_TRUE(f.app.clipboardSettled());
    QTest::qWait(120);

    // A switched-on module that failed: one redraw after the burst settles.
    f.app.model->setModuleRuntime(ModuleRuntimeState::failed, TalvornModule::clipboard);
    EXPECT_EQ(f.item().imagesSet(), 1) << "the refresh waits for the burst to settle";
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.item().imagesSet() == 2; }, 3000)) << "2";
    EXPECT_EQ(f.item().label(), QStringLiteral("TALVORN, needs attention"));
    EXPECT_EQ(f.item().iconName(), QStringLiteral("app.talvorn.TALVORN-attention-symbolic"));
    EXPECT_TRUE(QSvgRenderer(f.item().iconSvg()).isValid());

    // The desktop turning dark redraws the same state in light ink.
    f.appearance.setColorScheme(platform::ColorScheme::dark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.item().imagesSet() == 3; }, 3000)) << "3";
    EXPECT_TRUE(f.controller.shown()->second);
}

TEST(StatusItemControllerTest, ClicksOpenThePanelOrTheMenu) {
    StatusItemFixture f;
    const StatusItemClick left{StatusItemClick::Button::left, QPoint(400, 10)};
    const StatusItemClick right{StatusItemClick::Button::right, QPoint(400, 10)};

    // A plain click reported by the tray opens the panel under it; the next closes it; Shift makes no
    // difference.
    f.item().click(left);
    ASSERT_TRUE(f.controller.panel());
    f.controller.pressed(left, Qt::ShiftModifier);
    EXPECT_FALSE(f.controller.panel());
    f.controller.pressed(left, Qt::ShiftModifier);
    ASSERT_TRUE(f.controller.panel());
    EXPECT_TRUE(f.controller.panel()->isVisible());
    EXPECT_TRUE(f.controller.isHighlighted());
    EXPECT_EQ(f.controller.panel()->anchorMidX(), 400.5);
    testing::writeShot(*f.controller.panel(), QStringLiteral("status-item-panel"));

    // A right click closes the panel, then opens the menu.
    QPointer<FloatingPanel> first = f.controller.panel();
    f.controller.pressed(right, Qt::NoModifier);
    EXPECT_FALSE(f.controller.panel());
    EXPECT_FALSE(f.controller.isHighlighted());
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_TRUE(f.controller.menu().isVisible());
    f.controller.menu().close();

    // Ctrl and Alt turn a left click into the menu too.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        f.controller.pressed(left, modifier);
        EXPECT_FALSE(f.controller.panel());
        EXPECT_TRUE(f.controller.menu().isVisible());
        f.controller.menu().close();
    }

    // A second left click closes the panel; the next one opens a new panel.
    f.controller.pressed(left, Qt::NoModifier);
    ASSERT_TRUE(f.controller.panel());
    f.controller.pressed(left, Qt::NoModifier);
    EXPECT_FALSE(f.controller.panel());
    f.controller.pressed(left, Qt::NoModifier);
    ASSERT_TRUE(f.controller.panel());

    // The panel closing by itself (Escape, another window active) lets go of it; the click that made it
    // close does not reopen it, a later one does.
    f.controller.panel()->close();
    EXPECT_FALSE(f.controller.panel());
    EXPECT_FALSE(f.controller.isHighlighted());
    f.controller.pressed(left, Qt::NoModifier);
    EXPECT_FALSE(f.controller.panel());
    QTest::qWait(320);
    f.controller.pressed(left, Qt::NoModifier);
    EXPECT_TRUE(f.controller.panel());
}

TEST(StatusItemControllerTest, PanelFooterActions) {
    StatusItemFixture f;
    f.recordBridge(true);
    const auto view = [&f] { return qobject_cast<MenuBarPanelView*>(f.controller.panel()->content()); };

    f.controller.openPanel();
    ASSERT_TRUE(view());
    f.app.model->router().showDestination(TalvornDestination::battery);
    view()->openHome();
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::home);
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("main")});
    EXPECT_FALSE(f.controller.panel());

    f.controller.openPanel();
    view()->openSettings();
    EXPECT_EQ(f.settings, 1);
    EXPECT_FALSE(f.controller.panel());

    // Quitting leaves the panel to go with the application.
    f.controller.openPanel();
    view()->quit();
    EXPECT_EQ(f.quits, 1);
    EXPECT_TRUE(f.controller.panel());
}

// Opened from the keyboard or the tray, the panel gives the keys to its first control, which a reader
// names, not to the unnamed area that scrolls its tiles.
TEST(StatusItemControllerTest, ThePanelGivesTheKeysToItsFirstControl) {
    StatusItemFixture f;
    f.controller.openPanel();
    QWidget* panel = f.controller.panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QWidget* focused = panel->focusWidget();
    ASSERT_NE(focused, nullptr) << "the panel gave the keys to nothing";
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(focused);
    ASSERT_NE(told, nullptr);
    EXPECT_FALSE(told->text(QAccessible::Name).trimmed().isEmpty()) << focused->metaObject()->className();
    EXPECT_NE(told->role(), QAccessible::Client) << focused->metaObject()->className();
    f.controller.closePanel();
}

TEST(StatusItemControllerTest, TheMenuSwitchesEachOfferedValueItem) {
    StatusItemFixture f;
    f.controller.popUpMenu(QPoint(400, 10));
    QAction* values = nullptr;
    for (QAction* action : f.controller.menu().actions()) {
        if (action->text() == QStringLiteral("Values in the Tray"))
            values = action;
    }
    ASSERT_NE(values, nullptr);
    ASSERT_NE(values->menu(), nullptr);
    const QList<QAction*> rows = values->menu()->actions();
    ASSERT_EQ(rows.size(), std::count_if(offeredMenuBarValueKinds().cbegin(), offeredMenuBarValueKinds().cend(),
                                         ValueItemsSurface::isWired));
    EXPECT_TRUE(rows.first()->text().startsWith(title(MenuBarValueKind::cpu)));
    EXPECT_TRUE(rows.first()->isCheckable());
    EXPECT_FALSE(rows.first()->isChecked());
    if (!f.app.model->statistics())
        return;
    rows.first()->trigger();
    EXPECT_TRUE(ValueItemsSurface::isShown(*f.app.model, MenuBarValueKind::cpu));
    EXPECT_TRUE(f.app.model->statistics()->preferences().showCPUInMenuBar);
    f.controller.popUpMenu(QPoint(400, 10));
    for (QAction* action : f.controller.menu().actions()) {
        if (action->text() == QStringLiteral("Values in the Tray")) {
            EXPECT_TRUE(action->menu()->actions().first()->isChecked());
        }
    }
}

TEST(StatusItemControllerTest, MenuIsRebuiltAtEachOpening) {
    StatusItemFixture f;
    f.recordBridge(false);

    f.controller.popUpMenu(QPoint(400, 10));
    QMenu& menu = f.controller.menu();
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Mute Microphone"), QStringLiteral("Capture"),
                                   QStringLiteral("Values in the Tray"), QStringLiteral("-"), QStringLiteral("Quick Actions…"),
                                   QStringLiteral("Open TALVORN"), QStringLiteral("Settings…"), QStringLiteral("-"),
                                   QStringLiteral("Quit TALVORN")}));
    EXPECT_FALSE(menu.actions().at(0)->isEnabled()) << "no sound server here: nothing can flip the mute";
    QStringList captureTitles;
    for (QAction* action : menu.actions().at(1)->menu()->actions())
        captureTitles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captureTitles, (QStringList{QStringLiteral("Open the Capture Bar"), QStringLiteral("-"),
                                          QStringLiteral("Screenshot of an Area"), QStringLiteral("Screenshot of a Window"),
                                          QStringLiteral("Screenshot of the Screen"),
                                          QStringLiteral("Scrolling Screenshot")}));
    // The entries reach the one coordinator: here, one that cannot read the screen says why.
    ASSERT_TRUE(f.app.model->capture());
    menu.actions().at(1)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(f.app.model->capture()->message(), CaptureCoordinator::permissionMessage);
    EXPECT_FALSE(f.app.model->capture()->busy());
    for (QAction* action : menu.actions().mid(1))
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_EQ(menu.actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    testing::writeShot(menu, QStringLiteral("status-item-menu"));

    menu.actions().at(5)->trigger();
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("main")});
    // Without a settings window to open, "Settings…" does nothing more; with one, it opens it. The
    // menu picks the action up when it next opens.
    menu.actions().at(6)->trigger();
    f.bridge.setOpenSettingsAction([&f] { ++f.settings; });
    menu.actions().at(6)->trigger();
    EXPECT_EQ(f.settings, 1);

    // Ctrl+Q while the menu is open chooses "Quit TALVORN".
    f.controller.popUpMenu(QPoint(400, 10));
    ASSERT_TRUE(menu.isVisible());
    QTest::keyClick(&menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.quits, 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST(StatusItemControllerTest, TheWindowIsTheWayOutOnlyWithoutATray) {
    {
        StatusItemFixture f;
        EXPECT_TRUE(f.controller.isShown());
        f.item().setShown(false);
        EXPECT_FALSE(f.controller.isShown());
        f.item().setShown(true);
        EXPECT_TRUE(f.controller.isShown());
    }
    SceneTestModel app;
    SceneBridge bridge;
    StatusItemController trayless(*app.model, bridge, nullptr, nullptr);
    EXPECT_FALSE(trayless.isShown());
    EXPECT_FALSE(trayless.shown());
    // The panel still opens, from the main window.
    trayless.openPanel();
    EXPECT_TRUE(trayless.panel() && trayless.panel()->isVisible());
}

TEST(StatusItemControllerTest, TheTrayGoingAwayWithNoWindowShownShowsTheMainWindow) {
    StatusItemFixture f;
    f.recordBridge(false);
    f.item().setShown(true);
    // A window on screen is enough to find TALVORN by: it stays as it is.
    QWidget window;
    window.show();
    f.item().setShown(false);
    EXPECT_TRUE(f.opened.isEmpty());
    f.item().setShown(true);
    // With nothing on screen the item was the only way back: the main window comes instead.
    window.hide();
    f.item().setShown(false);
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("main")});
    // The tray coming back asks for nothing.
    f.item().setShown(true);
    EXPECT_EQ(f.opened.size(), 1);
}

TEST(StatusItemControllerTest, KeepAwakeSessionsShowInTheGlyphAndTheMenu) {
    testing::PowerFakes power;
    SceneTestModel app({}, {}, [&power](platform::Platform& platform) {
        // The rules controller samples the system: without readings there are no rules.
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
    });
    SceneBridge bridge;
    platform::FakeStatusItems items;
    StatusItemController controller(*app.model, bridge, &items, nullptr);
    app.model->switchOnModules();
    KeepAwakeController* awake = app.model->keepAwakeController();
    ASSERT_TRUE(awake);
    ASSERT_TRUE(awake->isEnabled()) << "keep-awake starts with the application";

    const auto titles = [&controller] {
        QStringList result;
        for (const StatusItemController::MenuRow& row : controller.keepAwakeItems())
            result.append(row.isSeparator() ? QStringLiteral("-") : row.title);
        return result;
    };
    // Without a session the submenu starts with the lengths, then what the Keep Awake page sets up.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("15 Minutes"), QStringLiteral("1 Hour"), QStringLiteral("2 Hours"),
                                     QStringLiteral("Until You End It"), QStringLiteral("Other Time…"),
                                     QStringLiteral("-"), QStringLiteral("While an App Is Running…"),
                                     QStringLiteral("While a File Is Changing…"),
                                     QStringLiteral("While a Process Is Running…")}));
    EXPECT_EQ(controller.menuRows().front().title, QStringLiteral("Keep Awake"));

    // Choosing "2 Hours" holds the machine awake; the glyph says so after the burst settles.
    controller.keepAwakeItems().at(2).choose();
    ASSERT_EQ(awake->sessions().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.shown()->first == TalvornGlyphState::awake(); }, 3000));
    EXPECT_EQ(items.items().constFirst()->label(), QStringLiteral("TALVORN, keeping this computer awake"));

    const QStringList withSession = titles();
    ASSERT_GE(withSession.size(), 4);
    EXPECT_EQ(withSession[0], QStringLiteral("On · 2h 00m left")) << "the time left, rounded up";
    EXPECT_EQ(withSession.mid(1, 3),
              (QStringList{QStringLiteral("Add 15 Minutes"), QStringLiteral("End All Sessions"), QStringLiteral("-")}));
    EXPECT_FALSE(controller.keepAwakeItems().front().enabled) << "the status line is not a choice";

    // "Add 15 Minutes" extends the session; "End All Sessions" ends it.
    const QDateTime end = *awake->sessions().constFirst().endsAt;
    controller.keepAwakeItems().at(1).choose();
    EXPECT_EQ(awake->sessions().constFirst().endsAt->secsTo(end), -900);
    controller.keepAwakeItems().at(2).choose();
    EXPECT_TRUE(awake->sessions().isEmpty());

    // A session without an end offers no extra time.
    controller.keepAwakeItems().at(3).choose();
    const QStringList indefinite = titles();
    EXPECT_EQ(indefinite.mid(0, 2), (QStringList{QStringLiteral("On · until you end it"), QStringLiteral("End All Sessions")}));
    awake->endAllSessions();

    // With rules saved, the submenu ends with pausing or resuming them.
    KeepAwakeTriggerController* rules = app.model->keepAwakeTriggers();
    ASSERT_TRUE(rules);
    EXPECT_NE(titles().constLast(), QStringLiteral("Pause Rules")) << "no rules, no item";
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Docked");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    rule.maximumMinutes = 120;
    ASSERT_TRUE(rules->saveRule(rule));
    ASSERT_EQ(titles().mid(titles().size() - 2), (QStringList{QStringLiteral("-"), QStringLiteral("Pause Rules")}));
    controller.keepAwakeItems().back().choose();
    EXPECT_TRUE(rules->configuration().isPaused);
    EXPECT_EQ(titles().constLast(), QStringLiteral("Resume Rules"));
    EXPECT_EQ(controller.keepAwakeItems().back().symbol, QStringLiteral("play"));
    controller.keepAwakeItems().back().choose();
    EXPECT_FALSE(rules->configuration().isPaused);
}

// The two rows a right click on the tray item opens beside the tools: the microphone's, which names
// what choosing it does, and the palette's, which opens it from anywhere.
TEST(StatusItemControllerTest, ARightClickOffersTheMicrophoneAndQuickActions) {
    StatusItemFixture f;
    f.recordBridge(false);
    int palettes = 0;
    QObject::connect(f.app.model.get(), &AppModel::commandPalettePresentedChanged, f.app.model.get(), [&] {
        if (f.app.model->isCommandPalettePresented())
            ++palettes;
    });
    f.controller.pressed(StatusItemClick{StatusItemClick::Button::right, QPoint(400, 10)}, Qt::NoModifier);
    QMenu& menu = f.controller.menu();
    const auto row = [&menu](const QString& title) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    };
    QAction* microphone = row(QStringLiteral("Mute Microphone"));
    ASSERT_NE(microphone, nullptr);
    EXPECT_FALSE(microphone->isEnabled());
    microphone->trigger();
    QAction* quick = row(QStringLiteral("Quick Actions…"));
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isEnabled());
    quick->trigger();
    EXPECT_EQ(palettes, 1);
    menu.close();
}

} // namespace
} // namespace talvorn
