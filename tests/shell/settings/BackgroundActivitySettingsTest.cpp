/*
 * Checks the background activity tab against a live model, in both directions: a click on a row's
 * control has to change the model's state, and a change made through the model has to show in the
 * row. Tests that click show the tab and process events first. Where a row depends on a platform
 * service, a fake is put into the platform by the callback given to the model's constructor, so it
 * is there before the tab is built. The last test also checks the choice of a hint as a plain
 * function, without a tab.
 */
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"

#include "TALVORN/automation/agents/AgentActivityController.h"

#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "tests/shell/settings/SettingsTestModel.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "platform/testing/FakeAudioSystem.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

TEST(BackgroundActivitySettingsTest, monitoringListsTheFourModuleSwitchesWithTheirHints) {
    SettingsTestModel app;
    BackgroundActivitySettings tab(*app.model);
    EXPECT_EQ(tab.introText()->text(),
              QStringLiteral(
                  "Everything that works without being asked, and how. Switch off what you don't need."));
    // The order matters beyond this test: others reach the rows by index, 0 for battery, 2 for
    // window controls and 3 for the switcher.
    const QStringList expected = {QStringLiteral("Battery monitoring"), QStringLiteral("System sampling"),
                                  QStringLiteral("Window controls"), QStringLiteral("Window Switcher")};
    // An assertion rather than an expectation, since the lines below index the rows up to 3 and
    // would read past the end of a shorter list.
    ASSERT_EQ(tab.moduleRows().size(), std::size_t(4));
    for (std::size_t index = 0; index < tab.moduleRows().size(); ++index)
        EXPECT_EQ(tab.moduleRows()[index]->titleText()->text(), expected.at(qsizetype(index)));
    EXPECT_EQ(tab.moduleRows()[2]->hintText()->text(),
              QStringLiteral("Listens for window shortcuts and edge snapping. · Needs an X11 session"));
    EXPECT_EQ(tab.moduleRows()[3]->hintText()->text(),
              QStringLiteral("Listens for the switcher shortcut. · Needs an X11 session"));
}

TEST(BackgroundActivitySettingsTest, aSwitchTurnsItsWholeModuleOnAndOffAndFollowsChangesMadeElsewhere) {
    SettingsTestModel app;
    BackgroundActivitySettings tab(*app.model);
    tab.resize(800, 600);
    tab.show();
    QCoreApplication::processEvents();
    V3OptionRow* battery = tab.moduleRows()[0];
    ASSERT_FALSE(battery->isChecked());

    QTest::mouseClick(battery->control(), Qt::LeftButton);
    EXPECT_TRUE(app.model->moduleState(TalvornModule::battery)->isEnabled);
    EXPECT_TRUE(battery->isChecked());
    shootLightAndDark(tab, QStringLiteral("settings-background"));

    // No events are processed between the change and the check, so the row has to follow within
    // the call itself; an update queued for a later event loop turn would fail here.
    app.model->setModuleEnabled(TalvornModule::battery, false);
    EXPECT_FALSE(battery->isChecked());
    app.model->setModuleEnabled(TalvornModule::switcher, true);
    EXPECT_TRUE(tab.moduleRows()[3]->isChecked());
    // The neighbouring window row stays off: a change to one module must not show in another's
    // row.
    EXPECT_FALSE(tab.moduleRows()[2]->isChecked());
}

TEST(BackgroundActivitySettingsTest, showWhatsPlayingSwitchesNowPlayingAndWaitsForAudioDevices) {
    SettingsTestModel app;
    ASSERT_NE(app.model->media(), nullptr);
    // Switched on before the click below, because the row is disabled while this module is off, as
    // the end of the test shows, and a disabled control ignores the mouse.
    app.model->setModuleEnabled(TalvornModule::audioDevices, true);
    BackgroundActivitySettings tab(*app.model);
    tab.resize(800, 700);
    tab.show();
    QCoreApplication::processEvents();
    V3OptionRow* row = tab.nowPlayingRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleText()->text(), QStringLiteral("Show what's playing"));
    EXPECT_EQ(row->hintText()->text(), QStringLiteral("Reads Now Playing only while it's on screen"));
    ASSERT_FALSE(row->isChecked());
    QTest::mouseClick(row->control(), Qt::LeftButton);
    EXPECT_TRUE(app.model->media()->preferences().showsNowPlaying);
    // Goes through the controller instead of the row, to see that the switch follows a preference
    // it did not change itself.
    app.model->media()->setShowsNowPlaying(false);
    EXPECT_FALSE(row->isChecked());
    app.model->setModuleEnabled(TalvornModule::audioDevices, false);
    EXPECT_FALSE(row->isEnabled()) << "nothing reads what plays while Audio Devices is off";
}

TEST(BackgroundActivitySettingsTest, recordingShowsClipboardHistoryAndTheKeepAwakeRulesOnceARuleExists) {
    // Declared before the model, so it is destroyed after it. The callback captures it by
    // reference.
    PowerFakes power;
    SceneTestModel app({}, {}, [&power](platform::Platform& platform) {
        // The rules controller samples the system: without readings there are no rules.
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        // Moves the fakes out of the fixture, so the readings have to be set before this line and
        // the callback can do its work only once.
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
    });
    app.model->switchOnModules();
    BackgroundActivitySettings tab(*app.model);
    tab.resize(800, 700);
    tab.show();
    QCoreApplication::processEvents();

    V3OptionRow* clipboard = tab.clipboardHistoryRow();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->titleText()->text(), QStringLiteral("Clipboard history"));
    // Compared with the controller's own state instead of a fixed value, so the test holds whether
    // or not the history is already recording or ready.
    EXPECT_EQ(clipboard->isChecked(), app.model->clipboard()->isMonitoring());
    EXPECT_EQ(clipboard->isEnabled(), app.model->clipboard()->isReady());

    V3OptionRow* rules = tab.keepAwakeRulesRow();
    ASSERT_NE(rules, nullptr);
    EXPECT_FALSE(rules->isVisible()) << "no rule yet";
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Docked");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    rule.maximumMinutes = 120;
    ASSERT_TRUE(app.model->keepAwakeTriggers()->saveRule(rule));
    // isVisible is true only when every ancestor is shown too, so this depends on the tab having
    // been shown above. The row has to appear as soon as the rule is saved, with no event loop
    // turn in between.
    EXPECT_TRUE(rules->isVisible());
    EXPECT_TRUE(rules->isChecked());
    QTest::mouseClick(rules->control(), Qt::LeftButton);
    // The switch is the inverse of isPaused: turning it off pauses the rules, and the unchecked
    // row reads that state back.
    EXPECT_TRUE(app.model->keepAwakeTriggers()->configuration().isPaused);
    EXPECT_FALSE(rules->isChecked());
    shootLightAndDark(tab, QStringLiteral("settings-background-recording"));
}

TEST(BackgroundActivitySettingsTest, theNotchRowSwitchesTheIslandOnAlsoForDisplaysWithoutANotch) {
    SettingsTestModel app;
    BackgroundActivitySettings tab(*app.model);
    tab.resize(800, 600);
    tab.show();
    QCoreApplication::processEvents();
    V3OptionRow* notch = tab.notchRow();
    ASSERT_TRUE(notch);
    EXPECT_EQ(notch->titleText()->text(), QStringLiteral("Island"));
    EXPECT_EQ(notch->hintText()->text(), QStringLiteral("Music, quick controls and the Shelf at the top of the screen"));
    ASSERT_FALSE(notch->isChecked());

    QTest::mouseClick(notch->control(), Qt::LeftButton);
    const InterfacePreferences& stored = app.model->interfaceSettings().preferences();
    EXPECT_TRUE(stored.notchEnabled);
    EXPECT_TRUE(stored.notchOnDisplaysWithoutNotch) << "no display here has a notch";
    EXPECT_TRUE(notch->isChecked());

    // The setter returns a result that holds a value only on success. Asserting it keeps a refused
    // change from looking like a row that does not follow.
    ASSERT_TRUE(app.model->interfaceSettings().setNotchEnabled(false).has_value());
    EXPECT_FALSE(notch->isChecked()) << "follows a change made elsewhere";
}

// Collects the titles of the option rows at any depth below the group. findChildren goes by the
// object tree, so the order is that of the children and not of their positions on screen, and
// hidden rows are included. That is why the Keep Awake rules row counts in the group test although
// it stays hidden until a rule exists.
QStringList rowTitles(const QWidget& group) {
    QStringList titles;
    for (const V3OptionRow* row : group.findChildren<V3OptionRow*>())
        titles.append(row->titleText()->text());
    return titles;
}

// Every row the tab's groups hold, read against the list of them; the folder rule's row follows
// what the rules controller watches.
TEST(BackgroundActivitySettingsTest, eachGroupHoldsEveryRowOfItsWorkInOrder) {
    SceneTestModel app(std::nullopt, {}, [](platform::Platform& platform) {
        addStatisticsPower(platform);
        platform.audio = std::make_shared<platform::FakeAudioSystem>();
    });
    BackgroundActivitySettings tab(*app.model);
    // The folder, agents and automatic switching rows are expected unconditionally below, so the
    // controllers behind them have to exist first.
    ASSERT_NE(app.model->fileRules(), nullptr);
    ASSERT_NE(app.model->agentActivity(), nullptr);
    ASSERT_NE(app.model->audioDevices(), nullptr);
    // Starts from the full list and takes out the rows whose controller the model did not make.
    // Without sleep diagnostics, for example, four titles remain and the agents row is the last.
    // The comparison then checks both content and order, so a row added to the tab has to be added
    // here too.
    QStringList recording{QStringLiteral("Clipboard history"), QStringLiteral("Keep Awake rules"), QStringLiteral("Folder rules"),
                          QStringLiteral("Follow Claude Code and Codex"), QStringLiteral("Sleep history")};
    if (!app.model->clipboard())
        recording.removeAll(QStringLiteral("Clipboard history"));
    if (!app.model->keepAwakeTriggers())
        recording.removeAll(QStringLiteral("Keep Awake rules"));
    if (!app.model->sleepDiagnostics())
        recording.removeAll(QStringLiteral("Sleep history"));
    EXPECT_EQ(rowTitles(*tab.recordingGroup()), recording);
    QStringList surfaces{QStringLiteral("Switch to my speakers automatically"), QStringLiteral("Switch to my microphone automatically"),
                         QStringLiteral("Show what's playing"), QStringLiteral("Island")};
    if (!app.model->media())
        surfaces.removeAll(QStringLiteral("Show what's playing"));
    EXPECT_EQ(rowTitles(*tab.surfacesGroup()), surfaces);

    V3OptionRow* folders = tab.folderRulesRow();
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->hintText()->text(), QStringLiteral("Not watching a folder"));
    // This row carries a button instead of a switch. The cast gives null for a control that is no
    // button, which the next line catches before the text is read.
    auto* open = qobject_cast<QAbstractButton*>(folders->control());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open Rules"));
    open->click();
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::rules);

    // With Sound off the controller refuses automatic switching, and the switch shows it.
    app.model->setModuleEnabled(TalvornModule::audioDevices, false);
    V3OptionRow* speakers = tab.automaticSwitchingRows().at(0);
    QTest::mouseClick(speakers->control(), Qt::LeftButton);
    EXPECT_FALSE(speakers->isChecked());
    // The switch and the stored preference are both read, so neither a switch left on over a
    // refused change nor a preference saved behind an unchecked switch would pass.
    EXPECT_FALSE(app.model->audioDevices()->preferences().automaticallyUseOutput);
}

// "Follow Claude Code and Codex" never springs back unexplained: its row says what stopped it.
TEST(BackgroundActivitySettingsTest, theAgentsRowSaysWhyItDoesNotFollow) {
    // One combination of the three values the hint is chosen from, with the text expected for it;
    // the name is printed when the case fails.
    struct Case {
        const char* name;
        std::optional<QString> issue;
        bool waiting;
        bool taskMonitorOn;
        QString said;
    };
    const QString noLogs = AgentActivityController::noLogsFound;
    // Spelled out once and used twice: for the table and for the row on the real tab, so the two
    // have to agree word for word.
    const QString off = QStringLiteral("Starts once the Task Monitor is on; it is off now.");
    // The cases fix the order of precedence. An issue comes first: the last case is waiting with
    // the Task Monitor off, yet shows the failed save. Without an issue, waiting while the monitor
    // is off gives the text that names the monitor. Otherwise the general description stands; the
    // second case shows that the monitor being off is not enough by itself when nothing waits for
    // it.
    for (const Case& testCase : {
             Case{"following", std::nullopt, false, true, BackgroundActivitySettings::followAgentsAbout},
             Case{"switched off", std::nullopt, false, false, BackgroundActivitySettings::followAgentsAbout},
             Case{"no logs yet", noLogs, false, true, noLogs},
             Case{"task monitor off", std::nullopt, true, false, off},
             Case{"a save that failed wins", AgentActivityController::savingFailed, true, false,
                  AgentActivityController::savingFailed},
         })
        EXPECT_EQ(BackgroundActivitySettings::followAgentsHint(testCase.issue, testCase.waiting, testCase.taskMonitorOn),
                  testCase.said)
            << testCase.name;

    // On the tab itself: turned on while the Task Monitor is off, the switch stays off and says why.
    // Power fakes give the model its clock, so it makes the task monitor the agents row follows.
    PowerFakes fakes;
    SceneTestModel app(std::nullopt, {}, [&fakes](platform::Platform& platform) {
        platform.power = std::make_unique<platform::Power>(std::move(fakes.power));
    });
    // Set before the tab is built, so that the click below meets a Task Monitor that is already
    // off.
    app.model->setModuleEnabled(TalvornModule::tasks, false);
    BackgroundActivitySettings tab(*app.model);
    V3OptionRow* agents = tab.followAgentsRow();
    ASSERT_NE(agents, nullptr);
    QTest::mouseClick(agents->control(), Qt::LeftButton);
    EXPECT_FALSE(agents->isChecked());
    // The same text as the table's "task monitor off" case, now reached by a real click. The
    // unchecked switch alone would not tell the user why the click had no effect.
    EXPECT_EQ(agents->hintText()->text(), off);
}

} // namespace
} // namespace talvorn::testing
