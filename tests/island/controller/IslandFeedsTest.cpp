/*
 * Runs an IslandController against scripted fakes and checks which activities, notices and ear
 * buttons come out of calls, tasks, power changes, captures, drags and full-screen windows. The
 * fixture owns the fakes and make() wires them into a controller; a test then scripts a source,
 * moves the fake clock, lets Qt deliver events and reads the controller's state. Sound and ringing
 * calls are read on worker threads, so those fakes lock a mutex and the tests wait for a result
 * instead of expecting it at once. Options go in through make() or applyOptions(), while flags
 * behind callbacks, such as tasksOn, are read anew at each call. A few tests need no controller
 * and check application naming, the choice of a call, the panel's spring and the time-left text
 * directly.
 */
#include "TALVORN/devices/audio/AudioAppActivity.h"
#include "TALVORN/island/controller/CallWatch.h"
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "TALVORN/island/views/IslandButton.h"
#include "TALVORN/island/views/IslandDropView.h"
#include "TALVORN/island/views/IslandView.h"
#include "platform/testing/FakeOverlayWindowing.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakeWindowSystem.h"
#include "shared/BatterySnapshot.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::AudioSystem;
using platform::KeyModifier;

// The id doubles as the listed name. An expected call name that differs from the id, such as Zoom
// for us.zoom.Zoom, therefore comes from the call watch, while the browser chromium keeps the name
// it was listed under.
AudioAppActivity app(const QString& id, qint32 pid, bool microphone = true, bool isApp = true) {
    return AudioAppActivity{id, id, pid, microphone, isApp, {}, false};
}

TEST(AudioAppActivity, NamesMergesAndSortsTheRecordingPrograms) {
    const qint64 own = 500;
    // Seven streams end as four entries: the one with our own pid 500 and the one with pid 0 drop
    // out, and the two of pid 40 merge. The sixth value marks a paused stream and the seventh a
    // recording of a monitor, which is why arecord is expected off the microphone.
    AudioSystem::InputUse zoom{1, 40, QStringLiteral("zoom"), QStringLiteral("ZOOM VoiceEngine"), {}, true, false};
    AudioSystem::InputUse zoomAgain{2, 40, QStringLiteral("zoom"), {}, {}, false, false};
    AudioSystem::InputUse ours{3, own, QStringLiteral("TALVORN"), {}, {}, false, false};
    AudioSystem::InputUse noProcess{4, 0, {}, QStringLiteral("loopback"), {}, false, false};
    AudioSystem::InputUse flatpak{5, 77, QStringLiteral("app"), QStringLiteral("Recorder"),
                                  QStringLiteral("org.gnome.SoundRecorder"), false, false};
    AudioSystem::InputUse bare{6, 81, QStringLiteral("arecord"), {}, {}, false, true};
    AudioSystem::InputUse process10{7, 10, {}, {}, {}, false, false};
    AudioAppNaming naming;
    // Pid 40 alone is identified, so it alone is expected to count as an application. Pid 77 falls
    // back to the id and name its stream carries, and pids 81 and 10, which have no application
    // id, become pid.81 and pid.10 with a "Process" name.
    naming.identify = [](qint64 pid) { return pid == 40 ? std::optional(QStringLiteral("Zoom")) : std::nullopt; };
    naming.name = [](const QString& id) {
        return id == QLatin1String("Zoom") ? std::optional(QStringLiteral("Zoom Workplace")) : std::nullopt;
    };
    const QList<AudioAppActivity> apps =
        audioAppActivity({zoom, zoomAgain, ours, noProcess, flatpak, bare, process10}, naming, own);
    const QList<AudioAppActivity> expected{
        // Sorted by name, numbers as numbers: "Process 10" before "Process 81".
        {QStringLiteral("pid.10"), QStringLiteral("Process 10"), 10, true, false, {}, false},
        // A monitor's recording is no microphone use.
        {QStringLiteral("pid.81"), QStringLiteral("Process 81"), 81, false, false, {}, false},
        {QStringLiteral("org.gnome.SoundRecorder"), QStringLiteral("Recorder"), 77, true, false, {}, false},
        // Two streams of one application, one paused: one entry, on the microphone.
        {QStringLiteral("Zoom"), QStringLiteral("Zoom Workplace"), 40, true, true, {}, false},
    };
    EXPECT_EQ(apps, expected) << "our own process and a stream of no process are left out";
}

TEST(CallWatchChoose, PicksTheCallFromTheRecordingApplications) {
    // Chosen to differ from the 10 s start of the call already under way below, so the resulting
    // start tells a kept call (10 s) from a new one (50 s).
    const auto now = 50s;
    struct Case {
        const char* what;
        QList<AudioAppActivity> apps;
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };
    const QList<Case> cases{
        {"a known call application", {app("us.zoom.Zoom", 4)}, QStringLiteral("us.zoom.Zoom"), QStringLiteral("Zoom")},
        {"a known one before a browser listed earlier",
         {app("firefox", 3), app("discord", 4)}, QStringLiteral("discord"), QStringLiteral("Discord")},
        {"two browsers: the first in the list", {app("chromium", 3), app("firefox", 4)}, QStringLiteral("chromium"),
         QStringLiteral("chromium")},
        {"an application neither a call application nor a browser", {app("org.gnome.SoundRecorder", 3)}, {}, {}},
        {"a call application that is not using the microphone", {app("slack", 3, false)}, {}, {}},
        {"a bare program under a call application's id", {app("slack", 3, true, false)}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<IslandCall> call = CallWatch::choose(c.apps, std::nullopt, now);
        // Comparing optionals covers both outcomes in one check: a case that expects no call fails
        // if one is chosen, and a case that expects a call fails if there is none or a different
        // one.
        EXPECT_EQ(call ? std::optional(call->bundleID) : std::nullopt, c.bundleID) << c.what;
        if (call) {
            EXPECT_EQ(call->name, *c.name) << c.what;
            EXPECT_EQ(call->since, now) << c.what;
        }
    }
    // The earlier call is Slack in process 3. The same id under process 3 returns it unchanged,
    // while the same id under process 9 starts at `now`, so a call's identity includes the process
    // and not just the application.
    const IslandCall going{QStringLiteral("slack"), QStringLiteral("Slack"), 3, 10s};
    EXPECT_EQ(CallWatch::choose({app("slack", 3)}, going, now), going) << "the same process keeps its start";
    EXPECT_EQ(CallWatch::choose({app("slack", 9)}, going, now)->since, now) << "a restarted one is a new call";
}

// Sound that the test scripts from the main thread while detection reads it on a worker.
struct ScriptedSound {
    // Guards `running` and `apps`, which the main thread writes and a worker reads. `listings` is
    // atomic instead, because tests read it without taking the lock.
    std::mutex mutex;
    bool running = false;
    QList<AudioAppActivity> apps;
    std::atomic<int> listings = 0;

    // Both values change under one lock, so a reader never sees half an update. A look that asks
    // for them one after the other can still fall between two calls of set(), since each source
    // function locks on its own.
    void set(bool microphoneRuns, QList<AudioAppActivity> recording) {
        std::lock_guard guard(mutex);
        running = microphoneRuns;
        apps = std::move(recording);
    }
    // The returned functions capture this object and the two pointers pass straight through, so
    // the sound, the windows and the keys must all outlive the call watch that receives them.
    CallWatch::Sources sources(platform::WindowSystem* windows, platform::KeySender* keys) {
        CallWatch::Sources s;
        s.inputIsRunning = [this]() -> std::expected<bool, platform::PlatformError> {
            std::lock_guard guard(mutex);
            return running;
        };
        s.audioApps = [this]() -> std::expected<QList<AudioAppActivity>, platform::PlatformError> {
            std::lock_guard guard(mutex);
            // Counts how often the application list was asked for. Tests use it to wait for
            // further looks, and to prove that a watch that is switched off never looks.
            ++listings;
            return apps;
        };
        s.windows = windows;
        s.keys = keys;
        return s;
    }
};

// A ringing call the test scripts; read and pressed on the watch's worker.
struct ScriptedIncomingCalls final : IncomingCallSource {
    std::optional<IncomingCall> read() override {
        std::lock_guard guard(mutex);
        return ringing;
    }
    bool press(IncomingCallAction action, const QString& id) override {
        std::unique_lock guard(mutex);
        // Recorded before the wait, so a held press counts as soon as it arrives. That lets a test
        // tell a second press that was ignored from one that merely has not finished.
        presses.push_back({action, id});
        // A held press waits (at most 5 s) until let go, so the test sees it under way: a press that
        // ends before the controller looks is told at once, with no busy moment.
        letGo.wait_for(guard, std::chrono::seconds(5), [this] { return !holdPresses; });
        // Judged after the wait and not on arrival. If the call stops ringing or another id rings
        // while the press is held, the press fails, because the wait gives up the mutex and ring()
        // can change the call meanwhile.
        return ringing && ringing->id == id && pressSucceeds;
    }
    void hold(bool held) {
        {
            // The inner block frees the mutex before the notification below, so a woken press can
            // take it at once. Changing the flag under the lock keeps a press from testing the old
            // value and then missing the wake-up.
            std::lock_guard guard(mutex);
            holdPresses = held;
        }
        letGo.notify_all();
    }
    void reset() override {}
    void ring(std::optional<IncomingCall> call) {
        std::lock_guard guard(mutex);
        ringing = std::move(call);
    }
    // Guards the ringing call, the hold flag and the recorded presses between the test's thread
    // and the watch's worker. The condition variable waits on this same mutex.
    std::mutex mutex;
    std::condition_variable letGo;
    bool holdPresses = false;
    std::optional<IncomingCall> ringing;
    bool pressSucceeds = true;
    QList<std::pair<IncomingCallAction, QString>> presses;
};

// Keeps the handlers it is given and returns plain Watch objects, so no event comes by itself: a
// test sets `pointer` or `covered` and then calls `moved` or `activated`. A later registration
// replaces the earlier handler, and destroying a Watch does not clear it. Its single screen has id
// 1, and just that screen can be reported as covered.
class FakeDesktop final : public IslandDesktop {
public:
    QList<IslandScreen> screens() const override {
        return {{1, QStringLiteral("eDP-1"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1048)}};
    }
    QPointF pointerLocation() const override { return pointer; }
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)> handler) override {
        moved = std::move(handler);
        return std::make_unique<Watch>();
    }
    std::unique_ptr<Watch> watchActivation(std::function<void()> handler) override {
        activated = std::move(handler);
        return std::make_unique<Watch>();
    }
    bool frontApplicationCovers(const IslandScreen& screen) const override { return screen.id == 1 && covered; }

    std::function<void()> activated;
    std::function<void(PointerEvent, quint32)> moved;
    QPointF pointer{200, 400};
    bool covered = false;
};

// Remembers whether it is shown and the last outline it received, the two things the tests read
// back, and drops every other request. It never claims to be key, so no test here can depend on
// keyboard focus.
class NullSurface final : public IslandSurface {
public:
    void place(const QRectF&) override {}
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool visible = false;
    void setInputRegion(const QList<QRectF>&) override {}
    void setOutline(const IslandOutline& value) override { outline = value; }
    void makeKey() override {}
    void resignKey() override {}
    bool isKey() const override { return false; }
    IslandOutline outline;
};

// Public, so the tables' arrangements reach the fixture.
class IslandFeedsTest : public ::testing::Test {
public:
    IslandFeedsTest() {
        options.enabled = true;
        options.onDisplaysWithoutNotch = true;
        options.calls = true;
        // The codes that typed keys are compared with: the mute shortcut Alt+A must arrive as 38
        // and the leave shortcut Alt+Q as 24. A shortcut whose key is not in this layout has no
        // code a test could expect.
        QMap<QString, quint32> layout{{QStringLiteral("a"), 38}, {QStringLiteral("q"), 24}, {QStringLiteral("m"), 58},
                                      {QStringLiteral("v"), 55}, {QStringLiteral(" "), 65}};
        keys.setLayout(layout);
        // Window 11 belongs to process 4, the pid most tests give the calling application, and
        // window 12 to process 8, which stands for any other program. Process 5, used for a second
        // call, has no window, so tests that look at the front window stay with pid 4.
        for (const auto& [id, pid] : {std::pair<quint32, qint64>{11, 4}, {12, 8}}) {
            platform::WindowDescription window;
            window.id = id;
            window.pid = pid;
            window.ownerName = QStringLiteral("Program %1").arg(pid);
            window.frame = QRect(100, 100, 800, 600);
            windows.addWindow(window);
        }
    }

    ~IslandFeedsTest() override {
        // A look at the sound server under way reads the scripted sound: let it end first.
        controller.reset();
        // The fakes are members and are destroyed after this body ends, so no pooled work that
        // captured them may still be running when it returns.
        testing::waitForPooledWork();
    }

    // Builds a controller from the current options and fakes and returns a reference to it.
    // Calling it again replaces the controller, which leaves earlier references dangling; the new
    // one is built before the old one is destroyed, so both exist for a moment. Options changed
    // afterwards must be handed over with applyOptions().
    IslandController& make() {
        IslandController::Dependencies dependencies{clock,
                                           desktop,
                                           [this](IslandController&) {
                                               auto made = std::make_unique<NullSurface>();
                                               // The controller gets ownership, and the raw pointer
                                               // is kept so tests can read visibility and outline.
                                               // It is valid for as long as the controller holds
                                               // that surface, and it follows the newest
                                               // controller.
                                               surface = made.get();
                                               return made;
                                           },
                                           [this] { return inputs; },
                                           nullptr,
                                           nullptr,
                                           sound.sources(&windows, &keys)};
        // These callbacks read the fixture's members when they are called and not when they are
        // set. Changing microphoneMuteKnown, tasksOn or waitingAgent therefore takes effect on a
        // running controller without rebuilding it.
        dependencies.canToggleMicrophoneMute = [this] { return microphoneMuteKnown; };
        dependencies.toggleMicrophoneMute = [this] { ++microphoneMuteToggles; };
        dependencies.tasksEnabled = [this] { return tasksOn; };
        dependencies.showTasks = [this] { ++tasksShown; };
        dependencies.waitingAgentTask = [this] { return waitingAgent; };
        dependencies.focusAgentSession = [this](const QUuid& id, std::function<void(bool)> done) {
            focusedAgents.append(id);
            // Answers before the call returns, so a test sees the outcome of a focus request,
            // including the fallback when no session is found, without waiting.
            done(agentFound);
        };
        dependencies.incomingCalls = incoming;
        dependencies.openApplication = [this](const QString& id) { opened.push_back(id); };
        dependencies.cancelTextRecognition = [this] { ++readingsCancelled; };
        controller = std::make_unique<IslandController>(std::move(dependencies), options);
        // Runs whatever construction left on the event loop, so a test starts from a controller
        // that has finished that work.
        QCoreApplication::processEvents();
        return *controller;
    }
    // The clock moves first and events run second, so anything the new time posts to the loop is
    // delivered before the test looks. An advance of zero just delivers pending events.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        QCoreApplication::processEvents();
    }
    bool callShown(const QString& title) const {
        return std::ranges::any_of(controller->activities(), [&](const IslandActivity& a) {
            // Matches the end of the title, so text in front of the application's name does not
            // matter to the tests.
            return a.kind == IslandActivityKind::call && a.title.endsWith(title);
        });
    }
    // Time passes in steps, the incoming-call watch reading meanwhile, until the island shows `call`'s banner.
    bool bannerShows(const IncomingCall& call) {
        // The limit of 3000 is not measured on the fake clock, which the waiting helper never
        // sees. Each try adds 250 ms of fake time, so much more or less than three fake seconds
        // may have passed when the banner appears.
        return testing::waitUntil(
            [&] {
                advance(250ms);
                return controller->notice() && controller->notice()->incomingCall == call;
            },
            3000);
    }
    // A press on a call's button has been answered.
    bool callActionEnded() {
        // Delivers events without moving the fake clock. The notice that follows a press therefore
        // cannot run out of time while the test waits for the answer.
        return testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !controller->noticeActionBusy();
            },
            3000);
    }
    // Time passes in steps, the call watch looking every 3 s, until `done` holds.
    bool runUntil(const std::function<bool()>& done) {
        // At 250 ms a try, a look due every 3 s comes round after twelve tries. Small steps with
        // events between them give the worker's result a chance to arrive before the next look is
        // due.
        return testing::waitUntil(
            [&] {
                advance(250ms);
                return done();
            },
            3000);
    }

    platform::FakeContinuousClock clock;
    FakeDesktop desktop;
    platform::FakeWindowSystem windows;
    platform::FakeKeySender keys;
    ScriptedSound sound;
    IslandNotchOptions options;
    IslandInputs inputs;
    // Declared after the clock, desktop, windows, keys and sound it refers to, so it would be
    // destroyed before them. The counters and lists its callbacks write are declared below and
    // would go even earlier, which is why the destructor resets it explicitly.
    std::unique_ptr<IslandController> controller;
    NullSurface* surface = nullptr;
    bool microphoneMuteKnown = false;
    int microphoneMuteToggles = 0;
    bool tasksOn = true;
    int tasksShown = 0;
    std::optional<QUuid> waitingAgent;
    bool agentFound = true;
    QList<QUuid> focusedAgents;
    // Shared with the controller's dependencies, so it stays alive while either side holds it,
    // including for a press still under way on a worker.
    std::shared_ptr<ScriptedIncomingCalls> incoming = std::make_shared<ScriptedIncomingCalls>();
    QStringList opened;
    int readingsCancelled = 0;
};

TEST_F(IslandFeedsTest, ACallApplicationOnTheMicrophoneShowsTheCallUntilTheMicrophoneIdles) {
    sound.set(true, {app("us.zoom.Zoom", 4)});
    // Taken before the controller exists. The first wait below delivers events without moving the
    // fake clock, so the call starts at exactly this time and its displayed age can be worked out
    // to the second.
    const auto start = clock.continuousNow();
    IslandController& island = make();
    ASSERT_TRUE(island.calls().isRunning());
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return callShown(QStringLiteral("Zoom"));
        },
        3000))
        << "waited for the first look, made at once, to show the call";
    EXPECT_EQ(island.phase(), IslandPhase::notice) << "a call that begins is announced";
    const int looks = sound.listings;
    // Waits for two more looks and at least 8 s, so a call that wrongly restarted at each look
    // would show a smaller age. Elapsed time of 8.25 s is cut to 8 and padded to two digits,
    // giving "0:08".
    EXPECT_TRUE(runUntil([&] { return sound.listings >= looks + 2 && clock.continuousNow() - start >= 8s; }));
    const QString shown = island.activities().first().shortText;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock.continuousNow() - start).count();
    EXPECT_EQ(shown, QStringLiteral("0:%1").arg(seconds, 2, 10, QLatin1Char('0')))
        << "the same call keeps the start of its first look, two looks later";

    sound.set(false, {app("us.zoom.Zoom", 4)});
    EXPECT_TRUE(runUntil([&] { return !callShown(QStringLiteral("Zoom")); }))
        << "Zoom still runs, but the microphone is idle: the call ends";
}

TEST_F(IslandFeedsTest, CallsAreNotWatchedWhenTheIslandDoesNotShowThem) {
    options.calls = false;
    sound.set(true, {app("us.zoom.Zoom", 4)});
    IslandController& island = make();
    EXPECT_FALSE(island.calls().isRunning());
    // Ten seconds would cover three looks at the 3 s pace, so a count of zero means the watch is
    // off and not merely early.
    advance(10s);
    EXPECT_EQ(sound.listings, 0);
    options.calls = true;
    island.applyOptions(options);
    EXPECT_TRUE(island.calls().isRunning());
    options.enabled = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.calls().isRunning()) << "switching the island off stops the watch";
}

TEST_F(IslandFeedsTest, LeavingTakesASecondPressWithinThreeSecondsAndTypesTheClientsKeyOnlyIntoTheCall) {
    sound.set(true, {app("us.zoom.Zoom", 4)});
    IslandController& island = make();
    ASSERT_TRUE(testing::waitUntil([&] { return island.calls().call().has_value(); }, 3000));
    // Puts another program in front first. Bringing the call forward then shows as a change from
    // window 12 to 11, and a press that merely asks leaves 12 in place.
    windows.setActiveWindow(12);

    island.performEarControl(IslandEarControl::callLeave);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Click again to leave the call"));
    EXPECT_FALSE(island.notice()->detail) << "Zoom binds a key to leave";
    EXPECT_TRUE(keys.sent().isEmpty());

    // The first press has expired by 3.1 s, so the press here arms the question anew. The third
    // comes 1 s after it, at 4.1 s, and is within the three seconds counted from the second press,
    // so it leaves the call.
    advance(3100ms);
    island.performEarControl(IslandEarControl::callLeave);
    EXPECT_TRUE(keys.sent().isEmpty()) << "after three seconds a press only asks again";
    EXPECT_EQ(windows.activeWindow(), 12u);

    advance(1s);
    island.performEarControl(IslandEarControl::callLeave);
    EXPECT_EQ(windows.activeWindow(), 11u) << "the call's window comes forward";
    // The window is activated at once and the key follows after this delay, so that the window has
    // time to take the front. Checking the sent keys before advancing would find none.
    advance(CallWatch::beforeTyping);
    ASSERT_EQ(keys.sent().size(), 1);
    EXPECT_EQ(keys.sent().first().keyCode, 24u) << "Alt+Q, Zoom's own leave key on Linux";
    EXPECT_EQ(keys.sent().first().modifiers, platform::KeyModifiers(KeyModifier::alt));
}

TEST_F(IslandFeedsTest, AKeyIsNotTypedWhenAnotherWindowTookTheFrontBeforeIt) {
    sound.set(true, {app("us.zoom.Zoom", 4)});
    IslandController& island = make();
    ASSERT_TRUE(testing::waitUntil([&] { return island.calls().call().has_value(); }, 3000));
    island.performEarControl(IslandEarControl::callMute);
    island.performEarControl(IslandEarControl::callMute);
    EXPECT_EQ(island.calls().pendingSends(), 2) << "two quick presses are sent one after the other";
    // Takes the front between the first send's activation and its typing. The front window has to
    // be checked again right before the key goes out, because the shortcut would otherwise land in
    // whichever program came forward.
    windows.setActiveWindow(12);
    advance(CallWatch::beforeTyping);
    EXPECT_TRUE(keys.sent().isEmpty()) << "the editor came to the front: Alt+A must not reach it";
    // The second press brings the call forward again and types once.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            clock.advance(10ms);
            return !keys.sent().isEmpty();
        },
        3000));
    // One key for two presses: the send that lost the front is dropped and not retried, and the
    // second press makes its own attempt.
    EXPECT_EQ(keys.sent().size(), 1);
    EXPECT_EQ(keys.sent().first().keyCode, 38u);
}

TEST_F(IslandFeedsTest, OnlyTheControlsTheClientBindsAreOfferedAndALeaveWithoutAKeyBringsTheCallForward) {
    sound.set(true, {app("org.telegram.desktop", 4)});
    IslandController& island = make();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return callShown(QStringLiteral("Telegram"));
        },
        3000));
    // The notice announcing the call occupies the island first. Dismissing it brings back the
    // compact phase, in which the ear buttons are checked.
    island.dismissNotice();
    island.refreshActivities(false);
    ASSERT_EQ(island.phase(), IslandPhase::compact);
    EXPECT_EQ(island.earControls(), QList<IslandEarControl>{IslandEarControl::callLeave});
    island.performEarControl(IslandEarControl::callLeave);
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Telegram comes forward so you can hang up"));
    // Set after the question was asked, so window 11 in front can be credited to the confirming
    // press alone.
    windows.setActiveWindow(12);
    island.performEarControl(IslandEarControl::callLeave);
    EXPECT_EQ(windows.activeWindow(), 11u);
    advance(1s);
    EXPECT_TRUE(keys.sent().isEmpty());

    // A different id and process replace the Telegram call. The buttons must follow the new
    // client: Zoom binds keys for mute and camera, so both join the leave button.
    sound.set(true, {app("us.zoom.Zoom", 5)});
    ASSERT_TRUE(runUntil([&] { return callShown(QStringLiteral("Zoom")); }));
    island.dismissNotice();
    island.refreshActivities(false);
    EXPECT_EQ(island.earControls(), (QList<IslandEarControl>{IslandEarControl::callMute, IslandEarControl::callCamera,
                                                             IslandEarControl::callLeave}));
}

TEST_F(IslandFeedsTest, MuteTogglesTheInputWhereTheAudioDevicesKnowItAndOtherwiseTypesTheClientsKey) {
    sound.set(true, {app("us.zoom.Zoom", 4)});
    IslandController& island = make();
    ASSERT_TRUE(testing::waitUntil([&] { return island.calls().call().has_value(); }, 3000));
    windows.setActiveWindow(12);
    island.performEarControl(IslandEarControl::callMute);
    advance(CallWatch::beforeTyping + 100ms);
    ASSERT_EQ(keys.sent().size(), 1) << "the audio devices don't know the input's mute: Zoom's own Alt+A";
    EXPECT_EQ(keys.sent().first().keyCode, 38u);
    EXPECT_EQ(microphoneMuteToggles, 0);

    // Switches the running controller to the input's own mute. From here a press must raise the
    // toggle count while the number of sent keys stays at one and window 12 stays in front.
    microphoneMuteKnown = true;
    windows.setActiveWindow(12);
    island.performEarControl(IslandEarControl::callMute);
    advance(CallWatch::beforeTyping + 100ms);
    EXPECT_EQ(microphoneMuteToggles, 1);
    EXPECT_EQ(keys.sent().size(), 1) << "muted by the input: nothing is typed";
    EXPECT_EQ(windows.activeWindow(), 12u) << "and the call is not brought forward";

    // A client with no mute key of its own is offered mute through the input.
    sound.set(true, {app("org.telegram.desktop", 5)});
    ASSERT_TRUE(runUntil([&] { return callShown(QStringLiteral("Telegram")); }));
    island.dismissNotice();
    island.refreshActivities(false);
    EXPECT_EQ(island.earControls(), (QList<IslandEarControl>{IslandEarControl::callMute, IslandEarControl::callLeave}));
    island.performEarControl(IslandEarControl::callMute);
    EXPECT_EQ(microphoneMuteToggles, 2);
    // No refresh follows, yet mute disappears from the next answer: earControls() asks whether the
    // input's mute is known each time it is called.
    microphoneMuteKnown = false;
    EXPECT_EQ(island.earControls(), QList<IslandEarControl>{IslandEarControl::callLeave});
}

// Without an agent the task's own title leads the notice, as in "Build stopped with a problem".
// With an agent the agent's name leads, as in "Codex finished", and the title moves to the detail.
IslandTask task(const char* id, IslandTaskState state, const char* title = "Build",
                std::optional<QString> agent = std::nullopt, const char* detail = "") {
    return IslandTask{QString::fromLatin1(id), QString::fromLatin1(title), std::move(agent), state,
                      QString::fromLatin1(detail)};
}

TEST_F(IslandFeedsTest, ATaskNotificationIsCoveredOnlyWhenItsNoticeWillBeSeen) {
    using S = IslandTaskState;
    struct Case {
        const char* what;
        // Options are arranged before the island is made, the rest on the running island.
        bool onRunningIsland;
        // Receives the fixture as an argument because the arrangements without a running island
        // must change the options before make(), while the others need the controller to exist.
        std::function<void(IslandFeedsTest&)> arrange;
        bool completed;
        bool failed;
        bool waiting;
    };
    const QList<Case> cases{
        {"on, notices replacing the desktop's", false, [](IslandFeedsTest&) {}, true, true, true},
        {"the island off", false, [](IslandFeedsTest& t) { t.options.enabled = false; }, false, false, false},
        {"notices not replacing the desktop's", false,
         [](IslandFeedsTest& t) { t.options.replacesNotifications = false; }, false, false, false},
        {"no notices", false, [](IslandFeedsTest& t) { t.options.notices = false; }, false, false, false},
        {"the tasks module off", false, [](IslandFeedsTest& t) { t.tasksOn = false; }, false, false, false},
        {"the waiting agent hidden", false,
         [](IslandFeedsTest& t) { t.options.hiddenActivities = QStringList{QStringLiteral("agent")}; }, true, true,
         false},
        {"the island open", true, [](IslandFeedsTest& t) { t.controller->open(false); }, false, false, false},
        {"hidden for a full-screen window", true,
         [](IslandFeedsTest& t) {
             // Changing the flag alone tells the controller nothing. The activation call starts
             // the check, and the clock must then pass the delay before the island hides.
             t.desktop.covered = true;
             t.desktop.activated();
             t.advance(IslandController::fullScreenCheckDelay + 50ms);
         },
         false, false, false},
        {"an incoming call on show", true,
         [](IslandFeedsTest& t) {
             IslandNotice ringing;
             ringing.kind = IslandNoticeKind::message;
             ringing.title = QStringLiteral("Anna");
             ringing.incomingCall = IncomingCall{QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("Anna"),
                                                 QStringLiteral("Phone")};
             ringing.seconds = 60;
             t.controller->showNotice(ringing);
         },
         false, false, false},
        {"text being read", true,
         [](IslandFeedsTest& t) {
             t.controller->textRecognitionChanged(IslandTextRecognition{true, true, 0.3, false, {}});
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        // Starts each case from default options and restores the flags an earlier case may have
        // changed, so the order of the table does not matter. The controller is rebuilt as well,
        // which discards an open island, a notice or a reading left by the previous case.
        options = IslandNotchOptions{};
        options.enabled = true;
        options.onDisplaysWithoutNotch = true;
        options.replacesNotifications = true;
        tasksOn = true;
        desktop.covered = false;
        if (!c.onRunningIsland)
            c.arrange(*this);
        IslandController& island = make();
        if (c.onRunningIsland)
            c.arrange(*this);
        EXPECT_EQ(island.coversTaskNotification(S::completed), c.completed) << c.what;
        EXPECT_EQ(island.coversTaskNotification(S::failed), c.failed) << c.what;
        EXPECT_EQ(island.coversTaskNotification(S::waitingForUser), c.waiting) << c.what;
        // Expected in every case, even with all options on: a running or cancelled task has no
        // notice that could stand in for the desktop's.
        EXPECT_FALSE(island.coversTaskNotification(S::running)) << c.what;
        EXPECT_FALSE(island.coversTaskNotification(S::cancelled)) << c.what;
    }
}

TEST_F(IslandFeedsTest, ATaskThatWasRunningAnnouncesItsEndAndOneSeenFirstFinishedDoesNot) {
    options.replacesNotifications = true;
    IslandController& island = make();
    // Sets the baseline without announcing anything. What follows is judged against it: build goes
    // from running to failed and speaks, old stays completed, and new is first seen already
    // finished.
    island.knowTasks({task("build", IslandTaskState::running), task("old", IslandTaskState::completed)});
    island.tasksChanged({task("build", IslandTaskState::failed, "Build", std::nullopt, "Exit code 2"),
                         task("old", IslandTaskState::completed), task("new", IslandTaskState::completed, "Export")});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->kind, IslandNoticeKind::problem);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Build stopped with a problem"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Exit code 2"));
    island.handleClick(island.pointerRect().center());
    EXPECT_EQ(tasksShown, 1) << "a click shows the tasks page";

    island.dismissNotice();
    // This list also leaves out build, old and new, so one call covers both silent cases. It makes
    // the agent's task known as unfinished, which the next change needs in order to announce its
    // end.
    island.tasksChanged({task("agent", IslandTaskState::waitingForUser, "Fix the parser", QStringLiteral("Codex"))});
    EXPECT_FALSE(island.notice()) << "a task seen for the first time, and tasks no longer listed, say nothing";
    island.tasksChanged({task("agent", IslandTaskState::completed, "Fix the parser", QStringLiteral("Codex"))});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Codex finished"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Fix the parser")) << "an agent's task shows its own title";
    EXPECT_EQ(island.notice()->shortText, QStringLiteral("✓"));

    island.dismissNotice();
    tasksOn = false;
    // The task has to be seen running again first, since a task that was already finished would
    // stay silent for a different reason than the module being off.
    island.tasksChanged({task("agent", IslandTaskState::running)});
    island.tasksChanged({task("agent", IslandTaskState::failed)});
    EXPECT_FALSE(island.notice()) << "nothing while the tasks module is off";
}

TEST_F(IslandFeedsTest, ARingingCallIsShownWhileTheIslandMayShowItAndOnePressAnswersIt) {
    const IncomingCall anna{QStringLiteral("a1"), QStringLiteral("com.apple.mobilephone"), QStringLiteral("Anna"),
                            QStringLiteral("Phone")};
    const auto ringingShown = [&] {
        QCoreApplication::processEvents();
        clock.advance(250ms);
        return controller->notice() && controller->notice()->incomingCall == anna;
    };
    IslandController& island = make();
    ASSERT_TRUE(island.incomingCalls().isRunning());
    island.open(false);
    incoming->ring(anna);
    // The comma operator moves the time and then yields the comparison. This waits on the watch
    // and not on the banner, because the open island holds the banner back and its absence means
    // something only once the call is known.
    ASSERT_TRUE(testing::waitUntil([&] { return (advance(250ms), island.incomingCalls().call() == anna); }, 3000));
    EXPECT_FALSE(island.notice()) << "not shown over the open island";
    island.close();
    desktop.covered = true;
    desktop.activated();
    advance(IslandController::fullScreenCheckDelay + 50ms);
    ASSERT_TRUE(island.isHiddenForFullScreen());
    desktop.covered = false;
    desktop.activated();
    advance(IslandController::fullScreenCheckDelay + 50ms);
    ASSERT_TRUE(island.notice()) << "shown once the island is back";
    EXPECT_EQ(island.notice()->title, QStringLiteral("Anna"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Incoming call · Phone"));
    IslandNotice ordinary;
    ordinary.title = QStringLiteral("Charging");
    island.showNotice(ordinary);
    EXPECT_EQ(island.notice()->title, QStringLiteral("Anna")) << "a ringing call is not displaced";

    incoming->pressSucceeds = false;
    // Holding the press keeps the first one under way while the second arrives. The press will
    // also fail once released, since pressSucceeds is off, which leads to the notice asking the
    // user to open the application.
    incoming->hold(true);
    island.respondToIncomingCall(IncomingCallAction::decline);
    island.respondToIncomingCall(IncomingCallAction::decline);
    EXPECT_TRUE(island.noticeActionBusy());
    incoming->hold(false);
    ASSERT_TRUE(callActionEnded());
    EXPECT_EQ(incoming->presses.size(), 1) << "a second press while one is under way is ignored";
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Open Phone to decline"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("The call changed or its button is unavailable."));
    // The failure notice keeps the call's application, so a click on it opens that application by
    // the call's bundleID.
    island.handleClick(island.pointerRect().center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("com.apple.mobilephone")});

    // Rings again with another id: answered, the notice goes and nothing else shows.
    const IncomingCall again{QStringLiteral("a2"), anna.bundleID, anna.name, anna.app};
    // The failed press belonged to a1. The new id makes this a separate call, so the watch has a
    // change to report and the banner returns.
    incoming->ring(again);
    incoming->pressSucceeds = true;
    ASSERT_TRUE(bannerShows(again));
    island.respondToIncomingCall(IncomingCallAction::answer);
    ASSERT_TRUE(callActionEnded());
    EXPECT_FALSE(island.notice());

    incoming->ring(anna);
    ASSERT_TRUE(testing::waitUntil(ringingShown, 3000));
    incoming->ring(std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return (advance(250ms), !island.notice()); }, 3000))
        << "a call that stops ringing takes its notice down";
    options.notices = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.incomingCalls().isRunning()) << "watched only while the island shows notices";
}

// A user rests the pointer on Answer before clicking it, for as long as it takes: the hover that opens
// the island never takes a ringing call's banner away, and a call still ringing when the island
// closes (it was opened by a click) is shown again.
TEST_F(IslandFeedsTest, ACallsBannerStaysUnderARestingPointerAndComesBackWhenTheIslandCloses) {
    options.presence = IslandNotchOptions::Presence::hover;
    const IncomingCall anna{QStringLiteral("a1"), QStringLiteral("org.gnome.Calls"), QStringLiteral("Anna"),
                            QStringLiteral("Calls")};
    IslandController& island = make();
    ASSERT_TRUE(desktop.moved) << "the island follows the pointer";
    const auto pointAt = [&](QPointF point) {
        // The event carries no position, so the fake's pointer must be set before the handler
        // runs, or the controller would read the old place.
        desktop.pointer = point;
        desktop.moved(IslandDesktop::PointerEvent::mouseMoved, 0);
        QCoreApplication::processEvents();
    };
    incoming->ring(anna);
    ASSERT_TRUE(bannerShows(anna)) << "waited for the call's banner";
    // Covers a pointer that just arrives and rests of up to three seconds. With 0 ms the inner
    // loop does not run; with 3000 ms it makes thirty steps of 100 ms, delivering events in each.
    for (const auto rest : {0ms, 300ms, 1000ms, 3000ms}) {
        SCOPED_TRACE(rest.count());
        // Over Answer, in the strip along the banner's lower edge.
        const QRectF banner = island.pointerRect();
        // Vertical coordinates grow upwards here, so the rectangle's top() is its lower edge and
        // adding 20 moves into the strip of buttons. A quarter of the width left of the centre is
        // the middle of the left half.
        pointAt(QPointF(banner.center().x() - banner.width() / 4, banner.top() + 20));
        ASSERT_TRUE(banner.contains(desktop.pointer));
        for (auto waited = 0ms; waited < rest; waited += 100ms)
            advance(100ms);
        advance(0ms);
        EXPECT_EQ(island.phase(), IslandPhase::notice) << "the banner and its buttons are still there";
        ASSERT_TRUE(island.notice() && island.notice()->incomingCall == anna);
        // Leaves the banner and lets a second pass, so the next rest begins with a fresh hover and
        // does not continue the last one.
        pointAt(QPointF(200, 400));
        advance(1s);
    }
    const auto pressesBefore = incoming->presses.size();
    island.respondToIncomingCall(IncomingCallAction::answer);
    ASSERT_TRUE(callActionEnded());
    EXPECT_EQ(incoming->presses.size(), pressesBefore + 1) << "the click after the longest rest answered";

    const IncomingCall again{QStringLiteral("a2"), anna.bundleID, anna.name, anna.app};
    incoming->ring(again);
    ASSERT_TRUE(bannerShows(again));
    // Away from the buttons a click on a ringing banner has nothing to open. The test therefore
    // opens the island directly to see the banner go and return.
    island.handleClick(island.pointerRect().center());
    EXPECT_EQ(island.phase(), IslandPhase::notice) << "a click on the banner itself opens nothing";
    island.open(false);
    EXPECT_FALSE(island.notice()) << "opening takes the banner away";
    island.close();
    ASSERT_TRUE(island.notice()) << "the call still rings: its banner is back";
    EXPECT_EQ(island.notice()->incomingCall, again);
    EXPECT_EQ(island.phase(), IslandPhase::notice);
}

TEST_F(IslandFeedsTest, AFullScreenWindowInFrontHidesTheIslandAMomentAfterItComesForward) {
    options.calls = false;
    IslandController& island = make();
    ASSERT_TRUE(surface->visible);
    ASSERT_TRUE(desktop.activated) << "the island follows activations while it is on";
    island.open(false);
    desktop.covered = true;
    desktop.activated();
    // Still visible after 500 ms and hidden after 600 ms: the check delay must lie between the
    // two. Later steps use the constant itself, which shows that reaching the delay exactly is
    // enough.
    advance(500ms);
    EXPECT_TRUE(surface->visible) << "the check waits for the window to settle";
    advance(100ms);
    EXPECT_TRUE(island.isHiddenForFullScreen());
    EXPECT_FALSE(surface->visible);
    EXPECT_FALSE(island.isOpen()) << "an open island closes as it hides";

    desktop.covered = false;
    desktop.activated();
    advance(IslandController::fullScreenCheckDelay);
    EXPECT_FALSE(island.isHiddenForFullScreen());
    EXPECT_TRUE(surface->visible);

    // Takes effect when the activities are refreshed, because the controller fetches the inputs
    // through a callback. The refresh must come before the activation, or the check would not know
    // about the waiting agent.
    inputs.agentWaiting = QStringLiteral("Claude Code");
    island.refreshActivities(false);
    desktop.covered = true;
    desktop.activated();
    advance(IslandController::fullScreenCheckDelay);
    EXPECT_TRUE(surface->visible) << "an agent waiting for an answer keeps the island in sight";

    options.hidesInFullScreen = false;
    // The waiting agent is removed too, as it would keep the island in sight by itself. `covered`
    // is still true, so the option is the one thing left that can keep the island visible.
    inputs.agentWaiting.reset();
    island.applyOptions(options);
    island.refreshActivities(false);
    EXPECT_TRUE(surface->visible) << "not hidden with the option off";
}

// The notice's buttons as the island draws them, clicked: a ringing call answered once while its press is
// under way, and the reading's Cancel stopping only a reading that still runs.
// A compact activity with ear buttons (a running timer's pause and stop) still shows its time while
// the pointer is elsewhere: the buttons take the ear's place only while the island is hovered.
TEST_F(IslandFeedsTest, ACompactTimerShowsItsTimeUntilThePointerBringsItsButtons) {
    // Set before the controller is made, so the timer is among the first inputs it reads.
    inputs.timer = IslandTimer{QStringLiteral("Stopwatch"), QStringLiteral("0:42"), false};
    IslandController& island = make();
    IslandView view;
    view.resize(760, 440);
    view.follow(island);
    ASSERT_TRUE(testing::waitUntil([&] { return (advance(250ms), !island.activities().isEmpty()); }, 3000))
        << "waited for the timer's activity";
    ASSERT_FALSE(island.earControls().isEmpty()) << "a timer offers pause and stop";
    ASSERT_FALSE(island.hovering());
    ASSERT_TRUE(view.state());
    // The controller's list of ear controls is not empty, yet the drawn state has none. What is
    // offered and what is drawn are separate, and hovering connects them.
    EXPECT_FALSE(view.state()->earControls) << "no buttons drawn without the pointer, so the time shows";
    EXPECT_EQ(view.state()->activities.first().shortText, QStringLiteral("0:42"));
}

// The drop view sizes the island from its tile row, and draws the controller's own tiles, which the
// drop is judged against.
TEST_F(IslandFeedsTest, TheDropViewSizesTheIslandFromItsTileRowAndDrawsTheControllersTiles) {
    IslandController& island = make();
    IslandView view;
    view.resize(760, 440);
    view.follow(island);
    island.dragEntered(IslandController::draggedContent(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))}));
    ASSERT_EQ(island.phase(), IslandPhase::drop);
    // The controller's height and the view's row must come from the same number of tiles. If they
    // drifted apart, the drawn tiles would no longer fill the height the check below expects of
    // them.
    EXPECT_DOUBLE_EQ(island.dropHeight(), IslandDropView::rowHeight(island.dropTiles().size()));
    const auto tiles = island.dropTiles();
    ASSERT_FALSE(tiles.isEmpty());
    for (const auto& [target, rect] : tiles)
        EXPECT_DOUBLE_EQ(rect.height(), IslandDropView::tileHeight) << "the row's padding leaves the tile its height";
    ASSERT_EQ(surface->outline.tiles.size(), tiles.size());
    for (qsizetype n = 0; n < tiles.size(); ++n) {
        // An outline tile can hold other kinds of content, and get_if gives null for those, so the
        // pointer is checked before it is read. Comparing by index also requires the surface to
        // get the tiles in the controller's order.
        const auto* target = std::get_if<IslandDropTarget>(&surface->outline.tiles[n].what);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(*target, tiles[n].first);
    }
    ASSERT_TRUE(view.state());
    EXPECT_EQ(view.state()->dragged.count, 2);
}

// The ear buttons of the activities the island lists reach their tools; a tool the island was not
// given leaves its button doing nothing rather than failing.
TEST_F(IslandFeedsTest, TheAgentControlBringsTheWaitingSessionForwardOrShowsTheTasks) {
    IslandController& island = make();
    island.performEarControl(IslandEarControl::openSession);
    EXPECT_TRUE(focusedAgents.isEmpty());
    EXPECT_EQ(tasksShown, 1) << "no session waits";

    waitingAgent = QUuid::createUuid();
    island.performEarControl(IslandEarControl::openSession);
    EXPECT_EQ(focusedAgents, QList<QUuid>{*waitingAgent});
    EXPECT_EQ(tasksShown, 1) << "its terminal came forward";

    // The focus request is still made, so the list grows to two, but its answer is now false and
    // the controller falls back to the tasks page.
    agentFound = false;
    island.performEarControl(IslandEarControl::openSession);
    EXPECT_EQ(focusedAgents.size(), 2);
    EXPECT_EQ(tasksShown, 2) << "a session that is gone leads to the tasks";
}

TEST_F(IslandFeedsTest, TheTimerRecordingAndMusicEarButtonsReachTheirTools) {
    QStringList done;
    IslandController& island = make();
    island.performEarControl(IslandEarControl::pauseTimer);
    EXPECT_TRUE(done.isEmpty());
    // The controller from make() was given no timer callback, so its press did nothing. It is
    // removed before the second one is built, so the two never use the fakes at the same time.
    controller.reset();
    IslandController::Dependencies dependencies{clock, desktop,
                                                [this](IslandController&) {
                                                    auto made = std::make_unique<NullSurface>();
                                                    surface = made.get();
                                                    return made;
                                                },
                                                [this] { return inputs; }, nullptr, nullptr,
                                                sound.sources(&windows, &keys)};
    dependencies.toggleTimer = [&] { done.append(QStringLiteral("toggle")); };
    dependencies.stopTimer = [&] { done.append(QStringLiteral("stop timer")); };
    dependencies.stopRecording = [&] { done.append(QStringLiteral("stop recording")); };
    dependencies.playPause = [&] { done.append(QStringLiteral("play or pause")); };
    dependencies.nextTrack = [&] { done.append(QStringLiteral("next track")); };
    controller = std::make_unique<IslandController>(std::move(dependencies), options);
    controller->performEarControl(IslandEarControl::pauseTimer);
    controller->performEarControl(IslandEarControl::stopTimer);
    controller->performEarControl(IslandEarControl::stopRecording);
    controller->performEarControl(IslandEarControl::playPause);
    controller->performEarControl(IslandEarControl::next);
    // Comparing the whole list checks the order too, and shows that each press reached its own
    // callback exactly once.
    EXPECT_EQ(done, (QStringList{QStringLiteral("toggle"), QStringLiteral("stop timer"), QStringLiteral("stop recording"),
                                 QStringLiteral("play or pause"), QStringLiteral("next track")}));
}

TEST_F(IslandFeedsTest, TheNoticesButtonsAnswerTheRingingCallOnceAndCancelOnlyARunningReading) {
    const IncomingCall anna{QStringLiteral("a1"), QStringLiteral("org.gnome.Calls"), QStringLiteral("Anna"),
                            QStringLiteral("Calls")};
    IslandController& island = make();
    IslandView view;
    view.resize(760, 440);
    // The shape is given by hand because no panel is there to place the view. With 210 on each
    // side, the 340 wide shape sits in the middle of the 760 wide view.
    view.setShape(QRectF(210, 0, 340, 114), 20, std::nullopt);
    view.follow(island);
    view.show();
    incoming->ring(anna);
    ASSERT_TRUE(testing::waitUntil([&] { return (advance(250ms), island.notice() && island.notice()->incomingCall); }, 3000))
        << "waited for the ringing call's notice";
    ASSERT_TRUE(view.answerButton().isVisible() && view.declineButton().isVisible());
    EXPECT_EQ(view.answerButton().accessibleName(), QStringLiteral("Answer incoming Calls call"));

    incoming->hold(true);
    QTest::mouseClick(&view.answerButton(), Qt::LeftButton, {}, view.answerButton().rect().center());
    ASSERT_TRUE(island.noticeActionBusy());
    EXPECT_FALSE(view.answerButton().isEnabled() || view.declineButton().isEnabled()) << "both wait for the press";
    // Decline is disabled by now, so this click must add no press. The count of one further down
    // proves it, once the held press has been let go.
    QTest::mouseClick(&view.declineButton(), Qt::LeftButton, {}, view.declineButton().rect().center());
    incoming->hold(false);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !island.noticeActionBusy();
        },
        3000))
        << "waited for the press to end";
    ASSERT_EQ(incoming->presses.size(), 1);
    EXPECT_EQ(incoming->presses.first(), std::pair(IncomingCallAction::answer, anna.id));
    EXPECT_FALSE(island.notice()) << "answered: the notice goes";
    EXPECT_FALSE(view.answerButton().isVisible());
    // The fake goes on ringing after a successful answer. The call is ended and the watch seen to
    // notice it, so that no banner competes with the reading that follows.
    incoming->ring(std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return (advance(250ms), !island.incomingCalls().call()); }, 3000));

    island.textRecognitionChanged(IslandTextRecognition{true, true, 0.4, false, {}});
    view.setShape(QRectF(210, 0, 340, 70), 20, std::nullopt);
    ASSERT_TRUE(view.cancelButton().isVisible());
    QTest::mouseClick(&view.cancelButton(), Qt::LeftButton, {}, view.cancelButton().rect().center());
    EXPECT_EQ(readingsCancelled, 1);
    island.textRecognitionChanged(IslandTextRecognition{false, false, std::nullopt, false, QStringLiteral("Reading cancelled")});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Reading cancelled"));
    EXPECT_FALSE(view.cancelButton().isVisible()) << "no Cancel once the reading ended";
    // Goes to the controller directly, since the view no longer shows the button. The count stays
    // at one because the controller itself knows that no reading runs.
    island.cancelTextRecognition();
    EXPECT_EQ(readingsCancelled, 1) << "a late Cancel stops nothing";
}

TEST(IslandPanelSpring, TheShapeSpringsToEachPhaseUnlessMotionIsReduced) {
    using P = IslandPhase;
    // The spring depends on the direction as well as the phase: closed to notice uses 0.4 and 0.7,
    // while notice back to closed uses 0.34 and 0.78.
    EXPECT_EQ(IslandPanel::springFor(P::compact, P::open), (IslandPanel::Spring{0.42, 0.74}));
    EXPECT_EQ(IslandPanel::springFor(P::drop, P::compact), (IslandPanel::Spring{0.34, 0.9}));
    EXPECT_EQ(IslandPanel::springFor(P::closed, P::notice), (IslandPanel::Spring{0.4, 0.7}));
    EXPECT_EQ(IslandPanel::springFor(P::notice, P::closed), (IslandPanel::Spring{0.34, 0.78}));

    for (const bool reduce : {false, true}) {
        platform::FakeOverlayWindowing overlay;
        IslandPanel panel(IslandPanel::Dependencies{overlay, nullptr, [] { return 1080.0; }, [reduce] { return reduce; }});
        panel.place(QRectF(580, 640, 760, 440));
        panel.orderFront();
        // Both shapes end at the same height as the panel: 1048 + 32, 876 + 204 and 640 + 440 all
        // give 1080. The shape thus grows away from that edge, and local() turns screen
        // coordinates into the view's own for comparison.
        const QRectF compact(820, 1048, 280, 32);
        const QRectF open(660, 876, 600, 204);
        panel.setOutline(IslandOutline{P::compact, compact, std::nullopt, 12, {}, {}});
        const QRectF small = panel.view().island();
        panel.setOutline(IslandOutline{P::open, open, std::nullopt, 28, {}, {}});
        const QRectF target = panel.local(open);
        if (reduce) {
            EXPECT_EQ(panel.view().island(), target) << "reduced motion: the new shape at once";
            continue;
        }
        // No events have run since the outline changed, so the animation cannot have taken a step
        // yet. A jump to another shape at this point would be visible as a flicker.
        EXPECT_EQ(panel.view().island(), small) << "the spring starts from the shape shown";
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                const QRectF shown = panel.view().island();
                return shown != small && shown != target;
            },
            1000))
            << "waited for the spring to be under way";
        // Equality with the target is exact, so the animation must end by setting the final shape
        // and not stop somewhere close to it.
        ASSERT_TRUE(testing::waitUntil([&] { return panel.view().island() == target; }, 2000))
            << "waited for the spring to settle on the open shape";
    }
}

TEST(IslandTimeLeft, WritesHoursAndMinutes) {
    // 135 minutes are 2 × 60 + 15. Hours are written even when they are zero, and zero minutes
    // give no text at all instead of "0 h 0 min left".
    EXPECT_EQ(timeLeftText(135), QStringLiteral("2 h 15 min left"));
    EXPECT_EQ(timeLeftText(45), QStringLiteral("0 h 45 min left"));
    EXPECT_EQ(timeLeftText(0), std::nullopt);
}

TEST_F(IslandFeedsTest, ThePowerSourceChangingShowsItsNoticeButTheFirstReadingDoesNot) {
    options.calls = false;
    IslandController& island = make();
    const auto reading = [](std::optional<bool> external, std::optional<bool> charging, std::optional<int> minutes,
                            bool present = true) {
        BatterySnapshot s;
        s.percentage = 64;
        s.isPresent = present;
        s.isExternalPower = external;
        s.isCharging = charging;
        s.minutesRemaining = minutes;
        return s;
    };
    struct Step {
        const char* what;
        std::optional<BatterySnapshot> snapshot;
        std::optional<QString> title;
        std::optional<QString> detail;
    };
    // The steps form a sequence on one controller, so their order matters: each is compared with
    // the power source remembered from before. The missing reading does not erase that memory, or
    // plugging in right after it would count as a first reading and stay silent.
    const QList<Step> steps{
        {"the first reading is only remembered", reading(false, false, 135), {}, {}},
        {"no reading", std::nullopt, {}, {}},
        {"plugged in and charging", reading(true, true, {}), QStringLiteral("Charging"), QStringLiteral("64%")},
        {"the same source again", reading(true, true, {}), {}, {}},
        {"on battery with an estimate", reading(false, false, 135), QStringLiteral("On battery"),
         QStringLiteral("2 h 15 min left")},
        {"plugged in, held at its limit", reading(true, false, {}), QStringLiteral("Plugged in"), QStringLiteral("64%")},
        {"on battery without an estimate", reading(false, false, {}), QStringLiteral("On battery"),
         QStringLiteral("64%")},
        {"a desktop without a battery", reading(true, true, {}, false), {}, {}},
        {"the source not known", reading(std::nullopt, true, {}), {}, {}},
    };
    for (const Step& step : steps) {
        // Clears the last step's notice, so a title found afterwards was put up by this step and a
        // silent step really shows none.
        island.dismissNotice();
        island.powerChanged(step.snapshot);
        EXPECT_EQ(island.notice() ? std::optional(island.notice()->title) : std::nullopt, step.title) << step.what;
        if (island.notice()) {
            EXPECT_EQ(island.notice()->detail, step.detail) << step.what;
        }
    }
    options.enabled = false;
    island.applyOptions(options);
    options.enabled = true;
    island.applyOptions(options);
    QCoreApplication::processEvents();
    // Switching the island off dropped the remembered source, so this reading counts as a first
    // one again and is merely stored.
    island.powerChanged(reading(true, true, {}));
    EXPECT_FALSE(island.notice()) << "switched off and on, the island starts silent again";
}

TEST_F(IslandFeedsTest, ACaptureSavedJustNowShowsItsNoticeAndOpensOnAClick) {
    options.calls = false;
    IslandController& island = make();
    const QDateTime now = clock.wallNow();
    const IslandCapture old{QStringLiteral("/home/u/Pictures/old.png"), false, now.addSecs(-600)};
    // The baseline is taken before any change is reported. Without it, the captures already in the
    // library would have nothing to be compared with.
    island.knowCaptures({old});
    island.capturesChanged({old});
    EXPECT_FALSE(island.notice()) << "what the library holds when the island starts is no news";

    const IslandCapture late{QStringLiteral("/home/u/Pictures/late.png"), false, now.addSecs(-25)};
    island.capturesChanged({old, late});
    EXPECT_FALSE(island.notice()) << "saved 25 seconds before the library told";

    // Two seconds old is announced where twenty-five was not, so the age limit lies between them.
    // The detail is the file's name without its folder and extension.
    const IslandCapture shot{QStringLiteral("/home/u/Pictures/Screenshot 1.png"), false, now.addSecs(-2)};
    island.capturesChanged({old, late, shot});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Screenshot saved"));
    EXPECT_EQ(island.notice()->detail, QStringLiteral("Screenshot 1"));
    EXPECT_EQ(island.notice()->imageURL, QUrl::fromLocalFile(shot.path));

    island.dismissNotice();
    const IslandCapture video{QStringLiteral("/home/u/Videos/Recording.mp4"), true, now.addSecs(-1)};
    // The newest capture comes first here and came last in the list before, so the choice must go
    // by the time saved and not by position.
    island.capturesChanged({video, shot});
    ASSERT_TRUE(island.notice());
    EXPECT_EQ(island.notice()->title, QStringLiteral("Recording saved"));
    EXPECT_FALSE(island.notice()->imageURL);
    island.dismissNotice();
    island.capturesChanged({shot});
    EXPECT_FALSE(island.notice()) << "the recording deleted: the screenshot is no newer than what was seen";

    // A library empty at set-up: its first capture is news.
    IslandController& fresh = make();
    fresh.knowCaptures({});
    // Moves the wall clock to the moment the capture is saved, so its age is zero when the
    // controller compares the two.
    clock.setWall(now.addSecs(1));
    fresh.capturesChanged({IslandCapture{QStringLiteral("/home/u/Pictures/first.png"), false, now.addSecs(1)}});
    ASSERT_TRUE(fresh.notice());
    EXPECT_EQ(fresh.notice()->detail, QStringLiteral("first"));
}

} // namespace
} // namespace talvorn
