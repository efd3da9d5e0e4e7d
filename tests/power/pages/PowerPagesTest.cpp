/*
 * Drives the power pages, the session list, the controls card, the shortcut options and the lid
 * status through their widgets, and compares what they show with the controllers behind them. The
 * fixture builds the application model on fake power facilities, so a test can make the system
 * refuse a request. A typical test builds a widget on the model, clicks it or calls the
 * controller, lets the event loop run, then looks the widgets up again. The battery tests build a
 * second model around a scripted reading, and one system test reads the machine's real counters.
 * The text tests call PowerPageText directly, two of them under a default locale they set.
 */
#include "TALVORN/shell/tools/ToolDependencies.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/TalvornSurface.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Ring.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/power/charge/QuorvelServices.h"
#include "TALVORN/power/flow/PowerFlowView.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "TALVORN/power/pages/BatteryPageV2.h"
#include "TALVORN/power/editor/KeepAwakeSessionEditor.h"
#include "TALVORN/power/editor/KeepAwakeTargetOptions.h"
#include "TALVORN/power/pages/KeepAwakeControls.h"
#include "TALVORN/power/pages/KeepAwakeOptions.h"
#include "TALVORN/power/pages/KeepAwakePageV2.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/power/pages/KeepAwakeSessionRow.h"
#include "TALVORN/power/pages/KeepAwakeSessionsView.h"
#include "TALVORN/power/pages/LidAwakeStatus.h"
#include "TALVORN/power/pages/PowerPageText.h"
#include "TALVORN/power/pages/SystemPageV2.h"
#include "TALVORN/extras/processes/ProcessesWindow.h"
#include "TALVORN/statistics/archive/StatisticsArchiveView.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/BatteryDetails.h"
#include "TALVORN/statistics/valueitems/MetricFactLists.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"
#include "TALVORN/statistics/valueitems/TemperatureDetails.h"
#include "TALVORN/power/fans/FanControlPage.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/power/ruleviews/KeepAwakeRulesView.h"
#include "TALVORN/shortcuts/ShortcutCaptureView.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeepAwake.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakePowerSource.h"
#include "platform/testing/FakeProcessExits.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/testing/FakeSystemReadings.h"
#include "platform/testing/FakeUserProcesses.h"
#include "shared/BatteryReadCoordinator.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <atomic>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace talvorn {
namespace {

// Runs the event loop a fixed number of times, so queued signals, redraws and deferred deletions
// posted by a click or a controller call take effect before the next check. It waits for no
// condition: a result that comes from a battery read or a statistics refresh needs
// testing::waitUntil instead.
void settle() {
    // An event handled in one turn may post another, such as a change that schedules a redraw that
    // in turn deletes old widgets. Several turns let such a chain run out.
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
}

// Searches the whole tree under root and returns null when nothing matches. Names repeat between
// rows ("endSession", "displayToggle"), so a test that means one row has to search from that row
// and not from the view.
template <typename T> T* findNamed(QWidget& root, const QString& name) {
    return root.findChild<T*>(name);
}

// Kit widgets without a meta-object of their own are told apart by their C++ type.
template <typename T> QList<T*> widgetsOfType(QWidget& root) {
    // findChildren<T> matches by meta-object, and a T without its own would stand for its base
    // class and match unrelated widgets. Hence all widgets are listed and filtered with
    // dynamic_cast.
    QList<T*> found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<T*>(widget))
            found.append(typed);
    }
    // The order is the one findChildren walks the tree in. The system test compares by index and
    // so relies on two calls giving the same order while the widgets stay. The root itself is not
    // part of the result.
    return found;
}

// Returns the titles of all heroes below root, hidden ones included, so callers ask whether a
// title is contained and not whether it is the only one.
QStringList heroTitles(QWidget& root) {
    QStringList titles;
    // V2Hero has no meta-object of its own, so it is told apart from other surfaces by its C++ type.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (const auto* hero = dynamic_cast<V2Hero*>(widget))
            titles.append(hero->titleView()->text());
    }
    return titles;
}

// The scripted reading of a laptop running on its battery. Its figures are tied to expected texts
// in the battery tests: 11,500 mV times 1,000 mA is 11.5 W, and 72 is the "72 %" of the readings
// sheet. Changing a value here means changing those texts too.
BatterySnapshot laptopOnBattery() {
    BatterySnapshot snapshot;
    snapshot.percentage = 72;
    snapshot.isCharging = false;
    snapshot.isPresent = true;
    snapshot.isExternalPower = false;
    snapshot.minutesRemaining = 125;
    snapshot.voltageMillivolts = 11'500;
    // Negative while the battery discharges. The pages are expected to show the resulting power
    // without a sign, as 11.5 W.
    snapshot.currentMilliamps = -1'000;
    snapshot.cycles = 212;
    snapshot.temperatureCelsius = 31;
    snapshot.designCapacity = 5000;
    snapshot.fullChargeCapacity = 4600;
    // A fixed time keeps two reads identical. With the current time each read would differ, and
    // the check that an unchanged reading keeps its details would no longer test that.
    snapshot.capturedAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    return snapshot;
}

// The application model on fakes, with keep-awake's power facilities and a scripted battery.
struct PowerPages : ::testing::Test {
    // Both pointers are borrowed: the fakes belong to the model's platform. They have to be
    // declared before app, because the function passed to app's initializer assigns them; declared
    // after it, their own nullptr initializers would run later and wipe the assignment.
    platform::FakeContinuousClock* clock = nullptr;
    platform::FakeKeepAwake* keepAwakeFake = nullptr;
    // Replaces the platform's power facilities as one complete set of fakes. The function captures
    // this while the fixture is still being constructed, which works because it touches just the
    // two pointers that are already initialized.
    testing::SceneTestModel app{std::nullopt, {}, [this](platform::Platform& platform) {
                                    platform::Power power;
                                    auto fakeAwake = std::make_unique<platform::FakeKeepAwake>();
                                    // Taken before the move in the next step, since the unique_ptr
                                    // is null afterwards. The clock below is handled the same way.
                                    keepAwakeFake = fakeAwake.get();
                                    power.keepAwake = std::move(fakeAwake);
                                    power.events = std::make_unique<platform::FakePowerEvents>();
                                    power.source = std::make_unique<platform::FakePowerSource>();
                                    auto fakeClock = std::make_unique<platform::FakeContinuousClock>();
                                    clock = fakeClock.get();
                                    power.clock = std::move(fakeClock);
                                    power.processExits = std::make_unique<platform::FakeProcessExits>();
                                    power.processes = std::make_shared<platform::FakeUserProcesses>();
                                    power.readings = std::make_shared<platform::FakeSystemReadings>();
                                    platform.power = std::make_unique<platform::Power>(std::move(power));
                                }};
    // Pages are locals of the test bodies and get a reference to the model and this router through
    // powerPageDependencies, so they are destroyed before either of them.
    NavigationRouter router;

    // Switches Keep Awake on before each test of this fixture. awake() dereferences the model's
    // controller without a null check, so it depends on this having run.
    void SetUp() override {
        app.model->setModuleEnabled(TalvornModule::awake, true);
        settle();
    }
    KeepAwakeController& awake() { return *app.model->keepAwakeController(); }
    // Shows the page as a window, gives it the light appearance, lets it lay itself out and then
    // writes its image. The page stays visible at 980 by 900 afterwards, and later steps of the
    // calling test work with that size.
    void shoot(QWidget& page, const QString& name) {
        page.resize(980, 900);
        page.show();
        KitEnvironment::setAppearance(&page, testing::lightAppearance());
        settle();
        testing::writeShot(page, name);
    }
};

// Guards the registration of the three destinations: a page can work when built directly, as the
// tests below do, and still be unreachable if the table has no entry for it.
TEST_F(PowerPages, thePowerPagesAreInThePageTable) {
    for (const TalvornDestination destination : {TalvornDestination::keepAwake, TalvornDestination::battery,
                                                 TalvornDestination::system})
        EXPECT_TRUE(hasDestinationPage(destination));
}

// Follows one page through no session, one session, two sessions, a saved rule and back to none.
// The list of section ids is the measure: "running" stands between "stay" and "auto" while
// sessions exist and is gone otherwise.
TEST_F(PowerPages, keepAwakeFollowsItsSessions) {
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    shoot(page, QStringLiteral("keep-awake-idle"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Your computer sleeps as usual")));
    // Reads the sections anew on each call, so the same lambda serves before and after a change.
    const auto ids = [&page] {
        QStringList list;
        for (const V3SectionItem& item : page.sections())
            list.append(item.id);
        return list;
    };
    EXPECT_EQ(ids(), (QStringList{"stay", "auto", "rules", "history", "options"}));

    auto* halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    // The click asks the controller for a session, and the page redraws in answer to the
    // controller. Without the settle() that follows, the section ids could still be the idle ones.
    halfHour->click();
    settle();
    ASSERT_EQ(awake().sessions().size(), 1);
    EXPECT_EQ(ids(), (QStringList{"stay", "running", "auto", "rules", "history", "options"}));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Your computer stays awake")));
    shoot(page, QStringLiteral("keep-awake-running"));
    // The running section is the module's own card: the sessions, then an editor to start another.
    QPointer<KeepAwakeControls> card = page.controls();
    // The card is held in a QPointer, which turns null when the widget is destroyed. That allows
    // two checks further down: that redraws keep this very card, and that it is gone once no
    // session is left.
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->rowNames(), (QStringList{"sessions", "editor", "note"}));
    EXPECT_EQ(page.sessionsView(), card->sessionsView());
    EXPECT_TRUE(card->isVisibleTo(&page));
    // The draft is plain data written here directly, so the editor is rebuilt to bring its fields
    // in line. The start button is looked up after that, so that it belongs to the editor as it
    // now stands.
    card->draft().name = QStringLiteral("Upload");
    card->draft().minutesText = QStringLiteral("45");
    card->editor()->rebuild();
    auto* another = findNamed<QAbstractButton>(*card, QStringLiteral("startButton"));
    ASSERT_NE(another, nullptr);
    another->click();
    settle();
    ASSERT_EQ(awake().sessions().size(), 2) << "the card's editor starts a session of its own";
    EXPECT_EQ(page.controls(), card.data()) << "the page's redraws keep the card and its draft";

    // Saving a rule only adds it to the saved ones in this test: no session comes from it, as the
    // empty session list after the stop button shows.
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Presentations");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    ASSERT_TRUE(app.model->keepAwakeTriggers()->saveRule(rule));
    settle();
    shoot(page, QStringLiteral("keep-awake-rules"));
    // The rules sheet lists the saved rule.
    page.setSheet(KeepAwakePageV2::rulesSheet);
    // There is no settle() before this check: the sheet's content exists as soon as setSheet
    // returns.
    ASSERT_NE(page.findChild<KeepAwakeRulesView*>(), nullptr);
    page.setSheet(std::nullopt);

    // Two sessions are running at this point, the quick one and "Upload". One click on this button
    // has to end both.
    auto* stop = findNamed<QAbstractButton>(page, QStringLiteral("stopButton"));
    ASSERT_NE(stop, nullptr);
    stop->click();
    settle();
    EXPECT_TRUE(awake().sessions().isEmpty());
    EXPECT_EQ(ids(), (QStringList{"stay", "auto", "rules", "history", "options"}));
    // Checked after settle(), since a widget may be deleted by a deferred event and not at the
    // moment its section disappears.
    EXPECT_TRUE(card.isNull()) << "the card goes with the last session";
}

// A refused session must leave no trace in the session list, put its reason on the page, and let a
// later attempt succeed and clear that reason.
TEST_F(PowerPages, aSessionThatCannotStartSaysSoOnThePage) {
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    EXPECT_EQ(page.findChild<DSStatusStrip*>(QStringLiteral("awakeFailure")), nullptr);
    // No reason is passed, so the text falls back to "The system did not allow it." The next test
    // passes a reason and finds that in its place.
    keepAwakeFake->setRefuses(true);
    auto* halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    halfHour->click();
    settle();
    EXPECT_TRUE(awake().sessions().isEmpty());
    auto* failure = page.findChild<DSStatusStrip*>(QStringLiteral("awakeFailure"));
    ASSERT_NE(failure, nullptr) << "the reason shows on the page the session was asked from";
    EXPECT_EQ(failure->text(),
              QStringLiteral("Keep Awake could not start the new session. The system did not allow it."));
    shoot(page, QStringLiteral("keep-awake-failure"));

    keepAwakeFake->setRefuses(false);
    // The page has redrawn since the first click, so the button is looked up again and the old
    // pointer is not reused.
    halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    halfHour->click();
    settle();
    ASSERT_EQ(awake().sessions().size(), 1);
    EXPECT_EQ(page.findChild<DSStatusStrip*>(QStringLiteral("awakeFailure")), nullptr) << "gone once a session runs";
}

// Opened from Home's strip, the page offers the strip's way forward: what the system needs, and Try
// Again, which starts Keep Awake afresh.
TEST_F(PowerPages, aKeepAwakeThatFailedOffersTryAgainOnItsPage) {
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    const QString refusal = QStringLiteral("No answer from logind on the system bus.");
    // The second argument becomes the middle part of the failure text: prefix, then this sentence,
    // then the hint.
    keepAwakeFake->setRefuses(true, refusal);
    auto* halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    halfHour->click();
    settle();
    // Asserted before the strip is examined, because the offer to try again belongs to a module
    // that has failed and not merely to a message on the page.
    ASSERT_EQ(app.model->moduleState(TalvornModule::awake)->runtime, ModuleRuntimeState::failed);
    auto* failure = page.findChild<DSStatusStrip*>(QStringLiteral("awakeFailure"));
    ASSERT_NE(failure, nullptr);
    const QString sentence = QStringLiteral("Keep Awake could not start the new session. ") + refusal;
    // The hint is worked out from the whole sentence, prefix included, and joined to it with one
    // space. The test builds the expected text with the same function.
    EXPECT_EQ(failure->text(), sentence + QLatin1Char(' ') + keepAwakeSystemHint(sentence));
    // A literal part of the hint is checked as well. The comparison above uses keepAwakeSystemHint
    // on both sides and so would also hold if the hint's wording changed.
    EXPECT_TRUE(failure->text().contains(QStringLiteral("install elogind"))) << failure->text().toStdString();
    // The cast gives null both when the strip has no action and when the action is another kind of
    // widget, so the one assertion covers both.
    auto* retry = dynamic_cast<KitBorderedButton*>(failure->action());
    ASSERT_NE(retry, nullptr) << "the page's failure has no way forward";
    EXPECT_EQ(retry->objectName(), QStringLiteral("tryAgain"));
    EXPECT_EQ(retry->text(), QStringLiteral("Try Again"));
    shoot(page, QStringLiteral("keep-awake-failure-try-again"));

    // The fake has to accept requests before the click, because the retry starts Keep Awake again
    // at once and would otherwise fail a second time.
    keepAwakeFake->setRefuses(false);
    retry->click();
    settle();
    EXPECT_EQ(page.findChild<DSStatusStrip*>(QStringLiteral("awakeFailure")), nullptr);
    ASSERT_TRUE(app.model->moduleState(TalvornModule::awake)->isEnabled);
    // Only the failed state is ruled out. Which other state the module is in at this moment is
    // left open.
    EXPECT_NE(app.model->moduleState(TalvornModule::awake)->runtime, ModuleRuntimeState::failed);
    EXPECT_TRUE(app.model->moduleFailure(TalvornModule::awake).isEmpty()) << "Home still shows the failure";
    halfHour = findNamed<QAbstractButton>(page, QStringLiteral("quick-30 min"));
    ASSERT_NE(halfHour, nullptr);
    halfHour->click();
    settle();
    // Exactly one session shows that the retry did not bring back the refused one: it restarts the
    // module, and the user asks for the session again.
    EXPECT_EQ(awake().sessions().size(), 1);
}

// Covers three ways to a sheet: a direct call that opens the editor, a request left in the
// controller, and a section sent through the router. It also checks that the last two are used up
// once the page has acted on them.
TEST_F(PowerPages, theEditorSheetStartsItsDraftAndCloses) {
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    shoot(page, QStringLiteral("keep-awake-page"));
    page.openSessionEditor(KeepAwakeSessionKind::until);
    settle();
    ASSERT_EQ(page.sheet(), KeepAwakePageV2::newSheet);
    EXPECT_EQ(page.draft().lengthChoice, KeepAwakeSessionKind::until);
    // The kind is changed in the draft directly, without the editor's controls, so the sheet is
    // told to bring its actions in line with it.
    page.draft().lengthChoice = KeepAwakeSessionKind::duration;
    page.page()->refreshSheetActions();
    settle();
    // The frame is needed just for the image here; whether the sheet is open was settled by the
    // assertion on page.sheet() above.
    if (V3SheetFrame* frame = page.page()->sheetFrame()) {
        frame->resize(720, 820);
        testing::writeShot(*frame, QStringLiteral("keep-awake-editor"));
    }
    // The draft is started directly and nothing here closes the sheet. It closes because the page
    // reacts to the session that began.
    page.draft().start(awake());
    settle();
    EXPECT_EQ(awake().sessions().size(), 1);
    EXPECT_EQ(page.sheet(), std::nullopt) << "a session that starts closes the editor";

    awake().setRequestedSessionKind(KeepAwakeSessionKind::file);
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::newSheet);
    EXPECT_EQ(page.draft().lengthChoice, KeepAwakeSessionKind::file);
    // The page clears the request when it takes it. The controls card behaves differently and
    // leaves it in place, as controlsCardTakesTheRequestedKindAndKeepsTheRest shows.
    EXPECT_EQ(awake().requestedSessionKind(), std::nullopt) << "the page takes the request";

    // The editor sheet is still open from the request above, so this also checks that a routed
    // section replaces the sheet on display. The router's section is emptied once used, so the
    // same one can be asked for again.
    router.showSection(PageSection::awakeOptions);
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::optionsSheet);
    EXPECT_EQ(router.section(), std::nullopt);
    if (V3SheetFrame* frame = page.page()->sheetFrame()) {
        frame->resize(720, 820);
        testing::writeShot(*frame, QStringLiteral("keep-awake-options"));
    }
}

// Takes the battery page from switched off to a first reading, then checks that later readings and
// module changes leave its widgets, scroll position and flow view in place.
TEST_F(PowerPages, batteryShowsItsReadingAndWhereThePowerGoes) {
    auto readings = std::make_shared<BatteryReadCoordinator>([] { return laptopOnBattery(); }, [] { return 1.0; });
    // Supplies the platform and the settings store that the model below is built on. It is
    // declared first so that it is destroyed after that model.
    testing::SceneTestModel battery(std::nullopt, {}, {});
    // The page reads the model's shared battery reading; this model has the scripted one.
    auto model = std::make_unique<AppModel>(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(battery.platform.defaults),
        .platform = battery.platform,
        .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
        .fansReadable = false,
        .batteryReadings = readings,
    });
    // Set explicitly, so the page starts with its "off" hero whatever the module's default is.
    model->setModuleEnabled(TalvornModule::battery, false);
    BatteryPageV2 page(powerPageDependencies(*model, router));
    shoot(page, QStringLiteral("battery-off"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Battery monitoring is off")));
    auto* turnOn = findNamed<QAbstractButton>(page, QStringLiteral("turnOnButton"));
    ASSERT_NE(turnOn, nullptr);
    turnOn->click();
    // The reading comes in its own time after the click, so the test waits for the snapshot
    // itself. settle() then lets the page draw it.
    ASSERT_TRUE(testing::waitUntil([&page] { return page.snapshot().has_value(); })) << "the reading arrives";
    settle();
    EXPECT_TRUE(heroTitles(page).contains(laptopOnBattery().statusText()));
    auto* flow = findNamed<PowerFlowView>(page, QStringLiteral("powerFlow"));
    ASSERT_NE(flow, nullptr);
    // 11,500 mV at 1,000 mA gives 11.5 W. On battery power there is one source and one consumer,
    // so both sides carry the same figure.
    EXPECT_EQ(flow->accessibleName(), QStringLiteral("Power in: Battery 11.5 W. Power used: Whole computer 11.5 W."));
    shoot(page, QStringLiteral("battery-page"));
    // The point depends on the layout: at the size shoot() gave the page, (40, 130) falls on the
    // Battery end of the flow. A change of that size or of the drawing may need another point.
    flow->pointAt(QPointF(40, 130));
    settle();
    EXPECT_EQ(flow->hovered(), QStringLiteral("Battery"));
    testing::writeShot(*flow, QStringLiteral("power-flow-hover"));
    auto* more = findNamed<QAbstractButton>(page, QStringLiteral("moreDetailButton"));
    ASSERT_NE(more, nullptr);
    // isHidden() asks whether the widget itself was hidden. It does not depend on the button being
    // scrolled into view, which isVisible() would not tell either way.
    EXPECT_FALSE(more->isHidden());

    // The page keeps its controls across readings and module changes: the user's place stays.
    QPointer<PowerFlowView> sameFlow = flow;
    page.refresh(0);
    ASSERT_TRUE(testing::waitUntil([&page] { return !page.isReading(); }));
    // The window is made low so that its content has to scroll. At 900 high the bar might stay at
    // 0, and an unmoved position would then prove nothing; the assertion that it is above 0 guards
    // this.
    page.resize(980, 500);
    page.activateWindow();
    // Keyboard focus takes effect in the active window, so the test waits for activation before it
    // calls setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    settle();
    auto* area = page.page()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    area->ensureWidgetVisible(more);
    settle();
    const int scrolled = area->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // The button is focused on purpose. When a focused widget is hidden, Qt moves the focus on,
    // and a scroll area scrolls to the child that receives it. The check on the scroll value below
    // catches a page that jumps for this reason.
    more->setFocus();
    QTest::keyClick(more, Qt::Key_Space);
    settle();
    EXPECT_TRUE(more->isHidden()) << "gone as soon as System sampling is on";
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled) << "the page stays where the user is";
    // The QPointer proves that the view was never destroyed, and the lookup after it proves that
    // the page still uses it and has not added another.
    ASSERT_TRUE(sameFlow);
    EXPECT_EQ(findNamed<PowerFlowView>(page, QStringLiteral("powerFlow")), sameFlow.data());
}

// Compares the sheet with the rows BatteryDetails works out from the same snapshot, then changes
// the charge from 72 to 41 and expects the sheet to follow with no old figure left.
TEST_F(PowerPages, batteryReadingsSheetShowsTheLatestReadingsDetails) {
    // Shared between the test and the read function, which keeps its own owner of the number. It
    // is atomic so that the test may change it while a read runs on another thread.
    auto percentage = std::make_shared<std::atomic<int>>(72);
    auto readings = std::make_shared<BatteryReadCoordinator>(
        [percentage] {
            BatterySnapshot reading = laptopOnBattery();
            reading.percentage = percentage->load();
            return reading;
        },
        [] { return 1.0; });
    testing::SceneTestModel battery(std::nullopt, {}, {});
    auto model = std::make_unique<AppModel>(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(battery.platform.defaults),
        .platform = battery.platform,
        .frontmostWindowProvider = [] { return std::optional<WindowSnapshot>(); },
        .fansReadable = false,
        .batteryReadings = readings,
    });
    model->setModuleEnabled(TalvornModule::battery, true);
    BatteryPageV2 page(powerPageDependencies(*model, router));
    // The module is already on when the page is built, so the first reading arrives without a
    // click.
    ASSERT_TRUE(testing::waitUntil([&page] { return page.snapshot().has_value(); }));
    page.setSheet(BatteryPageV2::detailsSheet);
    settle();
    ASSERT_TRUE(page.page()->sheetFrame());
    // Collects the texts in the sheet at the moment of the call. It dereferences the sheet frame,
    // so a caller has to be sure that a sheet is open.
    const auto shownTexts = [&page] {
        QStringList texts;
        for (KitText* text : widgetsOfType<KitText>(*page.page()->sheetFrame()))
            texts.append(text->text());
        return texts;
    };
    // Looks for each row's value among the texts and not for its position. The label goes into the
    // failure message, since a value alone would not say which row is wanting.
    const auto expectRowsOf = [&](const BatterySnapshot& reading) {
        const QStringList texts = shownTexts();
        const auto temperature = BatteryDetails::batteryTemperature(reading, nullptr);
        for (const auto& rows : {BatteryDetails::stateRows(reading), BatteryDetails::batteryRows(reading),
                                 BatteryDetails::derivedRows(reading), BatteryDetails::sensorRows(reading, temperature)})
            for (const BatteryDetails::Row& row : rows)
                EXPECT_TRUE(texts.contains(row.value)) << row.label.toStdString() << ": " << row.value.toStdString();
    };
    ASSERT_EQ(widgetsOfType<BatteryDetails>(*page.page()->sheetFrame()).size(), 1) << "the full details of the reading";
    expectRowsOf(*page.snapshot());
    // Literal texts back up the computed comparison: they would fail if BatteryDetails itself
    // began to format the charge differently.
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("72 %")));
    // On battery the computer draws what the battery gives, 11.5 V at 1 A: a figure worked out.
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Computer uses")));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("≈ 11.5 W")));
    page.resize(980, 900);
    // The window is first shown here. The checks above read the widgets' contents, which exist
    // without the page being visible.
    page.show();
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    settle();
    testing::writeShot(*page.page()->sheetFrame()->window(), QStringLiteral("battery-readings"));

    // An unchanged reading keeps the details; a new one shows its own figures.
    const QPointer<BatteryDetails> before = widgetsOfType<BatteryDetails>(*page.page()->sheetFrame()).first();
    page.refresh(0);
    ASSERT_TRUE(testing::waitUntil([&page] { return !page.isReading(); }));
    settle();
    // The same BatteryDetails widget has to survive a reading with equal values. A rebuilt one
    // would leave this pointer null.
    ASSERT_TRUE(before);
    *percentage = 41;
    // The order matters: the number is changed first, then the coordinator is told to drop what it
    // holds, and then the page asks again. Without invalidate() the page could be given the
    // earlier reading of 72.
    readings->invalidate();
    page.refresh(0);
    // Waits for the new value and not for isReading() to turn false, which could also be the case
    // before the new read has begun.
    ASSERT_TRUE(testing::waitUntil([&page] { return page.snapshot() && page.snapshot()->percentage == 41; }));
    settle();
    ASSERT_EQ(widgetsOfType<BatteryDetails>(*page.page()->sheetFrame()).size(), 1);
    expectRowsOf(*page.snapshot());
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("41 %")));
    // The old figure must be gone, which also rules out a second set of details left standing
    // beside the new one.
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("72 %")));
    page.setSheet(std::nullopt);
}

// Recording one keep-awake shortcut pauses the global shortcuts, which changes their states while the
// recorder records; a second one is recorded the same way once the first is set.
TEST_F(PowerPages, theOptionsSheetRecordsOneShortcutAfterAnother) {
    // The options are built on their own here, outside the page's sheet, so their window can be
    // activated directly and keys can be sent to it.
    KeepAwakeOptions options(powerPageDependencies(*app.model, router), awake());
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    const QList<ShortcutRecorderButton*> recorders = options.recorders();
    // The position has a meaning that the end of the test relies on: 0 is the shortcut that
    // toggles Keep Awake and 1 the one that ends all sessions.
    ASSERT_EQ(recorders.size(), 2);
    // Each recorder gets its own key. With the same key for both, the final comparison could not
    // tell a swapped pair from a correct one.
    const struct {
        int recorder;
        Qt::Key key;
    } steps[] = {{0, Qt::Key_K}, {1, Qt::Key_J}};
    for (const auto& [index, key] : steps) {
        // Held in a QPointer because starting to record changes the shortcuts' states, and a view
        // that rebuilt itself in answer would destroy the recorder in the middle of recording.
        QPointer<ShortcutRecorderButton> recorder = recorders[index];
        QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(recorder) << "the recorder is kept while the shortcuts' states change";
        ASSERT_TRUE(recorder->isRecording());
        // The model counts the recorders at work. The count has to rise to 1 and fall back to 0 in
        // each round, or the global shortcuts would stay paused after the sheet is done.
        EXPECT_EQ(app.model->activeWindowShortcutRecorders(), 1);
        // The keys go to the capture view and not to the button that started the recording. The
        // first round records Ctrl+Alt+K, the second Ctrl+Alt+J.
        QTest::keyClick(recorder->captureView(), key, Qt::ControlModifier | Qt::AltModifier);
        settle();
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(app.model->activeWindowShortcutRecorders(), 0) << "the global shortcuts are live again";
    }
    const auto& shortcuts = awake().preferences().shortcuts;
    ASSERT_TRUE(shortcuts.has_value());
    ASSERT_TRUE(shortcuts->toggle && shortcuts->endAll);
    EXPECT_NE(*shortcuts->toggle, *shortcuts->endAll);
    EXPECT_EQ(recorders[0]->shortcut(), shortcuts->toggle);
    EXPECT_EQ(recorders[1]->shortcut(), shortcuts->endAll);
    // The same pointers in the same order show that neither recorder was replaced over both
    // recordings.
    EXPECT_EQ(options.recorders(), recorders) << "updated in place";
}

// The Automatically section: "Add Rule" and, while the pointer is over a rule, its edit button open the
// rules sheet, titled as the section menu's command names it.
TEST_F(PowerPages, rulesOpenFromAddRuleAndFromARulesHoverEdit) {
    // Saved before the page is built, so the rule's row belongs to the page from its first
    // drawing.
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Presentations");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    ASSERT_TRUE(app.model->keepAwakeTriggers()->saveRule(rule));
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    settle();
    EXPECT_EQ(KeepAwakePageV2::rulesSheet.title, QStringLiteral("Stay Awake Automatically"));
    auto* addRule = findNamed<QAbstractButton>(page, QStringLiteral("addRule"));
    ASSERT_NE(addRule, nullptr);
    EXPECT_EQ(addRule->text(), QStringLiteral("Add Rule"));
    addRule->click();
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::rulesSheet);
    // Closed before the second way in is tried. With the sheet still open, the last check would
    // pass whatever the edit button does.
    page.setSheet(std::nullopt);
    settle();

    V3Row* row = nullptr;
    // V3Row has no meta-object of its own: it is told apart by its C++ type.
    for (QWidget* widget : page.findChildren<QWidget*>())
        if (auto* each = dynamic_cast<V3Row*>(widget); each && each->titleText()->text() == QStringLiteral("Presentations"))
            row = each;
    ASSERT_NE(row, nullptr);
    // The button does not exist at all until the row is hovered; it is not merely hidden.
    EXPECT_EQ(row->findChild<QAbstractButton*>(QStringLiteral("editRules")), nullptr) << "only while hovering";
    // Sets the hover state directly, so the test does not depend on a real pointer. The button is
    // there as soon as the call returns, without settle().
    row->setHovering(true);
    auto* edit = row->findChild<QAbstractButton*>(QStringLiteral("editRules"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Edit rules"));
    edit->click();
    settle();
    EXPECT_EQ(page.sheet(), KeepAwakePageV2::rulesSheet);
}

// The editor's list of applications follows launches and quits while it is open.
TEST_F(PowerPages, theEditorsApplicationsFollowLaunchesAndQuits) {
    ASSERT_NE(app.model->keepAwakeMonitor(), nullptr);
    KeepAwakePageV2 page(powerPageDependencies(*app.model, router));
    page.openSessionEditor(KeepAwakeSessionKind::application);
    settle();
    V3SheetFrame* frame = page.page()->sheetFrame();
    ASSERT_NE(frame, nullptr);
    // Looks the options up anew on each call, so it still works if a launch makes the editor
    // rebuild them. It gives an empty list when there are none.
    const auto names = [frame] {
        QStringList list;
        if (auto* options = frame->findChild<KeepAwakeTargetOptions*>())
            for (const AwakeApplication& application : options->applications())
                list.append(application.name);
        return list;
    };
    // Needed because names() is also empty without an options widget, and the check that "Text
    // Editor" is absent would then pass for the wrong reason.
    ASSERT_NE(frame->findChild<KeepAwakeTargetOptions*>(), nullptr);
    EXPECT_FALSE(names().contains(QStringLiteral("Text Editor")));
    platform::RunningApplication editor;
    editor.pid = testing::otherProcessPid(4242);
    editor.identifier = QStringLiteral("org.gnome.TextEditor");
    editor.name = QStringLiteral("Text Editor");
    editor.launchDate = QDateTime(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC);
    // The list is changed first and the notification sent second, since whoever hears it reads the
    // list as it is by then. Setting the list is not the announcement; that takes the separate
    // call.
    app.runningApplications->setOthers({editor});
    app.runningApplications->notifyLaunchedOrQuit();
    settle();
    EXPECT_TRUE(names().contains(QStringLiteral("Text Editor")));
    app.runningApplications->setOthers({});
    app.runningApplications->notifyLaunchedOrQuit();
    settle();
    EXPECT_FALSE(names().contains(QStringLiteral("Text Editor")));
}

// Runs on the fixture's fakes and covers the page's switch, its first state and the route to the
// fan sheet. Real figures are the subject of the next test.
TEST_F(PowerPages, systemOffersSamplingAndMeasures) {
    app.model->setModuleEnabled(TalvornModule::statistics, false);
    SystemPageV2 page(powerPageDependencies(*app.model, router));
    shoot(page, QStringLiteral("system-off"));
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("System sampling is off")));
    findNamed<QAbstractButton>(page, QStringLiteral("turnOnButton"))->click();
    settle();
    // No load can be known directly after switching on, as it takes two reads of the counters, so
    // the hero says that it is measuring.
    EXPECT_TRUE(heroTitles(page).contains(QStringLiteral("Measuring\u2026")));
    shoot(page, QStringLiteral("system-page"));
    router.showSection(PageSection::systemFans);
    settle();
    // The page empties the router's section once it has opened the sheet for it, as the Keep Awake
    // page does.
    EXPECT_EQ(router.section(), std::nullopt);
    ASSERT_NE(app.model->fans(), nullptr);
    EXPECT_EQ(page.page()->sheet(), SystemPageV2::fansSheet) << "the Fans menu's way to the fan page";
    ASSERT_TRUE(page.page()->sheetFrame());
    EXPECT_TRUE(page.page()->sheetFrame()->findChild<FanControlPage*>());
    page.page()->setSheet(std::nullopt);
}

// Checks that new figures are written into the widgets made at the start. The numbers come from
// the running machine and cannot be fixed in advance, so expected values are derived from the
// controller's own snapshot.
TEST(SystemPage, figuresChangeInPlaceWhenASnapshotArrives) {
    // The statistics controller reads this machine's counters; it needs the statistics events.
    testing::SceneTestModel app{std::nullopt, {}, [](platform::Platform& platform) {
                                    testing::addStatisticsPower(platform);
                                }};
    NavigationRouter router;
    app.model->setModuleEnabled(TalvornModule::statistics, true);
    ASSERT_NE(app.model->statistics(), nullptr);
    SystemPageV2 page(powerPageDependencies(*app.model, router));
    settle();
    // The processor, memory and network sections hold their insight and facts, made once.
    const auto factViews = widgetsOfType<MetricFactsView>(page);
    ASSERT_EQ(factViews.size(), 3);
    // QPointers show whether a grid was destroyed. Comparing raw addresses alone could miss a
    // rebuild that happened to reuse the same memory.
    QList<QPointer<MetricFactsView>> facts;
    for (MetricFactsView* view : factViews)
        facts.append(view);
    EXPECT_EQ(widgetsOfType<CPUInsight>(page).size(), 1);
    EXPECT_EQ(widgetsOfType<MemoryInsight>(page).size(), 1);
    EXPECT_EQ(widgetsOfType<NetworkInsight>(page).size(), 1);
    const auto heroes = widgetsOfType<V2Hero>(page);
    ASSERT_EQ(heroes.size(), 1);
    const QPointer<V2Hero> hero = heroes.first();
    const auto rings = widgetsOfType<V2Ring>(*hero);
    ASSERT_EQ(rings.size(), 1);
    const QPointer<V2Ring> ring = rings.first();

    StatisticsController& statistics = *app.model->statistics();
    // Counts the snapshots that arrive, so that each round of the loop below can wait for one
    // newer than its own start.
    int snapshots = 0;
    QObject::connect(&statistics, &StatisticsController::snapshotChanged, &page, [&] { ++snapshots; });
    // A load needs two reads of the processor's counters.
    for (int read = 0; read < 2; ++read) {
        // Noted before refresh() is called, so a snapshot that arrives quickly is still counted as
        // new.
        const int before = snapshots;
        statistics.refresh();
        ASSERT_TRUE(testing::waitUntil([&] { return snapshots > before; }, 20'000));
    }
    settle();
    ASSERT_TRUE(hero) << "a snapshot rebuilt the header card";
    ASSERT_TRUE(ring);
    // Still one hero, and the same one: a second header card would fail here although the first is
    // alive.
    EXPECT_EQ(widgetsOfType<V2Hero>(page), QList<V2Hero*>{hero.data()});
    // And it shows the latest figures.
    ASSERT_TRUE(statistics.snapshot());
    // The load is user plus system time. It stays empty if the snapshot has no processor figures,
    // and then the title and the ring are expected to show that state.
    std::optional<double> load;
    if (statistics.snapshot()->cpu)
        load = statistics.snapshot()->cpu->user + statistics.snapshot()->cpu->system;
    EXPECT_EQ(hero->titleView()->text(), PowerPageText::loadSummary(load, std::nullopt));
    // Compared exactly, so the page has to work the load out from the same two figures as the test
    // does, without rounding it first.
    EXPECT_EQ(ring->progress(), load);
    // The facts are the same grids as before the readings, now showing this snapshot's lists.
    ASSERT_EQ(widgetsOfType<MetricFactsView>(page).size(), 3);
    // In the order the page's sections hold their grids. The loop pairs the two lists by index, so
    // a reordered page needs this list changed as well.
    const MetricFactsView::Metric metrics[] = {MetricFactsView::Metric::cpu, MetricFactsView::Metric::memory,
                                               MetricFactsView::Metric::network};
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(facts[index]) << "a snapshot rebuilt a fact grid";
        EXPECT_EQ(widgetsOfType<MetricFactsView>(page)[index], facts[index].data());
        // A view made now, after the snapshot, works out the facts afresh. The old grid has to
        // show the same list, which proves that it was updated.
        MetricFactsView fresh(statistics, metrics[index]);
        EXPECT_EQ(facts[index]->grid()->facts(), fresh.grid()->facts()) << "metric " << index;
    }
    ASSERT_TRUE(statistics.snapshot()->memory);
    // Two empty grids would also have compared equal in the loop. This makes sure that at least
    // the memory grid, index 1, holds something.
    EXPECT_FALSE(facts[1]->grid()->facts().isEmpty()) << "memory has facts once it is read";
    page.resize(980, 1400);
    page.show();
    KitEnvironment::setAppearance(&page, testing::lightAppearance());
    settle();
    testing::writeShot(page, QStringLiteral("system-overview"));

    // Storage and temperature have their own sheet.
    page.page()->setSheet(SystemPageV2::moreSheet);
    settle();
    ASSERT_TRUE(page.page()->sheetFrame());
    // Searched from the sheet's frame, so that the page's own three fact grids are not counted
    // along with it.
    const auto disk = widgetsOfType<MetricFactsView>(*page.page()->sheetFrame());
    ASSERT_EQ(disk.size(), 1);
    MetricFactsView freshDisk(statistics, MetricFactsView::Metric::disk);
    EXPECT_EQ(disk.first()->grid()->facts(), freshDisk.grid()->facts());
    EXPECT_EQ(widgetsOfType<StorageInsight>(*page.page()->sheetFrame()).size(), 1);
    EXPECT_EQ(widgetsOfType<TemperatureDetails>(*page.page()->sheetFrame()).size(), 1);
    testing::writeShot(*page.page()->sheetFrame()->window(), QStringLiteral("system-storage-temperature"));
    page.page()->setSheet(std::nullopt);
    settle();

    // The saved-history sheet is the archive window, reached from navigation too.
    ASSERT_TRUE(statistics.archive());
    // The section leads to the same sheet a caller could open with setSheet, so the test follows
    // the navigation here and checks that the archive view is inside.
    router.showSection(PageSection::systemHistory);
    settle();
    EXPECT_EQ(page.page()->sheet(), SystemPageV2::historySheet);
    ASSERT_TRUE(page.page()->sheetFrame());
    EXPECT_TRUE(page.page()->sheetFrame()->findChild<StatisticsArchiveView*>());
    page.page()->setSheet(std::nullopt);
    settle();

    // Every process is listed in its own sheet, read while the sheet can be seen.
    page.page()->setSheet(SystemPageV2::processesSheet);
    settle();
    ASSERT_TRUE(page.page()->sheetFrame());
    EXPECT_EQ(page.page()->sheetFrame()->headingText(), QStringLiteral("All Processes"));
    EXPECT_TRUE(page.page()->sheetFrame()->findChild<ProcessesWindow*>());
    ASSERT_TRUE(statistics.processes()) << "the shell hands the statistics their process list";
    // The rows arrive some time after the sheet opens, so they are waited for. The list reads real
    // processes, and the test program itself is one of them.
    EXPECT_TRUE(testing::waitUntil([&] { return !statistics.processes()->rows().isEmpty(); }, 20'000));
    page.page()->setSheet(std::nullopt);
}

// The lid setting takes effect only together with a session: both make the controller want it, and
// ending the sessions takes that away again although setLidClosed(true) is not undone.
TEST_F(PowerPages, lidStatusFollowsTheController) {
    LidAwakeController& lid = *app.model->lidAwake();
    LidAwakeStatus status(lid);
    EXPECT_TRUE(status.noteText().startsWith(QStringLiteral("Works while a session runs.")));
    EXPECT_TRUE(status.buttonTitle().isEmpty());
    awake().setLidClosed(true);
    awake().startSession(KeepAwakeLength::indefinitely());
    settle();
    EXPECT_TRUE(lid.wanted());
    EXPECT_EQ(status.buttonTitle(), QStringLiteral("Install Service")) << "no helper client: the service is needed";
    lid.enableService();
    // Where this build lies decides first: a test program built on storage that cannot be verified as
    // internal (an overlay, a tmpfs, a helper not built yet) is told so rather than offered the service.
    const std::optional<QString> placeProblem =
        QuorvelServices::runsFromInternalStorage(QuorvelServices::runningCopy().paths)();
    // The status is checked directly after enableService(), with no settle(). If the copy's
    // location is a problem, that text takes precedence over the general one, so the expectation
    // depends on where the test program was built.
    EXPECT_EQ(status.noteText(), placeProblem.value_or(QStringLiteral("Available in the installed TALVORN only.")));
    EXPECT_TRUE(status.buttonTitle().isEmpty());
    awake().endAllSessions();
    settle();
    EXPECT_FALSE(lid.wanted());
    EXPECT_EQ(lid.state().kind, LidAwakeState::Kind::off);
}

// Walks the choices behind the two texts by changing one snapshot step by step. The order of the
// lines matters, as each check inherits the values set before it.
TEST(PowerPageTextTest, batteryTimeLeftAndHealth) {
    BatterySnapshot s;
    s.isExternalPower = false;
    s.isCharging = true;
    // Without external power and without an estimate the time is unknown, even though the snapshot
    // says it is charging.
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("Time left isn't known yet."));
    s.isExternalPower = true;
    s.percentage = 79;
    // At 79 with a limit of 80 the battery already counts as held, so the hold begins one point
    // below the limit. It takes precedence over the charging text that the same snapshot gives
    // without a limit.
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("Held at 80 % by your charge limit."));
    EXPECT_EQ(PowerPageText::timeLeft(s, std::nullopt), QStringLiteral("Charging. No time estimate yet."));
    s.percentage = 78;
    s.isCharging = false;
    // 78 is two points below the limit of 80 and is no longer a hold. Not charging, the snapshot
    // gets the plain text for external power.
    EXPECT_EQ(PowerPageText::timeLeft(s, 80), QStringLiteral("On power. No time estimate yet."));
    s.percentage = 100;
    EXPECT_EQ(PowerPageText::timeLeft(s, 100), QStringLiteral("On power. No time estimate yet.")) << "a limit of 100 never holds";
    s.isExternalPower = false;
    // 59 stays in minutes, 60 becomes 1 h 0 min, and 125 is split into 2 times 60 plus 5. With an
    // estimate present, the charging flag alone decides between "left" and "until full".
    for (const auto& [minutes, charging, text] :
         {std::tuple{59, false, "About 59 min left."}, std::tuple{60, false, "About 1 h 0 min left."},
          std::tuple{125, true, "About 2 h 5 min until full."}}) {
        s.minutesRemaining = minutes;
        s.isCharging = charging;
        EXPECT_EQ(PowerPageText::timeLeft(s, std::nullopt), QString::fromLatin1(text));
    }
    BatterySnapshot h;
    // With neither a health word nor capacities there is nothing to report, and a dash stands in
    // its place.
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("\u2014"));
    h.health = QStringLiteral("Good");
    // A design capacity of 0 cannot serve as a divisor, so the health word is shown instead.
    h.designCapacity = 0;
    h.fullChargeCapacity = 10;
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("Good"));
    h.designCapacity = 5000;
    h.fullChargeCapacity = 4625;
    // 4,625 of 5,000 is 92.5 %, shown as 93 %. Once both capacities are usable, the worked-out
    // percentage replaces the word "Good".
    EXPECT_EQ(PowerPageText::health(h), QStringLiteral("93%")) << "92.5 rounds away from zero";
}

// The default locale belongs to the whole process, so the test sets it before comparing texts and
// returns to English after the German case. Otherwise later tests would format their numbers with
// a comma.
TEST(PowerPageTextTest, aTemperatureShowsTheDigitsItWasReadWith) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PowerPageText::temperature(32), QStringLiteral("32 \u00B0C")) << "a whole degree claims no tenth";
    EXPECT_EQ(PowerPageText::temperature(31.5), QStringLiteral("31.5 \u00B0C"));
    // Rounded to a tenth, -0.04 is a negative zero, which would print with its sign if it were not
    // dealt with.
    EXPECT_EQ(PowerPageText::temperature(-0.04), QStringLiteral("0 \u00B0C")) << "no minus sign on nothing";
    EXPECT_EQ(PowerPageText::temperature(std::nullopt), QStringLiteral("\u2014"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PowerPageText::temperature(31.5), QStringLiteral("31,5 \u00B0C"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Pins the steps of the load text. Below 0.3 the computer is mostly idle even if a process is
// named; from 0.3 the named process is shown, or "Working" without one; 0.7 counts as heavy load.
TEST(PowerPageTextTest, loadSummaryAndOverview) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Without a load the text is about measuring, and the process name is ignored.
    EXPECT_EQ(PowerPageText::loadSummary(std::nullopt, QStringLiteral("make")), QStringLiteral("Measuring\u2026"));
    EXPECT_EQ(PowerPageText::loadSummary(0.29, QStringLiteral("make")), QStringLiteral("Mostly idle"));
    EXPECT_EQ(PowerPageText::loadSummary(0.3, std::nullopt), QStringLiteral("Working"));
    EXPECT_EQ(PowerPageText::loadSummary(0.7, std::nullopt), QStringLiteral("Under heavy load"));
    EXPECT_EQ(PowerPageText::loadSummary(0.3, QStringLiteral("make")), QStringLiteral("make is using the most CPU"));
    // Processor and memory keep their places and show dashes when unknown, while an unknown heat
    // is left out altogether.
    EXPECT_EQ(PowerPageText::overviewLine(std::nullopt, std::nullopt, std::nullopt),
              QStringLiteral("CPU \u2014 \u00B7 Memory \u2014"));
    EXPECT_EQ(PowerPageText::overviewLine(0.42, 0.61, PowerPageText::Thermal::serious),
              QStringLiteral("CPU 42% \u00B7 Memory 61% \u00B7 Heat Serious"));
    // Nominal heat is left out in the same way as an unknown one, so heat appears in the line when
    // there is something to tell.
    EXPECT_EQ(PowerPageText::overviewLine(0.42, 0.61, PowerPageText::Thermal::nominal), QStringLiteral("CPU 42% \u00B7 Memory 61%"));
    QLocale::setDefault(QLocale::c());
}


// Gives the row's context menu as a list of texts, with "-" for a separator, so order and grouping
// can be compared in one step. The caller owns the menu that contextMenu() returns, and the
// unique_ptr deletes it here.
QStringList menuTexts(KeepAwakeSessionRow& row) {
    std::unique_ptr<QMenu> menu(row.contextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Finds a row by its session's id, because the position in the view can change as sessions come
// and go. Returns null when the view has no row for the id.
KeepAwakeSessionRow* rowFor(KeepAwakeSessionsView& view, const QUuid& id) {
    for (KeepAwakeSessionRow* row : view.rows()) {
        if (row->session().id == id)
            return row;
    }
    return nullptr;
}

// Sets three kinds side by side: one with an end, one without, and one started by a rule. It then
// checks which texts, buttons and menu commands each of them gets.
TEST_F(PowerPages, sessionsListDrawsEachKindOfSession) {
    // The view takes the time from the fake clock, so its countdowns do not move with real time
    // during the test.
    KeepAwakeSessionsView view(awake(), [this] { return clock->wallNow(); });
    const auto timed = awake().startSession(KeepAwakeLength::duration(1800));
    ASSERT_TRUE(timed);
    settle();
    EXPECT_EQ(view.surface()->title()->text(), QStringLiteral("Keeping Your Computer Awake"));
    EXPECT_EQ(view.findChild<KitText*>(QStringLiteral("activeCount"))->text(), QStringLiteral("1 active session"));
    const auto untimed = awake().startSession(KeepAwakeLength::indefinitely());
    const auto ruled = awake().startSession(KeepAwakeLength::duration(3600),
                                            KeepAwakeRuleOrigin{QUuid::createUuid(), QStringLiteral("Meetings"),
                                                                QStringLiteral("Weekdays 09:00–17:00")});
    ASSERT_TRUE(untimed && ruled);
    settle();
    EXPECT_EQ(view.findChild<KitText*>(QStringLiteral("activeCount"))->text(), QStringLiteral("3 active sessions"));
    ASSERT_EQ(view.rows().size(), 3);
    // The view ticks because two of the three sessions have an end to count down to. The end of
    // the test leaves just the open one, and the ticking has to stop.
    EXPECT_TRUE(view.isTicking());

    KeepAwakeSessionRow* hand = rowFor(view, *timed);
    EXPECT_TRUE(hand->endText().startsWith(QStringLiteral("Ends ")));
    EXPECT_FALSE(hand->endText().startsWith(QStringLiteral("Ends no later than")));
    EXPECT_NE(hand->findChild<QAbstractButton*>(QStringLiteral("addQuarter")), nullptr);
    EXPECT_EQ(menuTexts(*hand), (QStringList{"Rename…", "Add 15 Minutes", "Add 1 Hour", "Allow Display Sleep", "-", "End Session"}));
    // Copied before the end is moved, as the checks below measure from the original end. The timed
    // session was started first and stands first in the list.
    const QDateTime endsAt = *awake().sessions().first().endsAt;
    // Part seconds are rounded up: 3599 shows 59:59, while 3599.2 counts as 3600 and shows
    // 1:00:00. At 0 the words change to "Ending…".
    const struct {
        double secondsLeft;
        QString text;
    } countdowns[] = {{3599, QStringLiteral("59:59 remaining")},
                      {3599.2, QStringLiteral("1:00:00 remaining")},
                      {0, QStringLiteral("Ending…")}};
    for (const auto& [secondsLeft, text] : countdowns) {
        // The row is given a date that lies the wanted number of seconds before the end, worked
        // out in milliseconds so that the fraction of 3599.2 is kept.
        hand->setDate(endsAt.addMSecs(-qint64(secondsLeft * 1000)));
        EXPECT_EQ(hand->findChild<KitText*>(QStringLiteral("sessionRemaining"))->text(), text) << secondsLeft;
    }
    hand->findChild<QAbstractButton*>(QStringLiteral("addQuarter"))->click();
    settle();
    // 15 minutes are 900 seconds, added to the session's previous end and not to the current time.
    EXPECT_EQ(*awake().sessions().first().endsAt, endsAt.addSecs(900));

    KeepAwakeSessionRow* rule = rowFor(view, *ruled);
    EXPECT_TRUE(rule->endText().startsWith(QStringLiteral("Ends no later than ")));
    EXPECT_EQ(rule->findChild<KitText*>(QStringLiteral("sessionOrigin"))->text(), QStringLiteral("Weekdays 09:00–17:00"));
    // A session from a rule cannot be extended by hand: it has neither the button nor the two
    // "Add" commands in its menu.
    EXPECT_EQ(rule->findChild<QAbstractButton*>(QStringLiteral("addQuarter")), nullptr);
    EXPECT_EQ(menuTexts(*rule), (QStringList{"Rename…", "Allow Display Sleep", "-", "End Session"}));

    KeepAwakeSessionRow* open = rowFor(view, *untimed);
    EXPECT_EQ(open->remainingText(), QStringLiteral("Until you end the session"));
    EXPECT_EQ(open->findChild<KitText*>(QStringLiteral("sessionEnds")), nullptr);
    EXPECT_EQ(open->findChild<QAbstractButton*>(QStringLiteral("addQuarter")), nullptr);
    view.resize(640, 900);
    KitEnvironment::setAppearance(&view, testing::lightAppearance());
    view.show();
    settle();
    testing::writeShot(view, QStringLiteral("keep-awake-sessions"));

    // One session is ended through the controller and one through its row's button. The view has
    // to follow both and keep the open session's row.
    awake().endSession(*ruled);
    hand->findChild<QAbstractButton*>(QStringLiteral("endSession"))->click();
    settle();
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_FALSE(view.isTicking()) << "no timer runs without a session that has an end";
}

// The third argument of startSession decides whether a session keeps the display awake. The rows
// have to show what the controller has stored, also after a change that the system refused.
TEST_F(PowerPages, sessionRowsFollowTheDisplaySettingTheControllerKeeps) {
    KeepAwakeSessionsView view(awake(), [this] { return clock->wallNow(); });
    const auto bright = awake().startSession(KeepAwakeLength::indefinitely(), std::nullopt, true);
    const auto dim = awake().startSession(KeepAwakeLength::indefinitely(), std::nullopt, false);
    ASSERT_TRUE(bright && dim);
    settle();
    EXPECT_EQ(rowFor(view, *bright)->findChild<KitText*>(QStringLiteral("displayNote")), nullptr);
    // The note appears on a session that lets the display sleep while another one keeps it awake.
    // It therefore depends on the other sessions too, and goes once "bright" is switched over
    // below.
    EXPECT_NE(rowFor(view, *dim)->findChild<KitText*>(QStringLiteral("displayNote")), nullptr);
    EXPECT_TRUE(view.findChild<KitText*>(QStringLiteral("displayDescription"))->text().startsWith(QStringLiteral("Your computer and display")));

    rowFor(view, *bright)->findChild<QAbstractButton*>(QStringLiteral("displayToggle"))->click();
    settle();
    EXPECT_FALSE(awake().keepsDisplayAwake());
    EXPECT_EQ(rowFor(view, *dim)->findChild<KitText*>(QStringLiteral("displayNote")), nullptr);

    // The cast holds because the fixture installed a FakeKeepAwake as this facility.
    auto& keepAwake = static_cast<platform::FakeKeepAwake&>(*app.model->platform().power->keepAwake);
    keepAwake.setRefuses(true);
    auto* toggle = rowFor(view, *dim)->findChild<QAbstractButton*>(QStringLiteral("displayToggle"));
    toggle->click();
    settle();
    EXPECT_EQ(awake().message(), QStringLiteral("The display setting could not be changed. The system did not allow it."));
    EXPECT_TRUE(rowFor(view, *dim)->allowsDisplaySleep());
    // Checked means that the display may sleep. The click had flipped the button, so after the
    // refusal it has to be set back to match the controller.
    EXPECT_TRUE(rowFor(view, *dim)->findChild<QAbstractButton*>(QStringLiteral("displayToggle"))->isChecked())
        << "a refused change leaves the switch on the setting it had";
}

// Goes through a rename twice, first cancelled with Escape and then saved with Return, and checks
// the stored name after each.
TEST_F(PowerPages, renamingCutsTheReasonAndSavesOnlyOnSave) {
    KeepAwakeSessionsView view(awake(), [this] { return clock->wallNow(); });
    const auto id = awake().startSession(KeepAwakeLength::indefinitely(), std::nullopt, std::nullopt, QStringLiteral("Backup"));
    ASSERT_TRUE(id);
    settle();
    view.show();
    KeepAwakeSessionRow* row = rowFor(view, *id);
    row->findChild<QAbstractButton*>(QStringLiteral("renameButton"))->click();
    ASSERT_TRUE(row->isRenaming());
    ASSERT_NE(row->renameSheet(), nullptr);
    EXPECT_EQ(row->renameField()->text(), QStringLiteral("Backup"));
    // 121 characters are one more than the limit of 120. The cut has to reach both the row's name
    // and the visible field, or the user would see a text other than the one to be saved.
    row->renameField()->setText(QString(121, QLatin1Char('a')));
    EXPECT_EQ(row->name().size(), 120);
    EXPECT_EQ(row->renameField()->text().size(), 120);
    testing::writeShot(*row->renameSheet(), QStringLiteral("keep-awake-rename"));
    QTest::keyClick(row->renameField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(row->isRenaming());
    // The typed text was already in the row's name, so this shows that typing alone does not touch
    // the session.
    EXPECT_EQ(awake().sessions().first().name, QStringLiteral("Backup"));

    row->beginRename();
    EXPECT_EQ(row->renameField()->text(), QStringLiteral("Backup")) << "the field starts from the session's name again";
    row->renameField()->setText(QStringLiteral("Render"));
    QTest::keyClick(row->renameField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(row->isRenaming());
    EXPECT_EQ(awake().sessions().first().name, QStringLiteral("Render"));
    // The session's name changed and the view redrew, yet the row is the same object, so pointers
    // to it stay usable across a rename.
    EXPECT_EQ(rowFor(view, *id), row) << "the row is kept across redraws";
    EXPECT_EQ(row->findChild<KitText*>(QStringLiteral("sessionTitle"))->text(), QStringLiteral("Render"));
}

TEST_F(PowerPages, endAllSessionsEndsEverythingAndClearsTheMessage) {
    KeepAwakeSessionsView view(awake(), [this] { return clock->wallNow(); });
    ASSERT_TRUE(awake().startSession(KeepAwakeLength::duration(600)));
    ASSERT_TRUE(awake().startSession(KeepAwakeLength::indefinitely()));
    // Puts a message in place first, so that its absence at the end shows it was cleared and not
    // simply never set.
    awake().reportFailure(QStringLiteral("Something went wrong."));
    settle();
    view.findChild<QAbstractButton*>(QStringLiteral("endAll"))->click();
    settle();
    EXPECT_TRUE(awake().sessions().isEmpty());
    EXPECT_TRUE(awake().pendingSessions().isEmpty());
    EXPECT_EQ(awake().message(), std::nullopt);
    EXPECT_EQ(view.surface()->title()->text(), QStringLiteral("Preparing Session"));
    EXPECT_EQ(view.findChild<KitText*>(QStringLiteral("activeCount"))->text(), QStringLiteral("0 active sessions"));
    // With no session left there is nothing to say about the display, so this text is removed and
    // not left empty.
    EXPECT_EQ(view.findChild<KitText*>(QStringLiteral("displayDescription")), nullptr);
}

TEST_F(PowerPages, controlsCardStacksItsRowsFromTheController) {
    // The two lists of targets are empty, as these checks concern just the order of the card's
    // rows. The last function again supplies the fake clock's time.
    KeepAwakeControls card({awake(), [] { return QList<AwakeApplication>{}; }, [] { return QList<AwakeProcess>{}; },
                            [this] { return clock->wallNow(); }});
    EXPECT_EQ(card.rowNames(), (QStringList{"editor", "note"}));
    EXPECT_EQ(card.draft().minutesText, QStringLiteral("30"));

    awake().setMessage(QStringLiteral("Your timed session has ended."));
    settle();
    EXPECT_EQ(card.rowNames(), (QStringList{"message", "editor", "note"}));
    // Finds the message row anew on each call, since a new message may replace it.
    const auto symbolOf = [&card] {
        return card.findChild<QWidget*>(QStringLiteral("message"))->findChild<SymbolTile*>(QStringLiteral("symbol"))->symbol();
    };
    EXPECT_EQ(symbolOf(), QStringLiteral("info.circle"));
    // The same sentence is used as above on purpose: the symbol has to come from the way the
    // message was reported, not from its wording.
    awake().reportFailure(QStringLiteral("Your timed session has ended."));
    settle();
    EXPECT_EQ(symbolOf(), QStringLiteral("exclamationmark.triangle"));

    awake().setEnabled(false);
    settle();
    const QStringList off = card.rowNames();
    // Other rows may stand between the notice and the editor while Keep Awake is off, such as the
    // failure reported above. The test therefore pins just the first row and the last two.
    ASSERT_GE(off.size(), 3);
    EXPECT_EQ(off.first(), QStringLiteral("offNotice"));
    EXPECT_EQ(off.mid(off.size() - 2), (QStringList{"editor", "note"}));
    // Keep Awake is switched on and the message cleared before the session starts, so the final
    // row list holds neither a notice nor a message.
    awake().setEnabled(true);
    awake().setMessage(std::nullopt);
    ASSERT_TRUE(awake().startSession(KeepAwakeLength::duration(900)));
    settle();
    EXPECT_EQ(card.rowNames(), (QStringList{"sessions", "editor", "note"}));
    card.resize(720, 1200);
    KitEnvironment::setAppearance(&card, testing::lightAppearance());
    card.show();
    settle();
    testing::writeShot(card, QStringLiteral("keep-awake-controls"));
}

// A request sets the kind of session in the draft and nothing else. Name and minutes typed earlier
// have to come through each request unchanged.
TEST_F(PowerPages, controlsCardTakesTheRequestedKindAndKeepsTheRest) {
    awake().setRequestedSessionKind(KeepAwakeSessionKind::until);
    KeepAwakeControls card({awake(), [] { return QList<AwakeApplication>{}; }, [] { return QList<AwakeProcess>{}; },
                            [this] { return clock->wallNow(); }});
    card.draft().name = QStringLiteral("Upload");
    card.draft().minutesText = QStringLiteral("45");
    // The request was made before the card existed, but the draft still has its default kind,
    // because a hidden card does not act on it.
    EXPECT_EQ(card.draft().lengthChoice, KeepAwakeSessionKind::duration) << "nothing applies while hidden";
    card.show();
    settle();
    EXPECT_EQ(card.draft().lengthChoice, KeepAwakeSessionKind::until) << "a kind requested while hidden applies on showing";
    awake().setRequestedSessionKind(KeepAwakeSessionKind::file);
    settle();
    EXPECT_EQ(card.draft().lengthChoice, KeepAwakeSessionKind::file);
    // The card leaves the request with the controller, unlike the page, which empties it. Clearing
    // it is therefore a separate step below.
    EXPECT_EQ(awake().requestedSessionKind(), KeepAwakeSessionKind::file) << "the card never clears the request";
    EXPECT_EQ(card.draft().name, QStringLiteral("Upload"));
    EXPECT_EQ(card.draft().minutesText, QStringLiteral("45"));
    // Moves the draft away from the requested kind, so that the next two checks can tell an
    // ignored request from one that was applied.
    card.draft().lengthChoice = KeepAwakeSessionKind::duration;
    awake().setRequestedSessionKind(std::nullopt);
    settle();
    EXPECT_EQ(card.draft().lengthChoice, KeepAwakeSessionKind::duration) << "an empty request is ignored";
    // The same kind as before, but it was set to empty in between, so it counts as a new request
    // and overrides the choice made by hand.
    awake().setRequestedSessionKind(KeepAwakeSessionKind::file);
    settle();
    EXPECT_EQ(card.draft().lengthChoice, KeepAwakeSessionKind::file) << "the same kind requested again applies again";
}

} // namespace
} // namespace talvorn
