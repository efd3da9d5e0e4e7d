/*
 * Takes the controller through its whole life: drafts and the stored library, preview, start, the
 * several ways a run ends, and what happens when a route cannot be put back. A run needs a saved
 * profile and a fresh preview; start then takes a Keep Awake session if the profile wants one and
 * changes the routes, and ending restores each route unless it was changed meanwhile. Tests hold
 * the fake's device reads to look at the states in between. The messages are compared as well,
 * since they tell which of several similar endings took place.
 */
#include "TALVORN/automation/profiles/TalvornProfileController.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioDeviceEngine.h"
#include "tests/automation/profiles/ProfileFixture.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Controller = TalvornProfileController;

using TalvornProfileControllerTest = testing::ProfileFixture;

// The fixture's engine doing each step before its future is handed over, as a quick sound server can:
// every future the controller continues has already ended.
class AnsweredAtOnce final : public ProfileAudioOperating {
public:
    // The engine is only referred to and has to outlive this object; the hardware is shared.
    AnsweredAtOnce(ProfileAudioEngine& engine, std::shared_ptr<AudioServerHardware> hardware)
        : m_engine(engine), m_hardware(std::move(hardware)) {}
    QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> readDevices() override {
        // The snapshot is taken on the caller's thread before the future exists. The other steps
        // do likewise, so no continuation ever finds its future still running.
        return QtFuture::makeReadyFuture(m_hardware->snapshot());
    }
    QFuture<std::expected<ProfileAudioPreview, ProfileAudioFailure>> preview(TalvornProfile profile) override {
        return QtFuture::makeReadyFuture(m_engine.previewNow(profile));
    }
    QFuture<std::expected<void, ProfileAudioFailure>> apply(ProfileAudioPreview preview) override {
        return QtFuture::makeReadyFuture(m_engine.applyNow(preview));
    }
    QFuture<ProfileRestoration> restore() override { return QtFuture::makeReadyFuture(m_engine.restoreNow()); }
    QFuture<void> reconcile(AudioDeviceSnapshot snapshot) override {
        m_engine.reconcileNow(snapshot);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> releaseLeases() override {
        m_engine.releaseNow();
        return QtFuture::makeReadyFuture();
    }

private:
    ProfileAudioEngine& m_engine;
    std::shared_ptr<AudioServerHardware> m_hardware;
};

TEST_F(TalvornProfileControllerTest, DraftsAreCheckedSavedInPlaceAndTheLibraryKeptWhenASaveFails) {
    controller->beginDraft();
    ASSERT_TRUE(controller->draft());
    EXPECT_EQ(controller->draft()->name, QStringLiteral("New Profile"));
    // Unsaved means different from the state the draft was opened with, so a fresh draft does not
    // count although it was never stored.
    EXPECT_FALSE(controller->hasUnsavedDraft());
    controller->saveDraft();
    EXPECT_EQ(controller->message(), QStringLiteral("Choose an audio device or enable Keep Awake."));
    controller->editDraft([](TalvornProfile& p) { p.name = QStringLiteral("Changed"); });
    EXPECT_TRUE(controller->hasUnsavedDraft());
    controller->editDraft([](TalvornProfile& p) { p.name = QStringLiteral("New Profile"); });
    EXPECT_FALSE(controller->hasUnsavedDraft()) << "changed and changed back";
    // Keep Awake is switched on so that the line break in the name is the only thing left to
    // refuse.
    controller->editDraft([](TalvornProfile& p) { p.name = QStringLiteral("Work\n"); p.keepAwake = true; });
    controller->saveDraft();
    EXPECT_EQ(controller->message(), QStringLiteral("Enter a profile name of up to 160 UTF-8 bytes."));
    EXPECT_TRUE(controller->draft()) << "the draft stays open";
    EXPECT_FALSE(defaults.value(TalvornProfileLibrary::key)) << "nothing stored";

    // While a draft is open, previews, deletions and reloads wait.
    controller->previewProfile(QUuid::createUuid());
    controller->deleteProfile(QUuid::createUuid());
    EXPECT_FALSE(controller->isBusy());
    // The earlier message still stands, which shows that both calls returned without doing
    // anything.
    EXPECT_EQ(controller->message(), QStringLiteral("Enter a profile name of up to 160 UTF-8 bytes."));
    controller->discardDraft();

    QList<TalvornProfile> saved;
    for (int n = 0; n < 32; ++n) {
        // Each profile from calls() has its own id; with a shared one the saves would replace each
        // other and never fill the library.
        TalvornProfile profile = calls();
        profile.name = QStringLiteral("Profile %1").arg(n);
        save(profile);
        saved.push_back(profile);
    }
    TalvornProfile edited = saved[3];
    // The copy keeps its id, so this save replaces an entry and is allowed even though all 32
    // places are taken.
    edited.maximumMinutes = 5;
    save(edited);
    EXPECT_EQ(controller->profiles().indexOf(edited), 3) << "an edited profile keeps its place";
    // This would be the 33rd profile. The refusal has to leave the draft, the list and the stored
    // library as they were.
    controller->beginDraft(calls());
    controller->saveDraft();
    EXPECT_EQ(controller->message(), errorDescription(TalvornProfileError::library));
    EXPECT_TRUE(controller->draft());
    EXPECT_EQ(TalvornProfileLibrary::load(defaults)->size(), 32);
    controller->discardDraft();

    controller->deleteProfile(QUuid::createUuid());
    EXPECT_EQ(controller->message(), Controller::deletedMessage) << "an unknown id stores the same list";
    controller->deleteProfile(saved[0].id);
    EXPECT_EQ(controller->profiles().size(), 31);
    // Compares the stored library with the one in memory, so a deletion made in only one of them
    // is caught.
    EXPECT_EQ(*TalvornProfileLibrary::load(defaults), controller->profiles());
}

TEST_F(TalvornProfileControllerTest, AnUnreadableLibraryLocksEditingAndIsNeverOverwritten) {
    // Well-formed JSON, so the refusal rests on its content and not on a parse error.
    const QByteArray damaged("{\"profiles\":[],\"version\":2}");
    (void)defaults.setValue(TalvornProfileLibrary::key, damaged);
    // The controller from SetUp was built before these bytes were stored, so a new one has to load
    // them.
    make();
    EXPECT_EQ(controller->libraryIssue(), errorDescription(TalvornProfileError::library));
    controller->beginDraft();
    EXPECT_FALSE(controller->draft());
    EXPECT_FALSE(controller->canEdit());
    EXPECT_EQ(defaults.data(TalvornProfileLibrary::key), damaged);
    (void)defaults.remove(TalvornProfileLibrary::key);
    // With the key gone the reload finds no library at all, which counts as an empty one and
    // unlocks editing again.
    controller->reloadLibrary();
    EXPECT_FALSE(controller->libraryIssue());
    EXPECT_TRUE(controller->canEdit());
}

TEST_F(TalvornProfileControllerTest, APreviewedProfileRunsWithItsOwnSessionAndEndsByDurationAcrossASuspend) {
    const TalvornProfile profile = calls();
    save(profile);
    EXPECT_EQ(controller->startBlocker(), QStringLiteral("Preview a profile before starting it."));
    controller->previewProfile(QUuid::createUuid());
    EXPECT_FALSE(controller->isBusy()) << "no such profile";
    controller->previewProfile(profile.id);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(controller->preview());
    // One change for the output and one for the input, both away from the current defaults.
    EXPECT_EQ(controller->preview()->changes.size(), 2);
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers")) << "a preview changes nothing";

    // The controller asks through a callback whenever it needs this, so flipping the flag takes
    // effect without any notice to it.
    audioAvailable = false;
    EXPECT_EQ(controller->startBlocker(),
              QStringLiteral("Enable Audio Devices and finish any pending audio action before starting this profile."));
    audioAvailable = true;
    // Fills every session place, leaving none for the session the profile would need.
    for (int n = 0; n < KeepAwakeController::sessionLimit; ++n)
        awake.start(std::nullopt);
    EXPECT_EQ(controller->startBlocker(),
              QStringLiteral("Enable Keep Awake and make room for one independent session before starting this profile."));
    awake.controller->endAllSessions();
    ASSERT_TRUE(controller->canStart());

    // Read before the start: the virtual clock moves only when advanced, so the end is exactly 30
    // minutes after this moment.
    const QDateTime startedAt = awake.fakes.clock->wallNow();
    controller->start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller->active(), profile);
    EXPECT_EQ(controller->message(), QStringLiteral("Profile started. Later manual route changes are preserved when it ends."));
    EXPECT_EQ(controller->endsAt(), startedAt.addSecs(30 * 60));
    EXPECT_EQ(defaultSink(), QStringLiteral("headset"));
    EXPECT_EQ(defaultSource(), QStringLiteral("headset-mic"));
    ASSERT_TRUE(ownsLiveSession());
    EXPECT_EQ(awake.controller->sessions().first().name, std::optional(QStringLiteral("Profile: Calls")));
    EXPECT_FALSE(controller->canEdit());

    // Asleep for 29 minutes, which the continuous clock counts, then awake for two more.
    awake.fakes.clock->advance(29min);
    EXPECT_TRUE(controller->active());
    // 29 and 2 make 31 minutes, past the 30 allowed. The end then runs from the event loop, so the
    // test waits for it.
    awake.fakes.clock->advance(2min);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->active(); }));
    EXPECT_EQ(controller->message(), QStringLiteral("Profile duration ended. Input: restored mic. Output: restored speakers."));
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    EXPECT_EQ(defaultSource(), QStringLiteral("mic"));
    EXPECT_FALSE(controller->ownedAwake());
    EXPECT_TRUE(awake.controller->sessions().isEmpty());
    EXPECT_FALSE(sleep.isRunning()) << "nothing left to put back before a sleep";
}

TEST_F(TalvornProfileControllerTest, AKeepAwakeSessionTheSystemRefusesSaysWhyAndChangesNoRoute) {
    const TalvornProfile profile = calls();
    save(profile);
    controller->previewProfile(profile.id);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(controller->canStart());
    // Set only after canStart() has passed, so the failure comes up inside the start and not as a
    // blocker beforehand.
    awake.fakes.keepAwake->setRefuses(true, QStringLiteral("The session's inhibitor was refused."));
    controller->start();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->active());
    const QString message = controller->message().value_or(QString());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Keep Awake could not start this profile's session. "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("The session's inhibitor was refused"))) << message.toStdString();
    // The session is taken before any route is touched, which is what lets a refusal promise that
    // the audio is unchanged.
    EXPECT_TRUE(message.endsWith(QStringLiteral(" No audio routes were changed."))) << message.toStdString();
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
}

TEST_F(TalvornProfileControllerTest, AnotherRouteChosenMeanwhileStaysAndARestorationIssueIsKeptUntilTheUserLeavesIt) {
    run(calls(false));
    // The output now differs from what the profile set, which marks it as a later choice; the
    // input is still the profile's own.
    ASSERT_TRUE(audio.setDefaultDevice(true, QStringLiteral("speakers"), 1s));
    // The built-in microphone goes away: the input cannot be put back.
    server.devices.removeAt(2);
    // The new server state brings its defaults along, so both are stated: the speakers just
    // chosen, and the profile's microphone still in use.
    server.defaultSink = QStringLiteral("speakers");
    server.defaultSource = QStringLiteral("headset-mic");
    audio.setServerDevices(server);
    controller->end(Controller::endedReason);
    ASSERT_TRUE(settle());
    const QString inputIssue =
        QStringLiteral("Input could not be restored. ") + errorDescription(TalvornProfileError::unavailable);
    // Both routes are reported, input first: one that failed and stays held, and one that was
    // preserved and is let go.
    EXPECT_EQ(controller->restorationIssue(), inputIssue + QStringLiteral(" Output: a later route was preserved."));
    EXPECT_EQ(controller->message(), QStringLiteral("Profile ended. ") + *controller->restorationIssue());
    EXPECT_TRUE(controller->active()) << "kept while something is still held";
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    EXPECT_TRUE(controller->hasPendingWork());

    // A retry tries only what is still held.
    controller->end(Controller::endedReason);
    ASSERT_TRUE(settle());
    // The output is no longer mentioned because the first attempt already gave it up.
    EXPECT_EQ(controller->restorationIssue(), inputIssue);
    // Gives up the remaining hold without touching a route, so the profile's microphone stays the
    // default and no lease is left.
    controller->leaveCurrentAudio();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->active());
    EXPECT_FALSE(controller->restorationIssue());
    EXPECT_EQ(controller->message(), QStringLiteral("Current audio routes were left unchanged."));
    EXPECT_EQ(defaultSource(), QStringLiteral("headset-mic"));
    EXPECT_TRUE(engine.leases().isEmpty());
}

TEST_F(TalvornProfileControllerTest, SleepTheSessionGoingInactiveAndKeepAwakeOffEndTheRunWithRoutesBackFirst) {
    run(calls());
    ASSERT_TRUE(sleep.isRunning());
    // Restoring needs device reads, so holding them stops the end halfway and lets the test see
    // the sleep being delayed.
    audio.holdDeviceReads(true);
    sleep.send(platform::PowerEvent::sleep);
    EXPECT_TRUE(sleep.holdsSleep()) << "the sleep waits for the routes";
    EXPECT_TRUE(controller->active());
    audio.holdDeviceReads(false);
    // Waits for the sleep to be let go, not for the run to end, because the order is the point:
    // the routes have to be back by then.
    ASSERT_TRUE(testing::waitUntil([&] { return !sleep.holdsSleep(); }));
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers")) << "back before the sleep went on";
    EXPECT_EQ(defaultSource(), QStringLiteral("mic"));
    EXPECT_FALSE(controller->active());
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(
        QStringLiteral("Profile ended because the computer is leaving the active session.")));

    run(calls());
    // Leaving the session without a sleep ends the run for the same reason and with the same
    // message.
    sleep.resignSession();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->active(); }));
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(
        QStringLiteral("Profile ended because the computer is leaving the active session.")));

    run(calls());
    // The profile depends on its session, so switching Keep Awake off ends the run and puts the
    // routes back as well.
    awake.controller->setEnabled(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->active(); }));
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(QStringLiteral("Keep Awake was turned off.")));
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
}

TEST_F(TalvornProfileControllerTest, AudioDevicesOffEndsOnlyARunThatNamesADevice) {
    // Works on the same hardware as the fixture's engine, so both see one set of devices and
    // defaults.
    AudioDeviceController devices(std::make_shared<AudioDeviceEngine>(hardware));
    devices.setEnabled(true);
    controller->observe(&devices, nullptr);
    // Names no device, so nothing in this run depends on Audio Devices.
    TalvornProfile awakeOnly;
    awakeOnly.name = QStringLiteral("Focus");
    awakeOnly.keepAwake = true;
    run(awakeOnly);
    devices.setEnabled(false);
    // Gives an end that was wrongly queued the chance to run before the check below.
    testing::pumpEvents();
    EXPECT_TRUE(controller->active()) << "a Keep Awake profile keeps running";
    controller->end(Controller::endedReason);
    ASSERT_TRUE(settle());
    devices.setEnabled(true);
    // Has devices but no Keep Awake, so the switch turned off next is what ends it.
    run(calls(false));
    devices.setEnabled(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->active(); }));
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(QStringLiteral("Audio Devices was turned off.")));
}

TEST_F(TalvornProfileControllerTest, StepsThatEndedBeforeTheControllerTurnsToThemStayBusyUntilTheEventLoopTakesTheirAnswer) {
    AnsweredAtOnce answered(engine, hardware);
    make(&answered);
    const TalvornProfile profile = calls();
    save(profile);
    // Call this straight after a step, with no event pumping in between. The future has already
    // ended by then, so being busy shows that the answer is still waiting for the event loop.
    const auto busyThenSettled = [&](const char* step) {
        EXPECT_TRUE(controller->isBusy()) << step << ": the ended step's answer was taken inside the call";
        EXPECT_TRUE(settle()) << step;
    };

    controller->refreshDevices();
    // The read is finished, yet its result is not visible to the caller until the loop has run.
    EXPECT_TRUE(controller->devices().isEmpty());
    busyThenSettled("reading the devices");
    // The fixture's two outputs and two inputs.
    EXPECT_EQ(controller->devices().size(), 4);

    controller->previewProfile(profile.id);
    EXPECT_FALSE(controller->preview());
    busyThenSettled("the preview");
    ASSERT_TRUE(controller->preview());

    controller->start();
    // Starting clears the message left by the save, so no old text stands beside the start while
    // it is pending.
    EXPECT_EQ(controller->message(), std::nullopt);
    busyThenSettled("the start");
    EXPECT_EQ(controller->message(), QStringLiteral("Profile started. Later manual route changes are preserved when it ends."));
    EXPECT_EQ(defaultSink(), QStringLiteral("headset"));

    controller->end(Controller::endedReason);
    // The routes are already back at this point, but the run counts as active until the answer is
    // taken.
    EXPECT_TRUE(controller->active());
    busyThenSettled("the end");
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    // The controller goes before the engine it was lent.
    controller.reset();
}

TEST_F(TalvornProfileControllerTest, AnEndAskedDuringTheStartAndTheQuitBothPutEverythingBack) {
    save(calls());
    controller->previewProfile(controller->profiles().first().id);
    ASSERT_TRUE(settle());
    // Keeps the start from finishing, so the end below reaches the controller while the start is
    // still in flight.
    audio.holdDeviceReads(true);
    controller->start();
    controller->end(Controller::endedReason);
    EXPECT_TRUE(controller->active()) << "the start in flight ends it itself";
    audio.holdDeviceReads(false);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->active());
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(QStringLiteral("Profile ended before startup finished.")));
    // Whatever the start had already changed is undone again, so the speakers are the default as
    // before.
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));

    run(calls());
    bool done = false;
    // The callback writes to a local variable, so the test waits for it before leaving the scope.
    controller->endForQuit([&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    EXPECT_FALSE(controller->active());
    // When the callback comes, nothing may be left to restore, since the program is about to go
    // away.
    EXPECT_FALSE(controller->hasPendingWork());
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(QStringLiteral("Profile ended before quitting.")));
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    EXPECT_TRUE(awake.controller->sessions().isEmpty());
    controller->beginDraft();
    EXPECT_FALSE(controller->draft()) << "nothing is edited after the quit began";
}

} // namespace
} // namespace talvorn
