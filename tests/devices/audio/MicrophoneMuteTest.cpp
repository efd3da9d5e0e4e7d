/*
 * Tests a controller that mutes or opens a microphone while a key is held, and checks that what a
 * hold changed is put back, or left alone once somebody else has changed it. Most tests run the
 * controller and its mute engine over a fake audio system, fake settings and fake hot keys shared
 * through one fixture. A step asks for work, waits until the controller is no longer busy, then
 * compares its state with the mute read from the source. The later tests use a running sound
 * server, and some kill a child run in the middle of a hold.
 */
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/audio/MicrophoneSleep.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakePowerHubFeed.h"
#include "platform/power/PowerHub.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Action = MicrophoneAction;

// The index and the name together must match the AudioRouteIdentity a test hands to observeInput:
// input(2, "mic") goes with audioObjectID(false, 2) and the uid "mic". A test that changes only
// one of them describes a different input, or the same input come back under a new id.
platform::AudioSystem::ServerDevice input(quint32 index, QString name) {
    platform::AudioSystem::ServerDevice d;
    d.output = false;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = 1;
    return d;
}

KeyboardShortcut keys(quint32 code, QString label) {
    return {code, std::move(label), ShortcutModifiers(3)}; // command + option
}

// Turns a shortcut into the form the fake keys understand, so that press, release and isGrabbed
// ask about exactly the combination the shortcut stands for.
platform::HotKeyCombination combination(const KeyboardShortcut& shortcut) {
    return {shortcut.keyCode, static_cast<quint32>(shortcut.modifiers.rawValue)};
}

// The controller over the real engine on a fake server with one microphone, its hot keys on fake keys.
struct MicrophoneMuteTest : ::testing::Test {
    // Each test begins with a single source, index 0, which is also the default. Tests that change
    // `server` later must pass it to setServerDevices again, as the fake is told of the devices
    // there.
    void SetUp() override {
        server.devices = {input(0, QStringLiteral("mic"))};
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
    }
    // `hold` is the time limit after which the controller ends a hold by itself. The default of 60
    // s is far longer than the waits in these tests, so a hold that ends early under it ended for
    // another reason. Controllers started one after another in a test share audio, defaults and
    // hotKeys, so a later one finds what an earlier one stored.
    std::unique_ptr<MicrophoneMuteController> start(std::chrono::milliseconds hold = 60s) {
        auto controller = std::make_unique<MicrophoneMuteController>(
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio), &defaults), &defaults,
            std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVMI")), hold);
        controller->setEnabled(true);
        controller->applyShortcutContext(false, {});
        // No device watch runs here, so the test has to name the input itself. The identity
        // repeats index 0 and the name "mic" from SetUp.
        controller->observeInput(AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(testing::waitUntil([&] { return controller->canToggleMute(); })) << "the microphone's state";
        return controller;
    }
    // The whole module: device reads and their watch feed the microphone its input and its changes.
    std::unique_ptr<AudioDeviceController> startDevices() {
        // Unlike in start(), nobody calls observeInput: the device controller tells its microphone
        // which input to follow. The mute engine gets no defaults here, so tests that look for the
        // note of a hold use start() instead.
        auto devices = std::make_unique<AudioDeviceController>(
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio)),
            std::make_shared<AudioDeviceMonitor>(audio), &defaults);
        devices->setEnabled(true);
        EXPECT_TRUE(testing::waitUntil([&] { return devices->microphone()->canToggleMute() && devices->isMonitoring(); }))
            << "the first read, its watch and the microphone's state";
        return devices;
    }
    // A source that does not answer within 1 s counts as not muted. A true result therefore proves
    // a mute, while a false one can also mean that the source is gone.
    bool muted() { return audio.sourceMuted(QStringLiteral("mic"), 1s).value_or(false); }
    // Whether the journal of changes made in peers holds a hold of the microphone.
    bool holdNoted() const {
        // A journal that cannot be decoded counts as holding no hold, because `stored` is tested
        // before its changes are searched.
        const auto stored = PeerChange::decode(defaults.data(PeerChangeJournal::key).value_or(QByteArray{}));
        return stored && std::any_of(stored->cbegin(), stored->cend(), [](const PeerChange& change) {
                   return change.kind == MicrophoneMuteEngine::holdKind;
               });
    }
    // Counts the recorded calls whose text contains setSourceMute. Tests compare the count before
    // and after a step instead of expecting a fixed number. A mute the test sets through
    // setSourceMuted does not add to it, which is what lets a test play the user and still ask
    // whether the controller wrote.
    qsizetype writes() const { return audio.calls().filter(QStringLiteral("setSourceMute")).size(); }
    // Both halves are needed. While a key is down and its write is done, the controller is idle
    // but still has a held action, so isBusy() alone would report an end that has not come.
    static bool settled(const MicrophoneMuteController& c) { return !c.isBusy() && !c.heldAction(); }

    // The controllers work on these objects by address or reference. They are locals of the test
    // body and so are destroyed before the members of the fixture.
    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    platform::FakeDefaults defaults;
    platform::FakeHotKeys hotKeys;
};

TEST_F(MicrophoneMuteTest, HoldingTheTalkKeysOpensAMutedMicrophoneUntilRelease) {
    // Muted before start(), so the controller's first read already sees the muted value that the
    // release has to bring back.
    audio.setSourceMuted(QStringLiteral("mic"), true);
    auto controller = start();
    const KeyboardShortcut talk = keys(49, QStringLiteral("Space"));
    controller->setShortcut(talk, Action::talk);
    ASSERT_EQ(controller->shortcutStates().value(QStringLiteral("talk")), GlobalHotKeyRegistrationState::active);

    ASSERT_TRUE(hotKeys.press(combination(talk)));
    // Comparing with false is stricter than negating: `muted` can be empty, and an empty value is
    // not equal to false. The wait thus ends only when the controller knows that the microphone is
    // open.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && controller->state() && controller->state()->muted == false; }))
        << "unmuted while held";
    EXPECT_FALSE(muted());
    EXPECT_FALSE(controller->canToggleMute()) << "no toggle during a hold";
    ASSERT_TRUE(hotKeys.release(combination(talk)));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && muted(); })) << "muted again on release";
    EXPECT_FALSE(controller->restoreIssue());

    // Talking on an open microphone writes nothing, before or after.
    controller->toggleMute();
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && !muted(); }));
    // Counted after the toggle, so its own write is not included. From here the microphone is
    // already open: a hold to talk finds nothing to change, its release finds nothing to put back,
    // and the count has to stay the same.
    const qsizetype before = writes();
    controller->handleShortcut(QStringLiteral("talk"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }));
    controller->handleShortcutReleased(QStringLiteral("talk"));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller); }));
    EXPECT_EQ(writes(), before);
    EXPECT_FALSE(muted());
}

// Starts a mute hold on an open microphone for each row, ends it in that row's way, and checks the
// mute, the issue shown and that no restore is left owing. The microphone is opened again at the
// top of each round, as all rows share one fake.
TEST_F(MicrophoneMuteTest, AHoldEndsOnEveryWayOutAndPutsBackOnlyWhatItChanged) {
    struct Case {
        const char* what;
        std::function<void(MicrophoneMuteController&, MicrophoneMuteTest&)> end;
        bool mutedAfter; // the microphone was open before the mute hold
        QString issue;
    };
    // The time limit row does nothing to end its hold and waits for it to run out. It is also the
    // one row with an issue, and the loop relies on that to choose the short limit, so a new row
    // that expects an issue would get 300 ms as well.
    const QList<Case> cases = {
        {"key-up", [](MicrophoneMuteController& c, MicrophoneMuteTest&) { c.handleShortcutReleased(QStringLiteral("mute")); }, false, {}},
        {"the time limit", [](MicrophoneMuteController&, MicrophoneMuteTest&) {}, false, MicrophoneMuteController::holdTimedOut},
        {"sleep", [](MicrophoneMuteController& c, MicrophoneMuteTest&) { c.releaseHold(); }, false, {}},
        {"quitting", [](MicrophoneMuteController& c, MicrophoneMuteTest&) { c.prepareForQuit(); }, false, {}},
        {"the module off", [](MicrophoneMuteController& c, MicrophoneMuteTest&) { c.setEnabled(false); }, false, {}},
        {"the user unmuting by hand, then key-up",
         [](MicrophoneMuteController& c, MicrophoneMuteTest& t) {
             t.audio.setSourceMuted(QStringLiteral("mic"), false);
             // The controller from start() has no watch on the server, so a changed mute reaches
             // it only when it is asked to read again. That read, without any release, is what
             // ends this hold.
             c.refresh(); // what the mute watch would do
         },
         false, {}},
    };
    for (const Case& c : cases) {
        audio.setSourceMuted(QStringLiteral("mic"), false);
        // 300 ms has to be long enough for the mute to be written and the checks below to pass
        // while the hold still stands, and short enough for the limit to run out within the wait
        // for its end.
        auto controller = start(c.issue.isEmpty() ? 60s : 300ms);
        controller->handleShortcut(QStringLiteral("mute"));
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); })) << c.what << ": muted while held";
        ASSERT_EQ(controller->heldAction(), Action::mute) << c.what;
        // The talk key arrives while mute is held. If it took over, the controller would lose
        // track of the value from before the first hold, which it still has to put back.
        controller->handleShortcut(QStringLiteral("talk"));
        EXPECT_EQ(controller->heldAction(), Action::mute) << c.what << ": a second hold is ignored";
        const qsizetype before = writes();
        c.end(*controller, *this);
        ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller); }, 5000)) << c.what << ": the hold to end";
        EXPECT_EQ(muted(), c.mutedAfter) << c.what;
        EXPECT_EQ(controller->issue().value_or(QString()), c.issue) << c.what;
        EXPECT_FALSE(controller->restoreIssue()) << c.what;
        // The check is tied to the row's label beginning with "the user", so renaming that row
        // would drop it silently. The mute alone cannot tell the two outcomes apart: unmuted is
        // both what the user set and what a restore would write.
        if (QString::fromLatin1(c.what).startsWith(QLatin1String("the user"))) {
            EXPECT_EQ(writes(), before) << "the user's own unmute is not written over";
        }
    }
}

// Makes a restore fail in two ways, by taking the source away and by having mute writes ignored,
// and leaves the failed state in two ways, by a retry and by giving up. Until one of them is taken
// the controller counts the restore as pending work and refuses a toggle.
TEST_F(MicrophoneMuteTest, ARestoreThatFailsBlocksEveryChangeUntilRetriedOrGivenUp) {
    auto controller = start();
    controller->handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); }));
    // The microphone goes away before the release.
    server.devices.clear();
    server.defaultSource.clear();
    audio.setServerDevices(server);
    controller->releaseHold();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && controller->restoreIssue(); }));
    EXPECT_TRUE(controller->restoreIssue()->startsWith(QLatin1String("The previous input state could not be restored.")));
    EXPECT_FALSE(controller->canToggleMute());
    EXPECT_TRUE(controller->hasPendingWork());

    // Back under the same name and number: the retry puts the mute back.
    server.devices = {input(0, QStringLiteral("mic"))};
    server.defaultSource = QStringLiteral("mic");
    audio.setServerDevices(server);
    // The source comes back showing the held value, so the retry has something to undo. Had it
    // come back open, the check for an unmuted microphone would pass without any restore having
    // been made.
    audio.setSourceMuted(QStringLiteral("mic"), true);
    // The same call that ended the hold serves as the retry when a restore has failed.
    controller->releaseHold();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !controller->restoreIssue(); }));
    EXPECT_FALSE(muted());
    EXPECT_FALSE(controller->hasPendingWork());

    // Giving up leaves the input as it is.
    controller->handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); }));
    // The source is present this time, but mute writes have no effect. The restore must notice
    // that the value did not change and report a failure, and not take the request itself for
    // success.
    audio.ignoreSourceMutes(true);
    controller->releaseHold();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && controller->restoreIssue(); }));
    EXPECT_EQ(controller->restoreIssue()->count(QLatin1String("could not be restored")), 1) << "said once";
    // Writes work again before the controller gives up. The microphone staying muted below then
    // shows that keepInputAsIs leaves it alone, and not that a write was swallowed.
    audio.ignoreSourceMutes(false);
    controller->keepInputAsIs();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !controller->restoreIssue(); }));
    EXPECT_EQ(controller->issue(), MicrophoneMuteController::inputLeftAsIs);
    EXPECT_TRUE(muted());
    EXPECT_TRUE(controller->canToggleMute());
}

TEST_F(MicrophoneMuteTest, ShortcutsAreStoredWholeAndTakeNoKeysWhileARecorderRecords) {
    const auto store = [&](const QByteArray& data) { ASSERT_TRUE(defaults.setValue(MicrophoneMuteController::shortcutsKey, data)); };
    // The stored form is one flat array in which an action name is followed by its shortcut. The
    // rows hold a repeated action, modifiers of 8, a label of 33 characters, an unknown action and
    // text that is no JSON. The first row also has sound entries for talk and mute, yet the list
    // must come out empty: one bad entry discards the whole.
    const QList<QByteArray> unreadable = {
        R"(["toggle",{"keyCode":8,"keyLabel":"C","modifiers":3},"talk",{"keyCode":9,"keyLabel":"D","modifiers":3},)"
        R"("mute",{"keyCode":10,"keyLabel":"E","modifiers":3},"toggle",{"keyCode":11,"keyLabel":"F","modifiers":3}])",
        R"(["toggle",{"keyCode":8,"keyLabel":"C","modifiers":8}])",
        R"(["toggle",{"keyCode":8,"keyLabel":"123456789012345678901234567890123","modifiers":3}])",
        R"(["dance",{"keyCode":8,"keyLabel":"C","modifiers":3}])",
        "not json",
    };
    for (const QByteArray& data : unreadable) {
        store(data);
        auto controller = start();
        EXPECT_TRUE(controller->shortcuts().isEmpty()) << data.constData();
        EXPECT_EQ(controller->issue(), MicrophoneMuteController::shortcutsUnreadable) << data.constData();
        // Reading must not replace data it cannot use. The bytes stay as they were, so merely
        // starting the program loses nothing.
        EXPECT_EQ(defaults.data(MicrophoneMuteController::shortcutsKey), data) << "kept until the next save";
    }
    ASSERT_TRUE(defaults.remove(MicrophoneMuteController::shortcutsKey));
    auto controller = start();
    // Here the key code 128 is refused, and in the next call the modifiers 16. Both calls must
    // also leave the store without a value, which is why the key was removed before.
    controller->setShortcut(KeyboardShortcut{128, QStringLiteral("X"), ShortcutModifiers(3)}, Action::toggle);
    controller->setShortcut(KeyboardShortcut{8, QStringLiteral("C"), ShortcutModifiers(16)}, Action::toggle);
    EXPECT_TRUE(controller->shortcuts().isEmpty()) << "invalid shortcuts change nothing";
    EXPECT_FALSE(defaults.value(MicrophoneMuteController::shortcutsKey));

    const KeyboardShortcut toggle = keys(46, QStringLiteral("M"));
    controller->setShortcut(toggle, Action::toggle);
    auto reloaded = start();
    EXPECT_EQ(reloaded->shortcuts().value(Action::toggle), toggle) << "saved and read back";
    // Both controllers take their keys from the same fake. The second one has to be gone before
    // the checks below, or isGrabbed could be answering for its grab and not for that of the
    // controller under test.
    reloaded.reset();

    // A recorder recording, or a conflict found by the application, takes the key off.
    controller->applyShortcutContext(true, {});
    EXPECT_TRUE(controller->shortcutStates().isEmpty());
    EXPECT_FALSE(hotKeys.isGrabbed(combination(toggle)));
    controller->applyShortcutContext(false, {QStringLiteral("toggle")});
    EXPECT_EQ(controller->shortcutStates().value(QStringLiteral("toggle")), GlobalHotKeyRegistrationState::conflict);
    EXPECT_FALSE(hotKeys.isGrabbed(combination(toggle)));
    controller->applyShortcutContext(false, {});
    EXPECT_TRUE(hotKeys.isGrabbed(combination(toggle)));

    // The toggle key flips the mute.
    ASSERT_TRUE(hotKeys.press(combination(toggle)));
    ASSERT_TRUE(hotKeys.release(combination(toggle)));
    EXPECT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); }));

    // When the removal cannot be saved, the shortcut stays in memory too. The running controller
    // and the store then agree, and the shortcut does not vanish now only to return at the next
    // start.
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    controller->setShortcut(std::nullopt, Action::toggle);
    EXPECT_EQ(controller->issue(), MicrophoneMuteController::shortcutsNotSaved);
    EXPECT_EQ(controller->shortcuts().value(Action::toggle), toggle);
}

// Goes through quitting in its order: prepareForQuit starts the put-back and stops the watch,
// finishForQuit calls back once that work has ended, and resumeAfterQuitCancelled brings the watch
// and the reads back.
TEST_F(MicrophoneMuteTest, QuittingPutsAHoldBackBeforeItEndsAndACancelledQuitReadsAgain) {
    audio.setSourceMuted(QStringLiteral("mic"), true);
    auto owner = startDevices();
    AudioDeviceController& devices = *owner;
    MicrophoneMuteController& microphone = *devices.microphone();
    microphone.handleShortcut(QStringLiteral("talk"));
    ASSERT_TRUE(testing::waitUntil([&] { return !microphone.isBusy() && !muted(); })) << "open while held";

    devices.prepareForQuit();
    // The restore runs on the engine's thread: on a busy machine it can end before the quit step asks.
    EXPECT_TRUE(devices.hasPendingWork() || (muted() && !microphone.heldAction())) << "putting the hold back";
    EXPECT_FALSE(devices.isMonitoring());
    bool finished = false;
    // The callback is the signal that quitting may go on, so the mute is read straight after it
    // without another wait. If finishForQuit called back too early, the microphone could still be
    // open here.
    devices.finishForQuit([&] { finished = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return finished; })) << "the quit step to end";
    EXPECT_TRUE(muted()) << "the hold was put back before the quit went on";
    EXPECT_FALSE(microphone.heldAction());
    microphone.handleShortcut(QStringLiteral("talk"));
    EXPECT_FALSE(microphone.heldAction()) << "nothing new while quitting";

    devices.resumeAfterQuitCancelled();
    EXPECT_TRUE(testing::waitUntil([&] { return devices.isMonitoring() && microphone.canToggleMute(); }))
        << "watching and reading again";
}

TEST_F(MicrophoneMuteTest, AMuteChangedElsewhereDuringAHoldEndsItWithoutWritingBack) {
    auto owner = startDevices();
    AudioDeviceController& devices = *owner;
    MicrophoneMuteController& microphone = *devices.microphone();
    microphone.handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !microphone.isBusy() && muted(); })) << "muted while held";
    const qsizetype before = writes();
    // The new value is in place before the change is announced, so the read that the watch sets
    // off finds it. Nothing calls refresh() here: the notice has to travel from the monitor
    // through the device controller to the microphone.
    audio.setSourceMuted(QStringLiteral("mic"), false);
    audio.announceInputChange();
    ASSERT_TRUE(testing::waitUntil([&] { return settled(microphone); })) << "the hold ends with the keys still down";
    EXPECT_FALSE(muted());
    // The microphone was open before the hold, so a restore would leave it just as the user did.
    // Only the number of writes shows that the controller kept its hands off.
    EXPECT_EQ(writes(), before) << "the user's unmute stands";
    EXPECT_EQ(microphone.state()->muted, false);
}

// The sound server killed and started again under a running microphone: what its going and coming
// report before the followed input is back by its name (a read of the new server ahead of its watch,
// another input a loading server makes the default first, a toggle the loss overtook) neither ends a
// hold nor replaces the mute to keep; an input that stays away is waited for a bounded time and said.
TEST_F(MicrophoneMuteTest, TheServersGoingAndComingEndNoHoldAndKeepTheMuteUntilTheInputIsBackByItsName) {
    // The first two share the uid and differ in the object id, as when a new server numbers the
    // same microphone differently. The monitor is another input altogether. The controller has to
    // tell them apart by the uid, since ids do not survive the server.
    const AudioRouteIdentity mic{audioObjectID(false, 0), QStringLiteral("mic")};
    const AudioRouteIdentity micAgain{audioObjectID(false, 2), QStringLiteral("mic")};
    const AudioRouteIdentity monitor{audioObjectID(false, 1), QStringLiteral("out.monitor")};
    enum class Before { holdMute, toggledMute, toggleOvertaken };
    struct Case {
        const char* what;
        Before before;
        // The new server, told to the controller in the order a busy machine can tell it.
        std::function<void(MicrophoneMuteTest&, MicrophoneMuteController&)> back;
        bool micBack;
    };
    // Both sources are set live for every new server. A mute found after the return must therefore
    // have been written by the controller and cannot be left over from the old server.
    const auto serverWith = [](MicrophoneMuteTest& t, QList<platform::AudioSystem::ServerDevice> devices, QString chosen) {
        t.server.devices = std::move(devices);
        t.server.defaultSource = std::move(chosen);
        t.audio.setServerDevices(t.server);
        t.audio.setSourceMuted(QStringLiteral("mic"), false); // a server starts every input live
        t.audio.setSourceMuted(QStringLiteral("out.monitor"), false);
    };
    const auto monitorFirst = [&](MicrophoneMuteTest& t, MicrophoneMuteController& c) {
        serverWith(t, {input(1, QStringLiteral("out.monitor"))}, QStringLiteral("out.monitor"));
        c.soundServerReturned();
        c.observeInput(monitor);
        // Waiting until the controller is idle gives it every chance to act on the wrong input
        // before the microphone appears. A failed ASSERT leaves only this lambda, so the loop
        // below asks HasFatalFailure afterwards.
        ASSERT_TRUE(testing::waitUntil([&] { return !c.isBusy(); }, 5000));
        serverWith(t, {input(1, QStringLiteral("out.monitor")), input(2, QStringLiteral("mic"))}, QStringLiteral("mic"));
        c.observeInput(micAgain);
    };
    // The server back with `only` as its default input, its watch first.
    const auto backWith = [&](platform::AudioSystem::ServerDevice only, AudioRouteIdentity identity) {
        // The returned function outlives the call that made it, so `only` and `identity` are
        // captured by value. `serverWith` is a local of the test and still alive when the rows
        // run, so a reference to it is enough.
        return [&serverWith, only, identity](MicrophoneMuteTest& t, MicrophoneMuteController& c) {
            serverWith(t, {only}, only.name);
            c.soundServerReturned();
            c.observeInput(identity);
        };
    };
    const QList<Case> cases = {
        {"a read of the new server before its watch is back", Before::holdMute,
         [&](MicrophoneMuteTest& t, MicrophoneMuteController& c) {
             // The controller learns of the input before it is told that the server has returned,
             // the reverse of the order in the other rows. The hold must not be judged by the live
             // microphone that this early read finds.
             serverWith(t, {input(0, QStringLiteral("mic"))}, QStringLiteral("mic"));
             c.observeInput(mic);
             ASSERT_TRUE(testing::waitUntil([&] { return !c.isBusy(); }, 5000));
             c.soundServerReturned();
         }, true},
        {"another input the loading server reports first, held", Before::holdMute, monitorFirst, true},
        {"another input the loading server reports first, muted by the key", Before::toggledMute, monitorFirst, true},
        {"a toggle whose confirmation the loss overtook", Before::toggleOvertaken, backWith(input(0, QStringLiteral("mic")), mic), true},
        {"the held input never back", Before::holdMute, backWith(input(1, QStringLiteral("out.monitor")), monitor), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serverWith(*this, {input(0, QStringLiteral("mic"))}, QStringLiteral("mic"));
        auto controller = start();
        // Bounds how long the controller waits for the followed input. The last row has to sit
        // through it in full, so it is kept short.
        controller->setInputReturnWait(300ms);
        if (c.before == Before::holdMute) {
            controller->handleShortcut(QStringLiteral("mute"));
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); })) << "muted while held";
            controller->soundServerLost();
        } else if (c.before == Before::toggledMute) {
            controller->toggleMute();
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); })) << "muted by the key";
            controller->soundServerLost();
        } else {
            // The toggle's reads held until the server has gone: it fails without a word of the mute.
            audio.holdDeviceReads(true);
            controller->toggleMute();
            controller->soundServerLost();
            audio.setServerError(QStringLiteral("The sound server went away."));
            audio.holdDeviceReads(false);
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })) << "the toggle's end";
            // Cleared before the new server is set up, or the reads made after the return would
            // fail as well.
            audio.setServerError({});
        }
        c.back(*this, *controller);
        if (HasFatalFailure())
            return;
        const bool held = c.before == Before::holdMute;
        if (c.micBack) {
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted() && controller->state(); }, 5000))
                << "the returned microphone muted again";
            // Only the row that began with a hold may still have one. After a toggle the mute has
            // to come back just the same, but with no held action, so there is no key release to
            // wait for.
            EXPECT_EQ(controller->heldAction(), held ? std::optional<Action>(Action::mute) : std::nullopt) << "the hold goes on";
            EXPECT_EQ(controller->state()->identity.uid, QStringLiteral("mic")) << "the microphone followed, not the input in its place";
            EXPECT_FALSE(audio.sourceMuted(QStringLiteral("out.monitor"), 1s).value_or(false)) << "another input is not ours";
            EXPECT_FALSE(controller->issue()) << controller->issue().value_or(QString()).toStdString();
            if (held) {
                controller->handleShortcutReleased(QStringLiteral("mute"));
                ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && !muted(); })) << "the hold put back";
                EXPECT_FALSE(controller->restoreIssue());
            }
        } else {
            // The hold ends although its key was never released: once the input has stayed away
            // too long there is nothing left to hold. The put-back is still owed, which is why the
            // restore issue stands beside the ordinary issue.
            ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && controller->issue(); }, 5000))
                << "the wait for the held input runs out";
            EXPECT_EQ(controller->issue(), MicrophoneMuteController::inputDidNotReturn(QStringLiteral("mic")));
            EXPECT_TRUE(controller->restoreIssue()) << "the hold's put-back could not be made, and says so";
            EXPECT_FALSE(audio.sourceMuted(QStringLiteral("out.monitor"), 1s).value_or(false))
                << "the mute kept for the microphone is not written on the input in its place";
            // The microphone back later: the card's word that it did not come back is taken back.
            serverWith(*this, {input(1, QStringLiteral("out.monitor")), input(2, QStringLiteral("mic"))},
                       QStringLiteral("mic"));
            controller->observeInput(micAgain);
            ASSERT_TRUE(testing::waitUntil([&] {
                // Compares the whole identity and not the uid alone, so the controller must have
                // taken up the new object id, index 2, and dropped the monitor it was last shown.
                return settled(*controller) && controller->state() && controller->state()->identity == micAgain;
            })) << "the microphone followed again";
            EXPECT_FALSE(controller->issue()) << controller->issue().value_or(QString()).toStdString();
        }
    }
}

// A hold whose own write the server's going overtook (its reads met the dying server) stands as the
// user's word through the return, in whichever order the write's end, the loss and the return are told:
// a hold to mute still held mutes the returned microphone and puts it back live at its release; a hold
// to talk ends at the return with the microphone muted as it was before. The new server gives the
// microphone a new object id, or by chance its old one.
TEST_F(MicrophoneMuteTest, AHoldWhoseWriteTheServersGoingOvertookStandsThroughTheReturn) {
    enum class Order { lostThenWriteEnds, writeEndsThenLost, backBeforeWriteEnds };
    struct Case {
        const char* what;
        Action action;
        Order order;
    };
    const QList<Case> cases = {
        {"to mute, lost then its write ends", Action::mute, Order::lostThenWriteEnds},
        {"to mute, its write ends then lost", Action::mute, Order::writeEndsThenLost},
        {"to mute, back before its write ends", Action::mute, Order::backBeforeWriteEnds},
        {"to talk, lost then its write ends", Action::talk, Order::lostThenWriteEnds},
        {"to talk, its write ends then lost", Action::talk, Order::writeEndsThenLost},
        {"to talk, back before its write ends", Action::talk, Order::backBeforeWriteEnds},
    };
    for (const Case& c : cases)
    for (const quint32 index : {2u, 0u}) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(index == 0 ? "its old object id" : "a new object id");
        // With index 0 the returned microphone equals the old identity in full, so the controller
        // cannot rely on a changed id to notice that the server is a new one.
        const AudioRouteIdentity micAgain{audioObjectID(false, index), QStringLiteral("mic")};
        const bool toMute = c.action == Action::mute;
        const QString key = microphoneActionID(c.action);
        server.devices = {input(0, QStringLiteral("mic"))};
        audio.setServerDevices(server);
        // Gives each hold something to change: a hold to mute starts on a live microphone, a hold
        // to talk on a muted one. This starting value is also the one that must be found at the
        // end of the round.
        audio.setSourceMuted(QStringLiteral("mic"), !toMute);
        auto controller = start();
        // The hold's reads held until the server has gone: they fail, and nothing is written.
        audio.holdDeviceReads(true);
        controller->handleShortcut(key);
        if (c.order != Order::writeEndsThenLost)
            controller->soundServerLost();
        // The error is set before the blocked reads are let go, in every order. Otherwise the
        // reads could succeed and the hold would be written in the ordinary way, which is not the
        // case under test.
        audio.setServerError(QStringLiteral("The sound server went away."));
        if (c.order == Order::backBeforeWriteEnds)
            controller->soundServerReturned();
        audio.holdDeviceReads(false);
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); })) << "the hold's write's end";
        if (c.order == Order::writeEndsThenLost)
            controller->soundServerLost();
        // The new server, every input live.
        server.devices = {input(index, QStringLiteral("mic"))};
        audio.setServerDevices(server);
        // The new server starts the microphone live whatever it was before. For a hold to talk
        // that differs from the value to keep, so the mute expected below has to be written by the
        // controller.
        audio.setSourceMuted(QStringLiteral("mic"), false);
        audio.setServerError({});
        if (c.order != Order::backBeforeWriteEnds)
            controller->soundServerReturned();
        controller->observeInput(micAgain);
        if (toMute) {
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted() && controller->state(); }, 5000))
                << "the returned microphone muted while the key is held";
            EXPECT_EQ(controller->heldAction(), std::optional<Action>(Action::mute)) << "the hold goes on";
            controller->handleShortcutReleased(key);
            ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && !muted() && controller->state(); }, 5000))
                << "live again at the release, as before the hold";
        } else {
            // No release is sent for a hold to talk. The return itself ends the hold, and the
            // microphone goes back to the muted state it had before the key was pressed.
            ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && muted() && controller->state(); }, 5000))
                << "muted again as before the hold";
        }
        EXPECT_FALSE(controller->restoreIssue());
        EXPECT_FALSE(holdNoted()) << "nothing of the hold is left to put back";
        // HasFailure also counts failed EXPECTs, so the first combination that goes wrong ends the
        // test. The traces then name a single row and id.
        if (HasFailure())
            return;
    }
}

// The sleep is held back only between the start of a hold and the end of its restore. The test
// reads this from the subscription's isRunning() and from the lock reason kept by the fake feed.
TEST_F(MicrophoneMuteTest, AComingSleepPutsAHeldMuteBackAndTheSleepIsHeldOnlyDuringAHold) {
    auto owned = std::make_unique<platform::FakePowerHubFeed>();
    // The hub takes ownership of the feed, so this pointer is only for looking at it and stays
    // valid as long as the hub lives.
    platform::FakePowerHubFeed* feed = owned.get();
    auto hub = std::make_shared<platform::PowerHub>(std::move(owned), [] { return std::chrono::nanoseconds(0); });
    auto events = hub->subscribe(platform::PowerHub::Subscriber::microphone, QStringLiteral("Put the microphone's mute back"));
    auto controller = start();
    endMicrophoneHoldsOnSleep(*controller, *events);
    EXPECT_FALSE(events->isRunning()) << "no hold, no hold on the sleep";

    controller->handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); }));
    EXPECT_TRUE(events->isRunning());
    EXPECT_TRUE(feed->lockReason.contains(QLatin1String("microphone"))) << feed->lockReason.toStdString();
    // The restore reads the devices first: held there, it cannot finish before the lock is looked at.
    audio.holdDeviceReads(true);
    // The restore cannot finish while the reads are held, so the lock must still be there after
    // this call. If the lock were dropped as soon as the restore was asked for, the machine could
    // sleep with the microphone still muted.
    hub->prepareForSleep(true);
    EXPECT_FALSE(feed->lockReason.isEmpty()) << "the sleep waits for the restore, which lands on the engine's thread";
    audio.holdDeviceReads(false);
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller); })) << "the hold to end on the sleep";
    EXPECT_FALSE(muted()) << "put back";
    EXPECT_FALSE(events->isRunning());
    EXPECT_TRUE(feed->lockReason.isEmpty()) << "the sleep goes on once the mute is back";
}

TEST_F(MicrophoneMuteTest, AnInactiveSessionEndsAHold) {
    auto hub = std::make_shared<platform::PowerHub>(std::make_unique<platform::FakePowerHubFeed>(),
                                                    [] { return std::chrono::nanoseconds(0); });
    auto events = hub->subscribe(platform::PowerHub::Subscriber::microphone, QStringLiteral("Put the microphone's mute back"));
    auto controller = start();
    endMicrophoneHoldsOnSleep(*controller, *events);
    hub->sessionResigned();
    // Checked without a wait: with no hold there must be no work started at all, not even work
    // that would end soon.
    EXPECT_TRUE(settled(*controller)) << "nothing held, nothing to do";

    controller->handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && muted(); }));
    hub->sessionResigned();
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller); })) << "the hold to end with the session";
    EXPECT_FALSE(muted()) << "put back";
    EXPECT_FALSE(controller->heldAction());
}

// A run that ends during a hold to talk (a crash: nothing is put back) leaves word of it; the next
// start mutes the microphone again only while it still shows the held value, and says so.
TEST_F(MicrophoneMuteTest, AHoldToTalkACrashLeftIsMutedAgainAtTheNextStart) {
    struct Case {
        const char* what;
        std::function<void(MicrophoneMuteTest&)> meanwhile;
        bool mutedAgain;
    };
    const QByteArray damaged = "{\"uid\": 7}";
    for (const Case& c : {Case{"still open", [](MicrophoneMuteTest&) {}, true},
                          Case{"muted by the user meanwhile",
                               [](MicrophoneMuteTest& t) { t.audio.setSourceMuted(QStringLiteral("mic"), true); }, false},
                          // An earlier build's record, damaged, in place of the journal's.
                          Case{"a damaged record",
                               [damaged](MicrophoneMuteTest& t) {
                                   // The journal entry left by the abandoned hold has to go first.
                                   // Otherwise the next start could find that good record and mute
                                   // the microphone on its account, whatever the damaged one says.
                                   t.defaults.remove(PeerChangeJournal::key);
                                   t.defaults.setValue(MicrophoneMuteEngine::holdKey, damaged);
                               },
                               false}}) {
        SCOPED_TRACE(c.what);
        audio.setSourceMuted(QStringLiteral("mic"), true);
        {
            auto controller = start();
            controller->handleShortcut(QStringLiteral("talk"));
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !muted(); })) << "open while held";
            ASSERT_TRUE(holdNoted()) << "the hold is noted before its write";
            controller->setEnabled(false);
            ASSERT_TRUE(testing::waitUntil([&] { return settled(*controller) && muted(); })) << "an ordinary end";
            EXPECT_FALSE(holdNoted()) << "and its note goes with it";
            controller->setEnabled(true);
            // After being switched off and on again the controller needs to be told its input anew
            // before it can read a state and accept another hold.
            controller->observeInput(AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")});
            ASSERT_TRUE(testing::waitUntil([&] { return controller->canToggleMute(); }));
            controller->handleShortcut(QStringLiteral("talk"));
            ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy() && !muted(); }));
        } // gone without putting it back, as after kill -9
        ASSERT_FALSE(muted());
        c.meanwhile(*this);
        const qsizetype before = writes();
        auto next = start();
        EXPECT_TRUE(testing::waitUntil([&] { return !next->isBusy(); }));
        // The microphone ends up muted in two of the three rows. Still open: mutedAgain is true.
        // Muted by the user: mutedAgain is false, but the label is not the damaged one, so true is
        // expected, as the user's own mute stands. Damaged record: both halves are false, and the
        // microphone stays open.
        EXPECT_EQ(muted(), c.mutedAgain || std::string(c.what) != "a damaged record");
        if (c.mutedAgain) {
            EXPECT_EQ(next->issue(), MicrophoneMuteController::leftHoldMutedAgain);
            EXPECT_EQ(next->state()->muted, true) << "the page shows it muted";
            EXPECT_TRUE(testing::waitUntil([&] { return !holdNoted(); })) << "nothing of ours stands";
        } else {
            EXPECT_NE(next->issue(), MicrophoneMuteController::leftHoldMutedAgain);
            // In the row muted by the user a needless second mute would leave the same value, so
            // the count of writes is what proves that the start wrote nothing.
            EXPECT_EQ(writes(), before) << "nothing written on a record that says nothing sure";
        }
        if (std::string(c.what) == "a damaged record") {
            EXPECT_EQ(defaults.data(MicrophoneMuteEngine::holdKey), damaged) << "kept, never rewritten";
        }
        defaults.remove(MicrophoneMuteEngine::holdKey);
    }
}

// An engine whose every answer has already ended when the controller attaches to it.
class AnsweredMute final : public MicrophoneMuteOperating {
public:
    // The engine's own copy of the state. Toggles and holds change it at once, before the
    // controller has taken up the answer, and the test uses that gap to see when an answer is
    // applied.
    MicrophoneMuteState shown{AudioRouteIdentity{audioObjectID(false, 0), QStringLiteral("mic")},
                              QStringLiteral("mic"), false, true};
    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> currentState() override {
        return QtFuture::makeReadyFuture(std::expected<MicrophoneMuteState, MicrophoneMuteError>(shown));
    }
    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> toggle(MicrophoneMuteState) override {
        shown.muted = !*shown.muted;
        return currentState();
    }
    QFuture<std::expected<MicrophoneMuteState, MicrophoneMuteError>> hold(MicrophoneAction action,
                                                                          MicrophoneMuteState) override {
        shown.muted = action == MicrophoneAction::mute;
        return currentState();
    }
    // A default-made expected holds a value and not an error, here an empty optional, so a restore
    // on this engine succeeds with no mute to report.
    QFuture<std::expected<std::optional<bool>, MicrophoneMuteError>> restore() override {
        return QtFuture::makeReadyFuture(std::expected<std::optional<bool>, MicrophoneMuteError>());
    }
    QFuture<void> forget() override { return QtFuture::makeReadyFuture(); }
    QFuture<MicrophoneLeftHold> recoverLeftHold() override { return QtFuture::makeReadyFuture(MicrophoneLeftHold{}); }
};

// A future that is ready at once could have its result handled inside the call that asked for it,
// and callers would then see the state change under them. The controller must stay busy until that
// call has returned and take the result up later, while the test waits.
TEST(MicrophoneMuteAnswered, WorkThatHasAlreadyEndedIsTakenUpAfterTheCallThatStartedIt) {
    auto engine = std::make_shared<AnsweredMute>();
    MicrophoneMuteController controller(engine);
    EXPECT_TRUE(controller.isBusy()) << "the recovery ended inside the constructor";
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));

    controller.setEnabled(true);
    controller.observeInput(engine->shown.identity);
    EXPECT_TRUE(controller.isBusy()) << "the read ended inside the call that asked for it";
    EXPECT_FALSE(controller.state());
    ASSERT_TRUE(testing::waitUntil([&] { return controller.canToggleMute(); }));

    controller.toggleMute();
    EXPECT_TRUE(controller.isBusy()) << "the flip ended inside the call that asked for it";
    // The engine has already flipped its own copy to muted, yet the controller still shows the
    // value from before. Only after the wait does its state follow, to true.
    EXPECT_EQ(controller.state()->muted, false);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    EXPECT_EQ(controller.state()->muted, true);
}

TEST(MicrophoneMutePulse, AHeldMuteIsPutBackOnTheServerAndAUserChangeIsLeftAlone) {
    TALVORN_REQUIRE_SOUND_SERVER();
    using testing::pactl;
    const auto serverMuted = [] { return pactl({QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")}); };
    // The test needs an open microphone to start from, and the tests that mute it on the server
    // therefore unmute it again at their end.
    ASSERT_EQ(serverMuted(), QStringLiteral("Mute: no"));
    platform::AudioSystemPulse audio;
    AudioDeviceController devices(std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 3s)),
                                  std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio, 3s)),
                                  std::make_shared<AudioDeviceMonitor>(audio, 3s));
    devices.setEnabled(true);
    MicrophoneMuteController& controller = *devices.microphone();
    ASSERT_TRUE(testing::waitUntil([&] { return devices.isMonitoring(); })) << "the watch";
    ASSERT_TRUE(testing::waitUntil([&] { return controller.canToggleMute(); })) << "the default input's state";

    controller.handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    EXPECT_EQ(serverMuted(), QStringLiteral("Mute: yes"));
    controller.handleShortcutReleased(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && !controller.heldAction(); }));
    EXPECT_EQ(serverMuted(), QStringLiteral("Mute: no"));

    // Unmuted with pactl mid-hold: the hold ends by itself, keys still down, and nothing is written back.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.canToggleMute(); })) << "the read after the restore";
    controller.handleShortcut(QStringLiteral("mute"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    ASSERT_EQ(serverMuted(), QStringLiteral("Mute: yes"));
    // Goes to the server past the controller, as a user's change in another program would. Only
    // the server's notice can tell the controller of it.
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("@DEFAULT_SOURCE@"), QStringLiteral("0")});
    EXPECT_TRUE(testing::waitUntil([&] { return !controller.isBusy() && !controller.heldAction(); }))
        << "the hold to end on the server's notice";
    EXPECT_FALSE(controller.restoreIssue());
    EXPECT_EQ(serverMuted(), QStringLiteral("Mute: no"));
    devices.setEnabled(false);
}

TEST(MicrophoneMutePulse, AKillDuringAHoldToTalkLeavesTheMicrophoneMutedAgainAfterTheRestart) {
    TALVORN_REQUIRE_SOUND_SERVER();
    using testing::pactl;
    const auto serverMuted = [] { return pactl({QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")}); };
    // The held run is a child process killed with SIGKILL; it re-runs this test up to that point and
    // finds the settings folder through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const folderVariable = "TALVORN_TEST_HOLD_SETTINGS";
    std::optional<QTemporaryDir> folder;
    // The parent finds the variable unset, makes the folder and passes its path on through the
    // environment. The child inherits the variable and uses the same folder. Only the parent's
    // optional holds the folder, so the kill cannot take the settings away before the second run
    // reads them.
    if (qEnvironmentVariableIsEmpty(folderVariable)) {
        folder.emplace();
        qputenv(folderVariable, folder->path().toUtf8());
    }
    const QString settings = qEnvironmentVariable(folderVariable);
    // Builds the module on the shared settings folder, runs the body and switches it off. The
    // objects are declared so that the controller goes first and the settings and audio it uses go
    // after it. In the killed child neither the switching off nor the destructors happen.
    const auto run = [&](auto&& body) {
        platform::AudioSystemPulse audio;
        platform::DefaultsSqlite defaults(settings);
        AudioDeviceController devices(
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 3s)),
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio, 3s), &defaults),
            std::make_shared<AudioDeviceMonitor>(audio, 3s), &defaults);
        devices.setEnabled(true);
        body(*devices.microphone());
        devices.setEnabled(false);
    };
    const auto holdThenDie = [&] {
        run([&](MicrophoneMuteController& microphone) {
            if (!testing::waitUntil([&] { return microphone.canToggleMute(); }))
                std::_Exit(2);
            microphone.handleShortcut(QStringLiteral("talk"));
            if (!testing::waitUntil([&] { return !microphone.isBusy() && serverMuted() == QStringLiteral("Mute: no"); }))
                std::_Exit(3);
            // SIGKILL cannot be caught, so no handler or destructor gets to put the hold back.
            // What remains is the live microphone and what was saved before.
            std::raise(SIGKILL);
        });
    };
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("@DEFAULT_SOURCE@"), QStringLiteral("1")});
    ASSERT_EQ(serverMuted(), QStringLiteral("Mute: yes"));
    EXPECT_EXIT(holdThenDie(), ::testing::KilledBySignal(SIGKILL), "") << "the run held to talk, then was killed";
    // The folder goes away at the end of this test. A repeat of the test in the same process must
    // find the variable unset and make a folder of its own.
    qunsetenv(folderVariable);
    EXPECT_EQ(serverMuted(), QStringLiteral("Mute: no")) << "the kill left the microphone live";
    run([&](MicrophoneMuteController& microphone) {
        EXPECT_TRUE(testing::waitUntil([&] { return serverMuted() == QStringLiteral("Mute: yes"); }))
            << "muted again at the start";
        EXPECT_TRUE(testing::waitUntil([&] { return microphone.canToggleMute(); }));
        EXPECT_EQ(microphone.issue(), MicrophoneMuteController::leftHoldMutedAgain) << "and the page says so";
        EXPECT_EQ(microphone.state()->muted, true);
    });
    // Leaves the shared server unmuted, as the pulse test above expects to find it.
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("@DEFAULT_SOURCE@"), QStringLiteral("0")});
}

// A run that is killed mid-hold, against the real server, its settings in a folder the death test's
// child finds through `variable`; `watched` gives it the watcher.
struct KilledHold {
    // Run by the parent and again by the re-executed child: the first makes the folder and sets
    // `variable`, the second finds it set. Each test needs its own variable name and has to unset
    // it after the death check, or a later run would use a folder that is gone.
    explicit KilledHold(const char* variable) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (qEnvironmentVariableIsEmpty(variable)) {
            folder.emplace();
            qputenv(variable, folder->path().toUtf8());
        }
        settings = qEnvironmentVariable(variable);
        note = QDir(settings).filePath(QStringLiteral("Muted Again.json"));
    }
    static QString serverMuted() {
        // Asks by name and not for the default source, so the answer stays about the same
        // microphone even when the default moves, as it may when its module is unloaded.
        return testing::pactl({QStringLiteral("get-source-mute"), QStringLiteral("talvorn_source")});
    }
    template <typename Body> void run(bool watched, Body&& body) {
        platform::AudioSystemPulse audio;
        platform::DefaultsSqlite defaults(settings);
        // Without a watcher the engine gets a null pointer and only the saved note outlives a
        // kill. With one, `note` is the file through which the watcher leaves word for the next
        // start.
        std::shared_ptr<MicrophoneHoldWatch> watch =
            watched ? std::make_shared<MicrophoneHoldWatch>(QStringLiteral(TALVORN_MICROPHONE_WATCH), note) : nullptr;
        AudioDeviceController devices(
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 3s)),
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio, 3s), &defaults, watch),
            std::make_shared<AudioDeviceMonitor>(audio, 3s), &defaults);
        devices.setEnabled(true);
        body(*devices.microphone());
        devices.setEnabled(false);
    }
    void holdThenDie(bool watched) {
        run(watched, [&](MicrophoneMuteController& microphone) {
            if (!testing::waitUntil([&] { return microphone.canToggleMute(); }))
                std::_Exit(2);
            microphone.handleShortcut(QStringLiteral("talk"));
            if (!testing::waitUntil([&] { return !microphone.isBusy() && serverMuted() == QStringLiteral("Mute: no"); }))
                std::_Exit(3);
            // Raised inside the body, so run() never reaches its setEnabled(false), which would
            // end the hold in an orderly way.
            std::raise(SIGKILL);
        });
    }

    std::optional<QTemporaryDir> folder;
    QString settings;
    QString note;
};

TEST(MicrophoneMutePulse, TheWatcherMutesTheMicrophoneWhenARunIsKilledMidHoldWithNothingOfItRunning) {
    TALVORN_REQUIRE_SOUND_SERVER();
    KilledHold killed("TALVORN_TEST_WATCHED_HOLD");
    testing::pactl({QStringLiteral("set-source-mute"), QStringLiteral("talvorn_source"), QStringLiteral("1")});
    ASSERT_EQ(KilledHold::serverMuted(), QStringLiteral("Mute: yes"));
    EXPECT_EXIT(killed.holdThenDie(true), ::testing::KilledBySignal(SIGKILL), "") << "held to talk, watched, killed";
    qunsetenv("TALVORN_TEST_WATCHED_HOLD");
    // The parent has not started a controller of its own yet, so a mute seen here can only come
    // from the watcher that survived the killed child.
    EXPECT_TRUE(testing::waitUntil([&] { return KilledHold::serverMuted() == QStringLiteral("Mute: yes"); }, 3000))
        << "muted again by the watcher, nothing of the run left";
    // The watcher mutes first and writes its word after, so on a busy machine the word comes a moment later.
    EXPECT_TRUE(testing::waitUntil([&] { return QFile::exists(killed.note); }, 3000)) << "with word for the next start";
    killed.run(true, [&](MicrophoneMuteController& microphone) {
        EXPECT_TRUE(testing::waitUntil([&] { return microphone.canToggleMute(); }));
        EXPECT_EQ(microphone.issue(), MicrophoneMuteController::leftHoldMutedAgain) << "the page says what happened";
    });
    // The word must be used up by the run that showed it. If the file stayed, later starts would
    // report the same old hold again.
    EXPECT_FALSE(QFile::exists(killed.note)) << "said once";
    testing::pactl({QStringLiteral("set-source-mute"), QStringLiteral("talvorn_source"), QStringLiteral("0")});
}

// Without a watcher, the input's module loaded again before the next start: a new object id, back
// unmuted. The hold is found by the input's name.
TEST(MicrophoneMutePulse, AHoldAKillLeftIsMutedAgainByTheInputsNameAfterItsModuleWasLoadedAgain) {
    TALVORN_REQUIRE_SOUND_SERVER();
    using testing::pactl;
    KilledHold killed("TALVORN_TEST_RELOADED_HOLD");
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("talvorn_source"), QStringLiteral("1")});
    ASSERT_EQ(KilledHold::serverMuted(), QStringLiteral("Mute: yes"));
    EXPECT_EXIT(killed.holdThenDie(false), ::testing::KilledBySignal(SIGKILL), "") << "held to talk, then killed";
    qunsetenv("TALVORN_TEST_RELOADED_HOLD");
    ASSERT_EQ(KilledHold::serverMuted(), QStringLiteral("Mute: no"));
    // Each line of the short listing is separated by tabs, with the index first and the name
    // second: a line starting "3", tab, "talvorn_source" gives "3". An empty result means that the
    // source is not there.
    const auto index = [&] {
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).split(u'\n'))
            if (line.section(u'\t', 1, 1) == QStringLiteral("talvorn_source"))
                return line.section(u'\t', 0, 0);
        return QString();
    };
    const QString before = index();
    QString module;
    // Matches the module type and the source name together, so another remapped source on the
    // server is not unloaded by mistake. The first field of the line is the module's index, which
    // unload-module takes.
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).split(u'\n'))
        if (line.contains(QStringLiteral("module-remap-source")) && line.contains(QStringLiteral("source_name=talvorn_source")))
            module = line.section(u'\t', 0, 0);
    ASSERT_FALSE(module.isEmpty()) << "the private server's microphone module";
    pactl({QStringLiteral("unload-module"), module});
    pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"), QStringLiteral("source_name=talvorn_source"),
           QStringLiteral("master=talvorn_mic.monitor")});
    // Unloading the module can move the default to another source. It is set back because the
    // controllers here follow the server's default input.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("talvorn_source")});
    ASSERT_FALSE(index().isEmpty());
    ASSERT_NE(index(), before) << "the input came back under a new index";
    // The reloaded source is open, so the mute awaited below has to be written by the new run.
    // With the index changed as well, the name is what is left to find the hold's microphone by.
    ASSERT_EQ(KilledHold::serverMuted(), QStringLiteral("Mute: no")) << "and open";
    killed.run(false, [&](MicrophoneMuteController& microphone) {
        EXPECT_TRUE(testing::waitUntil([&] { return KilledHold::serverMuted() == QStringLiteral("Mute: yes"); }))
            << "muted again by its name";
        EXPECT_TRUE(testing::waitUntil([&] { return microphone.canToggleMute(); }));
        EXPECT_EQ(microphone.issue(), MicrophoneMuteController::leftHoldMutedAgain);
    });
    pactl({QStringLiteral("set-source-mute"), QStringLiteral("talvorn_source"), QStringLiteral("0")});
}

} // namespace
} // namespace talvorn
