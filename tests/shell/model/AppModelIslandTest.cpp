/*
 * Exercises the island as the application model builds it: following stored settings, listing the
 * running timer, and letting its pages act on the application. Tests that need a live island build
 * one with makeIsland(), switch it on through the interface settings and wait until it runs, since
 * the stored change takes effect later. The page tests ask islandTabPages() for a factory, build
 * single pages from it and click their buttons, with recording callbacks or fake backends showing
 * what came of it. The timer's wording is checked apart from any island, as a plain function of a
 * run and a time.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandMediaCard.h"
#include "TALVORN/island/views/IslandClipboardTab.h"
#include "TALVORN/island/views/IslandNowTab.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "TALVORN/island/views/IslandEmptyCard.h"
#include "TALVORN/island/views/IslandMirrorTab.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "TALVORN/island/views/IslandShelfTab.h"
#include "TALVORN/shell/model/IslandTabPages.h"
#include "TALVORN/shell/model/IslandTimerInput.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include "platform/power/Power.h"
#include "platform/testing/FakeCalendarStore.h"
#include "platform/testing/FakeCameraSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeWindowSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace talvorn::testing {
namespace {

// The model's island on a virtual clock and a fake window system.
std::unique_ptr<IslandController> makeIsland(SceneTestModel& app) {
    // Only missing backends are filled in, so one a test has installed itself is kept. They go in
    // before the model is asked for its island.
    if (!app.platform.power) {
        platform::Power power;
        power.clock = std::make_unique<platform::FakeContinuousClock>();
        app.platform.power = std::make_unique<platform::Power>(std::move(power));
    }
    if (!app.platform.windowSystem)
        app.platform.windowSystem = std::make_unique<platform::FakeWindowSystem>();
    return app.model->makeIsland();
}

TEST(AppModelIslandTest, theIslandFollowsTheStoredNotchOptionsWithoutARestart) {
    SettingsTestModel app;
    std::unique_ptr<IslandController> island = makeIsland(app);
    ASSERT_TRUE(island);
    // Lets queued work run first, so a start that was merely pending would be caught by the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(island->isRunning()) << "a new user's island is off";

    ASSERT_TRUE(app.model->interfaceSettings().turnOnNotch(false).has_value());
    ASSERT_TRUE(waitUntil([&] { return island->isRunning(); }, 2000)) << "switched on by the stored change";
    ASSERT_TRUE(island->geometry());
    // The fake screen's top panel is 25 high: the virtual notch sits at its top centre.
    EXPECT_EQ(island->geometry()->notchArea().width(), 190);
    EXPECT_EQ(island->geometry()->menuBarHeight, 25);

    ASSERT_TRUE(app.model->interfaceSettings().setNotchPresence(NotchPresence::hover).has_value());
    // Read without a wait, as is the switch-off below: once the island runs, these changes have to
    // reach it before the setter returns.
    EXPECT_TRUE(island->behavior().opensOnHover);
    ASSERT_TRUE(app.model->interfaceSettings().setNotchEnabled(false).has_value());
    EXPECT_FALSE(island->isRunning());
}

TEST(AppModelIslandTest, theTimerIsListedByWhatItTimesWithTheTimeShownOrLeft) {
    // A fixed time makes each expected text exact, whatever the real clock says.
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // The anchor is given in seconds from now: ahead of now for the end of a countdown, behind it
    // for the start of a stopwatch. A paused value replaces it, which is why the paused cases
    // leave the anchor at 0.
    const auto run = [&](TimerMode mode, std::optional<FocusPhase> phase, double anchorSeconds,
                         std::optional<double> paused = std::nullopt) {
        return TimerRun{mode, phase, 600.0, now.addMSecs(qint64(anchorSeconds * 1000)), paused, 0};
    };
    // Time left is rounded up and time run is rounded down: 245.2 seconds left shows 4:06 (246
    // seconds) and 899.5 shows 15:00, while a stopwatch paused at 12.7 shows 0:12. A countdown 65
    // seconds past its end counts on as +1:05, and 3725 seconds run shows hours, 1:02:05. A focus
    // run without a phase is still titled Focus.
    const struct {
        TimerRun run;
        IslandTimer shown;
    } cases[] = {
        {run(TimerMode::countdown, std::nullopt, 245.2), {QStringLiteral("Timer"), QStringLiteral("4:06"), false}},
        {run(TimerMode::countdown, std::nullopt, -65), {QStringLiteral("Timer"), QStringLiteral("+1:05"), false}},
        {run(TimerMode::countdown, std::nullopt, 0, 90),
         {QStringLiteral("Timer \u00b7 paused"), QStringLiteral("1:30"), true}},
        {run(TimerMode::stopwatch, std::nullopt, -3725), {QStringLiteral("Stopwatch"), QStringLiteral("1:02:05"), false}},
        {run(TimerMode::stopwatch, std::nullopt, 0, 12.7),
         {QStringLiteral("Stopwatch \u00b7 paused"), QStringLiteral("0:12"), true}},
        {run(TimerMode::focus, FocusPhase::focus, 1500), {QStringLiteral("Focus"), QStringLiteral("25:00"), false}},
        {run(TimerMode::focus, std::nullopt, 60), {QStringLiteral("Focus"), QStringLiteral("1:00"), false}},
        {run(TimerMode::focus, FocusPhase::shortBreak, 300), {QStringLiteral("Break"), QStringLiteral("5:00"), false}},
        {run(TimerMode::focus, FocusPhase::longBreak, 0, 899.5),
         {QStringLiteral("Long Break \u00b7 paused"), QStringLiteral("15:00"), true}},
    };
    for (const auto& item : cases)
        EXPECT_EQ(islandTimerOf(item.run, now), item.shown) << item.shown.title.toStdString();
}

TEST(AppModelIslandTest, aStartedTimerJoinsTheIslandsActivities) {
    SettingsTestModel app;
    std::unique_ptr<IslandController> island = makeIsland(app);
    ASSERT_TRUE(island);
    ASSERT_TRUE(app.model->interfaceSettings().turnOnNotch(false).has_value());
    ASSERT_TRUE(waitUntil([&] { return island->isRunning(); }, 2000));
    // Searches the island's current list at each call and returns a copy, so the waits below see
    // every change; empty when no timer is listed.
    const auto timerShown = [&]() -> std::optional<IslandActivity> {
        for (const IslandActivity& activity : island->activities())
            if (activity.kind == IslandActivityKind::timer)
                return activity;
        return std::nullopt;
    };
    EXPECT_FALSE(timerShown());
    app.model->timer().startStopwatch();
    ASSERT_TRUE(waitUntil([&] { return timerShown().has_value(); }, 2000)) << "waited for the stopwatch on the island";
    EXPECT_EQ(timerShown()->title, QStringLiteral("Stopwatch"));
    app.model->timer().pause();
    // The first half guards the second: the timer could be off the list for a moment, and an empty
    // optional must not be read.
    ASSERT_TRUE(waitUntil([&] { return timerShown() && timerShown()->paused; }, 2000)) << "waited for the pause";
    EXPECT_EQ(timerShown()->title, QStringLiteral("Stopwatch \u00b7 paused"));
}

// Another tool changing all the time (here the modules' states, twenty times a second) does not hold
// the island's refresh back: a started stopwatch shows as soon as when all is quiet.
TEST(AppModelIslandTest, ChangesThatNeverStopDoNotHoldBackTheIslandsActivities) {
    SettingsTestModel app;
    std::unique_ptr<IslandController> island = makeIsland(app);
    ASSERT_TRUE(island);
    ASSERT_TRUE(app.model->interfaceSettings().turnOnNotch(false).has_value());
    ASSERT_TRUE(waitUntil([&] { return island->isRunning(); }, 2000));
    // The signal comes about every 20 ms against a limit of 1500 ms, so a refresh that started its
    // delay over at each change, with a delay longer than that gap, would never run and the wait
    // would fail.
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, app.model.get(), [&app] { emit app.model->moduleStatesChanged(); });
    busy.start(20);
    app.model->timer().startStopwatch();
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::ranges::any_of(island->activities(),
                                       [](const IslandActivity& a) { return a.kind == IslandActivityKind::timer; });
        },
        1500))
        << "waited for the stopwatch on the island while another tool kept changing";
}

// The open island's pages act on the application: the Clipboard page turns history on and opens its
// page with the island closed first; the Now page's Shelf button only switches the tab, Windows closes
// the island and opens the Windows page.
TEST(AppModelIslandTest, theOpenIslandsPagesActOnTheApplication) {
    SettingsTestModel app;
    QList<TalvornDestination> shown;
    int closes = 0;
    QList<IslandTab> tabs;
    // The result is a factory: given a tab and the island's actions, it builds that tab's page.
    // Destinations the pages ask for are recorded here instead of opening a window.
    const auto pages = islandTabPages(*app.model, [&](TalvornDestination page) { shown.push_back(page); });
    // The first action closes the island and the second selects a tab. The calendar, the third
    // field, is left out because no page built here needs it.
    const IslandTabActions island{[&] { ++closes; }, [&](IslandTab tab) { tabs.push_back(tab); }};
    // The factory returns a bare pointer and these pages have no parent, so the test takes
    // ownership.
    std::unique_ptr<QWidget> shelfPage(pages(IslandTab::shelf, island));
    EXPECT_NE(dynamic_cast<IslandShelfTab*>(shelfPage.get()), nullptr);

    std::unique_ptr<QWidget> clipboardPage(pages(IslandTab::clipboard, island));
    auto* clipboard = dynamic_cast<IslandClipboardTab*>(clipboardPage.get());
    ASSERT_NE(clipboard, nullptr);
    // Asks the model, not the page, so the wait below proves the click reached the application; a
    // missing state counts as off.
    const auto historyOn = [&] {
        const std::optional<ModuleState> state = app.model->moduleState(TalvornModule::clipboard);
        return state && state->isEnabled;
    };
    ASSERT_FALSE(historyOn()) << "a new user's history is off";
    EXPECT_FALSE(clipboard->state().enabled);
    clipboard->turnOnButton()->click();
    ASSERT_TRUE(waitUntil(historyOn, 3000)) << "waited for history to be switched on";
    clipboard->openButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(shown, QList<TalvornDestination>{TalvornDestination::clipboard});

    std::unique_ptr<QWidget> nowPage(pages(IslandTab::now, island));
    auto* now = dynamic_cast<IslandNowTab*>(nowPage.get());
    ASSERT_NE(now, nullptr);
    ASSERT_TRUE(app.model->media());
    ASSERT_NE(now->mediaCard(), nullptr) << "the media controls feed the Now tab's card";
    EXPECT_FALSE(now->mediaCard()->nowPlaying()) << "nothing was read yet";
    now->quickRow().button(IslandQuickRow::Button::shelf).click();
    EXPECT_EQ(tabs, QList<IslandTab>{IslandTab::shelf});
    EXPECT_EQ(closes, 1) << "Shelf keeps the island open";
    now->quickRow().button(IslandQuickRow::Button::windows).click();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(shown.last(), TalvornDestination::windows);
}

// The Today page shows the application's own island calendar, read only once the user allowed it; a
// colour the picker copies is told on the island, one the clipboard refused is not.
TEST(AppModelIslandTest, theTodayPageReadsTheIslandsCalendarAndACopiedColourIsTold) {
    // Both pointers are set inside the callback below and borrowed from then on, since the
    // platform takes ownership of the fakes.
    platform::FakeCalendarStore* store = nullptr;
    platform::FakePasteboard* pasteboard = nullptr;
    SceneTestModel app(std::nullopt, {}, [&](platform::Platform& platform) {
        auto calendars = std::make_unique<platform::FakeCalendarStore>();
        store = calendars.get();
        platform.calendarStore = std::move(calendars);
        auto clipboard = std::make_unique<platform::FakePasteboard>();
        pasteboard = clipboard.get();
        platform.pasteboard = std::move(clipboard);
    });
    std::unique_ptr<IslandController> island = makeIsland(app);
    ASSERT_TRUE(island);
    ASSERT_TRUE(app.model->interfaceSettings().turnOnNotch(false).has_value());
    ASSERT_TRUE(waitUntil([&] { return island->isRunning(); }, 2000)) << "waited for the island";
    // The island's own clock, which the feed reads its day from.
    const QDateTime now = app.platform.power->clock->wallNow();
    // One event, from one to two hours after the island's own time, so it is still to come when
    // the page reads the calendar.
    store->setEvents({platform::calendarEvent("plan", "Plan", now.addSecs(3600), now.addSecs(7200))});

    const auto pages = islandTabPages(*app.model, {});
    // No close or tab action is given, as nothing clicked here uses one. The calendar is borrowed
    // from the island, which is declared earlier and so outlives the page.
    std::unique_ptr<QWidget> page(pages(IslandTab::calendar, IslandTabActions{{}, {}, &island->calendar()}));
    auto* today = dynamic_cast<IslandCalendarTab*>(page.get());
    ASSERT_NE(today, nullptr) << "the Today page shows the island's calendar";
    EXPECT_EQ(today->state().access, IslandCalendarTab::Access::notAsked) << "nothing is read unasked";
    // The fake store keeps the time windows it was asked for; an empty list shows that building
    // the page made no query.
    EXPECT_TRUE(store->windows().isEmpty());
    auto* ask = dynamic_cast<IslandEmptyCard*>(today->rows().first());
    ASSERT_NE(ask, nullptr);
    // Clicking the card is what gives leave to read; the event can only appear on the page after
    // that.
    ask->button()->click();
    ASSERT_TRUE(waitUntil([&] { return today->state().events.size() == 1; }, 3000)) << "waited for the calendar";
    EXPECT_EQ(today->state().events.first().title, QStringLiteral("Plan"));

    // The components are 255, 138 and 61 out of 255, which is FF, 8A and 3D in hex.
    const PickedColor orange{QUuid::createUuid(), 1.0, 138 / 255.0, 61 / 255.0, now};
    app.model->colors().copy(orange, ColorFormat::hex);
    ASSERT_TRUE(island->notice());
    EXPECT_EQ(island->notice()->title, QStringLiteral("Color copied"));
    // Compared with what the clipboard really holds, so the notice has to show the same text that
    // was copied.
    EXPECT_EQ(island->notice()->detail, pasteboard->string());
    // The first notice has to go before the refused copy, or it would still be there and fail the
    // last check.
    island->dismissNotice();
    pasteboard->refuseWrites(true);
    app.model->colors().copy(orange, ColorFormat::hex);
    EXPECT_FALSE(island->notice()) << "a colour the clipboard refused was not copied";
}

// The Mirror page shows the application's one camera; its card switches the Camera module on, and the
// page then runs that camera while it is on screen.
TEST(AppModelIslandTest, theMirrorPageTurnsTheCameraOnAndRunsTheModelsCamera) {
    // Borrowed: addWebcam() puts the fake into the platform and hands back a pointer to it.
    platform::FakeCameraSystem* cameras = nullptr;
    SceneTestModel app(std::nullopt, {}, [&](platform::Platform& platform) { cameras = addWebcam(platform); });
    CameraController* camera = app.model->camera();
    ASSERT_TRUE(camera);
    ASSERT_FALSE(camera->isEnabled());
    const auto pages = islandTabPages(*app.model, {});
    std::unique_ptr<QWidget> page(pages(IslandTab::mirror, IslandTabActions{}));
    auto* mirror = dynamic_cast<IslandMirrorTab*>(page.get());
    ASSERT_NE(mirror, nullptr) << "the Mirror page is built";
    ASSERT_EQ(mirror->content(), IslandMirrorTab::Content::turnOn);
    // Relies on the assertion above: with the content at turnOn, the shown widget is the card with
    // the button.
    dynamic_cast<IslandEmptyCard*>(mirror->shown())->button()->click();
    ASSERT_TRUE(waitUntil([&] { return camera->isEnabled(); }, 2000)) << "the Camera module was not switched on";

    // Switching the module on is not enough to run the camera; the page has to be on screen as
    // well.
    page->show();
    ASSERT_TRUE(waitUntil([&] { return cameras->live(); }, 3000)) << "the page did not start the camera";
    // The camera is held in the name of this very page, not of the module or the island.
    EXPECT_EQ(camera->owner(), mirror->viewID());
    // Only the page goes; the model and its controller live on, so the camera has to stop because
    // its viewer has gone. The mirror pointer is dead from here.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return !cameras->live(); }, 3000)) << "the camera outlived the page";
}

} // namespace
} // namespace talvorn::testing
