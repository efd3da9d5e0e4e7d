/*
 * Drives the keep-awake controller with fakes for the system lock, power events, battery, clock,
 * stored settings, shortcuts and condition watchers. The fixture builds a controller and switches
 * it on before each test; the test then starts sessions and moves the clock, sends a power event
 * or calls a watcher's stored callback by hand. Outcomes are read from the session lists, the
 * message, the failure flag and the state of the fake lock. A conditional session begins as
 * pending and becomes active only when its watcher reports a successful start, so those tests pump
 * the event loop before they use the callbacks.
 */
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"
#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"

#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::PowerFakes;
using testing::pumpEvents;

class KeepAwakeControllerTest : public ::testing::Test {
protected:
    PowerFakes fakes;
    // Owned by the controller once build has handed it over. It is invalid after the controller is
    // reset, until build sets it again.
    testing::RecordingShortcutRegistry* registry = nullptr;
    // Not owned: the factory in build adds one pointer for each watcher it hands to the
    // controller, oldest first.
    std::vector<testing::ScriptedWatcher*> watchers;
    // Every watcher's cancels; the watchers themselves go with their sessions.
    std::shared_ptr<int> watcherCancels = std::make_shared<int>(0);
    std::unique_ptr<KeepAwakeController> controller;

    void SetUp() override { build(); }
    void TearDown() override {
        // The controller goes first, while the fakes it uses still exist; the pump then runs
        // whatever it left queued.
        controller.reset();
        pumpEvents();
    }

    void build() {
        auto shortcuts = std::make_unique<testing::RecordingShortcutRegistry>();
        // The pointer must be taken before the registry is moved into the controller's
        // dependencies below.
        registry = shortcuts.get();
        // The settings read the same store on each build, so a test can write raw values there,
        // build again and see how they are loaded.
        controller = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::move(shortcuts), nullptr, nullptr,
            [this]() -> std::unique_ptr<KeepAwakeConditionWatching> {
                auto watcher = std::make_unique<testing::ScriptedWatcher>();
                watcher->cancelled = watcherCancels;
                // Keeps a plain pointer before ownership passes to the controller, so that tests
                // can call the callbacks by hand.
                watchers.push_back(watcher.get());
                return watcher;
            },
            {}});
        controller->setEnabled(true);
    }

    QUuid start(double seconds) {
        const auto id = controller->startSession(KeepAwakeLength::duration(seconds));
        EXPECT_TRUE(id.has_value()) << controller->message().value_or(QString()).toStdString();
        // A refused start gives a null id. The expectation above has then already failed and
        // printed the controller's message.
        return id.value_or(QUuid());
    }

    void onBattery(int percentage) {
        // Only changes what the fake reports. The tests then start a session or send
        // conditionsChanged to make the controller look at it.
        fakes.source->setReading({percentage, true, false, false});
    }
};

TEST_F(KeepAwakeControllerTest, sessionsAreNumberedFromOneAndShareOneLock) {
    start(600);
    // The last argument asks for the display to stay on, which the system-only lock of the first
    // session does not cover.
    controller->startSession(KeepAwakeLength::indefinitely(), {}, true);
    ASSERT_EQ(controller->sessions().size(), 2);
    EXPECT_EQ(controller->sessions()[0].number, 1);
    EXPECT_EQ(controller->sessions()[1].number, 2);
    EXPECT_EQ(fakes.keepAwake->log(), (QStringList{"begin system", "begin display", "end"}))
        << "the display lock is taken before the system-only one is let go";
    EXPECT_EQ(controller->assertionDisplayMode(), std::optional<bool>(true));
    EXPECT_TRUE(controller->isMonitoring());
    EXPECT_EQ(controller->activeSessionsText(), QStringLiteral("2 active sessions"));
}

TEST_F(KeepAwakeControllerTest, refusedStartsUseNoNumberButAFailedLockDoes) {
    // A length of zero is refused before a number is taken, so the next number stays 1.
    controller->startSession(KeepAwakeLength::duration(0));
    EXPECT_EQ(controller->message(), QStringLiteral("Choose a future end time or a duration of up to 7 days."));
    EXPECT_EQ(controller->nextNumber(), 1);
    EXPECT_TRUE(controller->hasFailure());
    EXPECT_FALSE(controller->isMonitoring()) << "a refused start does not start the monitor";

    fakes.keepAwake->setRefuses(true);
    EXPECT_FALSE(controller->startSession(KeepAwakeLength::duration(60)).has_value());
    EXPECT_EQ(controller->message(),
              QStringLiteral("Keep Awake could not start the new session. The system did not allow it."))
        << "the system's own reason is told, not only that it failed";
    // Number 1 was taken before the system was asked for the lock and is not given back when the
    // lock is refused.
    EXPECT_EQ(controller->nextNumber(), 2);
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_FALSE(fakes.keepAwake->isActive());
    // With no session left, the failed attempt must not leave the monitor running.
    EXPECT_FALSE(controller->isMonitoring());
}

TEST_F(KeepAwakeControllerTest, aRefusedDisplayLockKeepsTheRunningSessionsHonestlyHeld) {
    start(600);
    fakes.keepAwake->setRefuses(true);
    // Asking for the display is what makes this start need a new lock, and so run into the
    // refusal.
    EXPECT_FALSE(controller->startSession(KeepAwakeLength::duration(60), {}, true).has_value());
    EXPECT_EQ(controller->sessions().size(), 1);
    EXPECT_TRUE(fakes.keepAwake->isActive()) << "the old lock was not let go for a request that was refused";
    EXPECT_EQ(fakes.keepAwake->heldDisplayFlag(), std::optional<bool>(false));
    EXPECT_EQ(controller->assertionDisplayMode(), std::optional<bool>(false));
    EXPECT_FALSE(controller->hasFailure()) << "a failure while a session runs is a plain message";

    // Changing a running session needs the same display lock. When it is refused, the session
    // keeps its old setting, so what it shows matches what is held.
    controller->setKeepsDisplayAwake(true, controller->sessions()[0].id);
    EXPECT_EQ(controller->message(), QStringLiteral("The display setting could not be changed. The system did not allow it."));
    EXPECT_FALSE(controller->sessions()[0].keepDisplayAwake);
}

TEST_F(KeepAwakeControllerTest, theSessionLimitCountsPendingSessions) {
    // 31 running sessions and the pending one below make 32, the limit. Without pending ones in
    // the count, one more would be let in and the limit passed once the watcher answered.
    for (int i = 0; i < 31; ++i)
        start(600);
    ASSERT_TRUE(controller->startConditionalSession(
        KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), {}, 600));
    const qint64 next = controller->nextNumber();
    EXPECT_FALSE(controller->startSession(KeepAwakeLength::duration(60)).has_value());
    EXPECT_EQ(controller->message(), QStringLiteral("Up to 32 sessions can run at once. End a session to add another."));
    // Being turned away at the limit uses no number, unlike a refused lock.
    EXPECT_EQ(controller->nextNumber(), next);
}

TEST_F(KeepAwakeControllerTest, aSafetyStopAtStartEndsEveryRunningSessionAsAFailure) {
    start(600);
    controller->setPreferenceFlag(KeepAwakeController::PreferenceFlag::stopOnBattery, true);
    // No power event is sent, so the running session goes on until the next start checks the
    // battery. That check refuses the new session and ends the old one.
    onBattery(80);
    EXPECT_FALSE(controller->startSession(KeepAwakeLength::duration(60)).has_value());
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_EQ(controller->message(),
              QStringLiteral("Keep Awake requires external power with your current safety settings."));
    // A start was asked for and refused, so this counts as a failure. When unplugging ends the
    // sessions by itself, the same text appears without the flag.
    EXPECT_TRUE(controller->hasFailure());
    EXPECT_FALSE(fakes.keepAwake->isActive());
}

TEST_F(KeepAwakeControllerTest, namesAreTrimmedAndCut) {
    // Blanks and line breaks alone leave no name at all, not an empty one; the second name is cut
    // from 200 to 120 characters.
    const auto blank = controller->startSession(KeepAwakeLength::indefinitely(), {}, {}, QStringLiteral(" \n "));
    const auto longName = controller->startSession(KeepAwakeLength::indefinitely(), {}, {}, QString(200, QLatin1Char('a')));
    ASSERT_TRUE(blank && longName);
    EXPECT_EQ(controller->sessions()[0].name, std::nullopt);
    EXPECT_EQ(controller->sessions()[1].name, QString(120, QLatin1Char('a')));
    controller->renameSession(*blank, QStringLiteral("   "));
    EXPECT_EQ(controller->sessions()[0].name, std::nullopt);
}

TEST_F(KeepAwakeControllerTest, theToggleEndsOnlyTheSessionItStarted) {
    controller->toggleSession();
    ASSERT_EQ(controller->sessions().size(), 1);
    // A session started by the toggle has no end time here, so it lasts until it is ended.
    EXPECT_FALSE(controller->sessions()[0].endsAt.has_value());
    controller->toggleSession();
    EXPECT_TRUE(controller->sessions().isEmpty());

    controller->toggleSession();
    // Ends the toggle's session by its id, behind the toggle's back. The toggle must notice that
    // its session is gone, or the next press would try to end it instead of starting one.
    controller->endSession(controller->sessions()[0].id);
    controller->toggleSession();
    EXPECT_EQ(controller->sessions().size(), 1) << "after its session ended elsewhere the toggle starts anew";
}

TEST_F(KeepAwakeControllerTest, endingAllSendsItsEventFirstAndChangedLast) {
    start(600);
    QStringList order;
    // Each handler notes how many sessions are listed while its signal is being delivered, which
    // shows the order of the signals as well as the state their receivers see.
    QObject::connect(controller.get(), &KeepAwakeController::allSessionsStopped, controller.get(), [&] {
        order.append(QStringLiteral("stopped with %1").arg(controller->sessions().size()));
    });
    QObject::connect(controller.get(), &KeepAwakeController::changed, controller.get(), [&] {
        order.append(QStringLiteral("changed with %1").arg(controller->sessions().size()));
    });
    controller->endAllSessions(QStringLiteral("Done."));
    // The first signal still finds the session in the list, so a receiver can read what is about
    // to end; by the second the list is empty.
    EXPECT_EQ(order, (QStringList{"stopped with 1", "changed with 0"}));
    EXPECT_EQ(controller->message(), QStringLiteral("Done."));
    EXPECT_FALSE(controller->hasFailure());
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_FALSE(controller->assertionDisplayMode().has_value());
}

TEST_F(KeepAwakeControllerTest, changingTheTimeFollowsItsRules) {
    // Seven days are 604'800 seconds. Adding 900 to 604'000 gives 604'900 and is refused; adding
    // 600 gives 604'600 and fits.
    const QUuid timed = start(604'000);
    controller->changeSessionTime(timed, 900);
    EXPECT_EQ(controller->message(), QStringLiteral("A timed session can have up to 7 days remaining."));
    // Taking time away is refused with the same text, although the 603'940 seconds left would be
    // within the limit.
    controller->changeSessionTime(timed, -60);
    EXPECT_EQ(controller->message(), QStringLiteral("A timed session can have up to 7 days remaining."));
    controller->changeSessionTime(timed, 600);
    // A change that succeeds clears the message of the earlier refusal.
    EXPECT_EQ(controller->message(), std::nullopt);
    EXPECT_NEAR(controller->remainingSeconds(controller->sessions()[0]), 604'600, 0.01);

    const auto rule = controller->startSession(KeepAwakeLength::duration(60),
                                               KeepAwakeRuleOrigin{QUuid::createUuid(), "Rule", "detail"});
    // 60 and 900 seconds are far below the limit, so the refusal comes from the session's rule
    // origin alone.
    controller->changeSessionTime(*rule, 900);
    EXPECT_EQ(controller->message(), QStringLiteral("Automatic sessions use their rule's time limit. Edit the rule to "
                                                    "change future sessions."));

    const auto endless = controller->startSession(KeepAwakeLength::indefinitely());
    const auto before = controller->sessions();
    // A session without an end has nothing to extend, and the list must stay equal to the copy, so
    // no end time is invented for it.
    controller->changeSessionTime(*endless, 900);
    EXPECT_EQ(controller->sessions(), before);
}

TEST_F(KeepAwakeControllerTest, timedSessionsEndOnTheContinuousClock) {
    start(60);
    start(60);
    // One second short of the end both sessions still run.
    fakes.clock->advance(59s);
    EXPECT_EQ(controller->sessions().size(), 2);
    fakes.clock->advance(1s);
    pumpEvents();
    EXPECT_TRUE(controller->sessions().isEmpty());
    // Both ends fall on the same instant and are handled together, so one message counts them
    // instead of the second replacing the first.
    EXPECT_EQ(controller->message(), QStringLiteral("2 sessions reached their end time."));
    EXPECT_FALSE(fakes.keepAwake->isActive());
    EXPECT_EQ(fakes.clock->pendingWakeups(), 0) << "no expiry waits once nothing has an end";

    start(60);
    // Passing the end by a second still ends the session, and a single one has its own wording.
    fakes.clock->advance(61s);
    EXPECT_EQ(controller->message(), QStringLiteral("Your timed session has ended."));
}

TEST_F(KeepAwakeControllerTest, settingTheClockKeepsTheTimeLeftOfTimedSessions) {
    start(1800);
    // One session is bound to a length and this one to a date, because a change of the wall clock
    // must treat them differently.
    const QDateTime until = fakes.clock->wallNow().addSecs(600);
    controller->startSession(KeepAwakeLength::until(until));
    // The wall clock jumps an hour ahead, past the date 600 seconds away, while the continuous
    // clock stands still. The controller is told by the event that follows.
    fakes.clock->setWall(fakes.clock->wallNow().addSecs(3600));
    fakes.events->send(platform::PowerEvent::clockChanged);
    ASSERT_EQ(controller->sessions().size(), 1) << "the session until a date that the new clock passed ended";
    // The timed session still has its 1800 seconds, so its end is counted anew from the changed
    // wall time.
    EXPECT_EQ(controller->sessions()[0].endsAt, fakes.clock->wallNow().addSecs(1800));
}

TEST_F(KeepAwakeControllerTest, sleepAndQuitEndEverything) {
    start(600);
    // Adds a pending session beside the running one, since sleep must end both kinds.
    controller->startConditionalSession(KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), {}, 600);
    QSignalSpy handled(controller.get(), &KeepAwakeController::environmentEventHandled);
    fakes.events->send(platform::PowerEvent::sleep);
    EXPECT_FALSE(controller->hasAnySession());
    EXPECT_EQ(controller->message(), QStringLiteral("All sessions ended when your computer went to sleep."));
    // One event is announced once, however many sessions it ended.
    EXPECT_EQ(handled.count(), 1);
    ASSERT_EQ(watchers.size(), 1u);
    EXPECT_GE(*watcherCancels, 1) << "the pending session's watcher was cancelled";

    start(600);
    fakes.events->send(platform::PowerEvent::quit);
    EXPECT_TRUE(controller->sessions().isEmpty());
    // Quitting ends the sessions without a message, unlike sleep.
    EXPECT_EQ(controller->message(), std::nullopt);
    EXPECT_FALSE(fakes.keepAwake->isActive());
}

TEST_F(KeepAwakeControllerTest, unpluggingEndsSessionsWithTheSafetyTextButNoFailure) {
    controller->setPreferenceFlag(KeepAwakeController::PreferenceFlag::stopOnBattery, true);
    start(600);
    // The new reading alone ends nothing; the event on the next line makes the controller check it
    // against the stop-on-battery setting.
    onBattery(90);
    fakes.events->send(platform::PowerEvent::conditionsChanged);
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_EQ(controller->message(),
              QStringLiteral("Keep Awake requires external power with your current safety settings."));
    EXPECT_FALSE(controller->hasFailure());
}

TEST_F(KeepAwakeControllerTest, aConditionalSessionBecomesActiveAndEndsWithItsTarget) {
    ASSERT_TRUE(controller->startConditionalSession(
        KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), QStringLiteral("Build"), 600));
    ASSERT_EQ(controller->pendingSessions().size(), 1);
    // The watcher is not asked to start within the call above, so its stored callback is there
    // only after the event loop has run.
    pumpEvents();
    ASSERT_EQ(watchers.size(), 1u);
    ASSERT_TRUE(watchers[0]->started);
    // The empty braces are the success value, by which the watcher says that the target can be
    // followed. The session moves from pending to active within this call.
    watchers[0]->started({});
    ASSERT_EQ(controller->sessions().size(), 1);
    EXPECT_TRUE(controller->pendingSessions().isEmpty());
    EXPECT_EQ(controller->sessions()[0].number, 1) << "it keeps its number";
    // The end is waited for only after the start was answered, so the loop runs once more before
    // the second callback is used.
    pumpEvents();
    ASSERT_TRUE(watchers[0]->ended);
    // A success without a text gives no reason for the end. The controller then shows its own
    // sentence instead of leaving the user without one.
    watchers[0]->ended(std::optional<QString>());
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_EQ(controller->message(),
              QStringLiteral("Monitoring ended unexpectedly. Choose the application or file again."));
}

TEST_F(KeepAwakeControllerTest, aConditionalSessionEndsAtItsMaximumDuration) {
    controller->startConditionalSession(KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), {}, 60);
    pumpEvents();
    watchers[0]->started({});
    // Nothing calls the watcher's end callback here, so the maximum of 60 seconds alone ends the
    // session.
    fakes.clock->advance(60s);
    EXPECT_TRUE(controller->sessions().isEmpty());
    EXPECT_EQ(controller->message(), QStringLiteral("The session reached its maximum duration."));
}

TEST_F(KeepAwakeControllerTest, aWatcherThatCannotTrackDropsThePendingSessionWithItsText) {
    controller->startConditionalSession(KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), {}, 60);
    pumpEvents();
    // The failure arrives while the session is still pending: it is dropped without ever becoming
    // active, and the monitor stops with it.
    watchers[0]->started(std::unexpected(KeepAwakeWatchFailure{KeepAwakeTrackingError::processUnavailable}));
    EXPECT_FALSE(controller->hasAnySession());
    EXPECT_EQ(controller->message(), errorDescription(KeepAwakeTrackingError::processUnavailable));
    EXPECT_TRUE(controller->hasFailure());
    EXPECT_FALSE(controller->isMonitoring());
}

TEST_F(KeepAwakeControllerTest, switchingOffWhilePendingIgnoresTheLateStart) {
    controller->startConditionalSession(KeepAwakeCondition::process({{77, 5, 1000}, QStringLiteral("make")}), {}, 60);
    pumpEvents();
    controller->setEnabled(false);
    EXPECT_GE(watchers[0]->cancels, 1);
    // The answer comes after the cancel. If it were still accepted, the session would become
    // active and take the lock while Keep Awake is off.
    watchers[0]->started({});
    EXPECT_FALSE(controller->hasAnySession());
    EXPECT_FALSE(fakes.keepAwake->isActive());
}

TEST_F(KeepAwakeControllerTest, invalidConditionsAreRefusedWithTheirText) {
    // 10 seconds is below the shortest inactivity period of 30. The condition is refused before a
    // number is used up.
    EXPECT_FALSE(controller->startConditionalSession(
        KeepAwakeCondition::file(QUrl::fromLocalFile("/tmp/a"), 10), {}, 60));
    EXPECT_EQ(controller->message(), QStringLiteral("Choose an inactivity period between 30 seconds and 1 hour."));
    EXPECT_EQ(controller->nextNumber(), 1);
}

TEST_F(KeepAwakeControllerTest, preferencesAreClampedStoredAndShortcutsChecked) {
    // Values outside the range of 5 to 50 are moved to the nearest end instead of being refused: 3
    // becomes 5, and 75 becomes 50.
    controller->setLowBatteryPercentage(3);
    EXPECT_EQ(controller->preferences().lowBatteryPercentage, 5);
    controller->setLowBatteryPercentage(75);
    EXPECT_EQ(controller->preferences().lowBatteryPercentage, 50);
    // Read back through a second settings object on the same store, which shows that the limited
    // value was saved and not the 75.
    EXPECT_EQ(KeepAwakeSettings(fakes.defaults).loadKeepAwakePreferences().lowBatteryPercentage, 50);

    // Shift with a letter is how a capital is typed, so a global shortcut on it would get in the
    // way of writing. It is refused and nothing is stored.
    const KeyboardShortcut shiftOnly{0, QStringLiteral("A"), ShortcutModifiers(ShortcutModifiers::shift)};
    controller->setShortcut(KeepAwakeController::ShortcutSlot::toggle, shiftOnly);
    EXPECT_EQ(controller->message(), QStringLiteral("Choose a valid keyboard shortcut."));
    EXPECT_FALSE(controller->preferences().shortcuts.has_value());

    const KeyboardShortcut end{2, QStringLiteral("D"), ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::option)};
    controller->setShortcut(KeepAwakeController::ShortcutSlot::endAll, end);
    // Only the slot that was set has a state; the refused toggle shortcut left none behind.
    EXPECT_EQ(controller->shortcutStates().keys(), QStringList{"endAll"});
    start(600);
    registry->press(QStringLiteral("endAll"));
    EXPECT_TRUE(controller->sessions().isEmpty());

    // Naming endAll here marks its shortcut as in conflict, so it is taken out of the registry and
    // pressing it no longer ends the session started below.
    controller->setShortcutContext(false, {QStringLiteral("endAll")});
    EXPECT_EQ(controller->shortcutStates().value("endAll"), GlobalHotKeyRegistrationState::conflict);
    EXPECT_TRUE(registry->registered.isEmpty());
    start(600);
    registry->press(QStringLiteral("endAll"));
    EXPECT_EQ(controller->sessions().size(), 1) << "a conflicting shortcut does nothing";

    controller->setEnabled(false);
    EXPECT_TRUE(controller->shortcutStates().isEmpty());
}

TEST_F(KeepAwakeControllerTest, undecodableStoredPreferencesAreKeptBeforeTheFirstChange) {
    // These bytes do not load as preferences, so the controller falls back to the defaults. They
    // must not be lost, because the next change writes over this key.
    fakes.defaults->setValue(QString(KeepAwakeSettings::preferencesKey), QByteArray("{\"keepDisplayAwake\":true}"));
    // Preferences are loaded when a controller is built, so the one from SetUp has to go before
    // the stored bytes can take effect.
    controller.reset();
    build();
    EXPECT_EQ(controller->preferences(), KeepAwakePreferences{});
    controller->setLowBatteryPercentage(20);
    // The first change copies the old bytes, unaltered, to a second key with the recovery suffix.
    EXPECT_EQ(fakes.defaults->data(QString(KeepAwakeSettings::preferencesKey) + ".recovery"),
              QByteArray("{\"keepDisplayAwake\":true}"));
}

TEST_F(KeepAwakeControllerTest, taskActionsStartAndFinishTaskSessions) {
    // A name of blanks counts as missing. The length is in minutes, from 1 to 10'080, which is 7
    // days of 1'440 minutes; so 0 and 10'081 are both invalid.
    EXPECT_EQ(controller->startTaskSession(QStringLiteral(" \n"), 60, false).error().kind, AwakeTaskError::Kind::invalid);
    EXPECT_EQ(controller->startTaskSession(QStringLiteral("Export"), 0, false).error().kind, AwakeTaskError::Kind::invalid);
    EXPECT_EQ(controller->startTaskSession(QStringLiteral("Export"), 10'081, false).error().kind,
              AwakeTaskError::Kind::invalid);
    const auto id = controller->startTaskSession(QStringLiteral("Export"), 10'080, true);
    ASSERT_TRUE(id.has_value());
    // The id is handed out in upper case and without braces, which gives the 36 characters of a
    // plain UUID.
    EXPECT_EQ(*id, id->toUpper());
    EXPECT_EQ(id->size(), 36);
    ASSERT_EQ(controller->sessions().size(), 1);
    EXPECT_TRUE(controller->sessions()[0].isTaskSession);
    EXPECT_TRUE(controller->sessions()[0].keepDisplayAwake);
    EXPECT_EQ(controller->sessions()[0].kindText(), QStringLiteral("Waiting for the task to report its outcome"));

    const auto manual = start(600);
    // The id is real and its session is running, but it was not started as a task. It is answered
    // like an expired one, and the session goes on.
    EXPECT_EQ(controller->finishTaskSession(manual.toString(QUuid::WithoutBraces), AwakeTaskOutcome::completed).error().kind,
              AwakeTaskError::Kind::expired);
    // Ids are accepted in either case, so a caller that changed the letters can still finish its
    // task.
    EXPECT_TRUE(controller->finishTaskSession(id->toLower(), AwakeTaskOutcome::failed).has_value());
    EXPECT_EQ(controller->message(), QStringLiteral("Task reported failed."));
    // Finishing twice gives expired, because the first call removed the session. The one left
    // below is the manual session.
    EXPECT_EQ(controller->finishTaskSession(*id, AwakeTaskOutcome::failed).error().kind, AwakeTaskError::Kind::expired);
    EXPECT_EQ(controller->sessions().size(), 1);

    // The command line's verbs say what they did.
    const auto another = KeepAwakeTaskCommand::fromArguments({"TALVORN", "--keep-awake-start", "Backup"})->value().perform(controller.get());
    ASSERT_TRUE(another.has_value());
    // The id goes in as lower case, while the answer repeats it as it was handed out.
    const auto finishing = KeepAwakeTaskCommand::fromArguments(
        {"TALVORN", "--keep-awake-finish", another->toLower(), "--outcome", "cancelled"});
    EXPECT_EQ(finishing->value().perform(controller.get()),
              QStringLiteral("Keep-awake task %1 finished (cancelled); this computer may sleep again unless another "
                             "session keeps it awake.")
                  .arg(*another));

    // A refusal of the system's service is told as the page tells it: the cause and what to start.
    const QString noBus = QStringLiteral("TALVORN could not keep the computer awake because the system bus is not available.");
    controller->endAllSessions(); // the next start must ask the system for the lock
    fakes.keepAwake->setRefuses(true, noBus);
    const QString sentence = QStringLiteral("Keep Awake could not start the new session. ") + noBus;
    const auto refused = controller->startTaskSession(QStringLiteral("Export"), 5, false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AwakeTaskError::Kind::unavailable);
    // The hint is worked out from the complete sentence and added after a space, so a caller
    // without the page still learns what to do.
    EXPECT_EQ(refused.error().message, sentence + QLatin1Char(' ') + keepAwakeSystemHint(sentence));
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("system bus is not available")));
    fakes.keepAwake->setRefuses(false);

    controller->setEnabled(false);
    EXPECT_EQ(controller->startTaskSession(QStringLiteral("Export"), 5, false).error().message,
              QStringLiteral("Open TALVORN and enable Keep Awake before starting a task session."));
}

// A refused task start tells the verb's caller why, not a sentence that fits every refusal.
TEST_F(KeepAwakeControllerTest, aRefusedTaskSessionNamesItsCause) {
    // Refuses without a reason of its own. The expected message is then the general sentence
    // alone, with no hint added as in the system bus case.
    fakes.keepAwake->setRefuses(true);
    const auto refused = controller->startTaskSession(QStringLiteral("Export"), 5, false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AwakeTaskError::Kind::unavailable);
    EXPECT_EQ(refused.error().message, QStringLiteral("Keep Awake could not start the new session. The system did not allow it."));
    // Each cause is taken away before the next is set up, so that every message below has one
    // possible source.
    fakes.keepAwake->setRefuses(false);

    fakes.events->setStartFails(true);
    EXPECT_EQ(controller->startTaskSession(QStringLiteral("Export"), 5, false).error().message,
              QStringLiteral("Power monitoring could not start. Try starting the session again."));
    fakes.events->setStartFails(false);

    // Fills the limit with ordinary sessions; task sessions count towards the same 32.
    for (int i = 0; i < 32; ++i)
        start(600);
    EXPECT_EQ(controller->startTaskSession(QStringLiteral("Export"), 5, false).error().message,
              QStringLiteral("Up to 32 sessions can run at once. End a session to add another."));
    // Without a cause to pass on, the error falls back to the general text of its kind.
    EXPECT_EQ(AwakeTaskError::unavailable(std::nullopt).message, AwakeTaskError::make(AwakeTaskError::Kind::unavailable).message);
}

TEST_F(KeepAwakeControllerTest, rulesKeepTheMonitorOnlyWhileKeepAwakeIsOn) {
    // No session runs in this test, so the monitor is on only because the rules ask for it.
    EXPECT_TRUE(controller->setRulesRequireMonitoring(true));
    EXPECT_TRUE(controller->isMonitoring());
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isMonitoring());
    // True means here that the wish was accepted, not that the monitor runs.
    EXPECT_TRUE(controller->setRulesRequireMonitoring(true)) << "recorded, nothing started while off";
    EXPECT_FALSE(controller->isMonitoring());

    controller->setEnabled(true);
    // Withdraws the earlier wish, so that the next request has to start the monitor anew and meets
    // the failure set up below.
    controller->setRulesRequireMonitoring(false);
    fakes.events->setStartFails(true);
    EXPECT_FALSE(controller->setRulesRequireMonitoring(true));
    // A request whose monitor could not start is not kept, unlike the one made while Keep Awake
    // was off.
    EXPECT_FALSE(controller->rulesRequireMonitoring());
    EXPECT_EQ(controller->message(), QStringLiteral("Power monitoring could not start. Try starting the session again."));
}

} // namespace
} // namespace talvorn
