/*
 * Checks how the engine switches the default sound devices for a profile and later puts them back.
 * A preview records the present and the wanted device for each route, applying it switches them
 * and leaves a lease for each switch, and restoring undoes a switch only if the route is still the
 * one the profile set. Most tests run against a fake sound system whose device list they edit and
 * hand over again; the last one uses a real sound server through pactl. Timing matters in several
 * of them, because a lease is judged by when a reading began.
 */
#include "TALVORN/automation/profiles/ProfileAudioEngine.h"

#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "tests/support/PrivateSoundServer.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using ServerDevice = platform::AudioSystem::ServerDevice;
using Role = AudioDeviceRole;

// Description and name are the same, so the expected messages can use the short name whichever of
// the two the engine shows.
ServerDevice device(bool output, quint32 index, const QString& name) {
    ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = 2;
    return d;
}

// Each device gets the same text for both of its fields. With neither device the profile asks to
// keep the computer awake instead, so that it still has something to do.
TalvornProfile profileFor(std::optional<QString> output, std::optional<QString> input) {
    TalvornProfile profile;
    profile.name = QStringLiteral("Calls");
    if (output)
        profile.output = AudioPreferredDevice{*output, *output};
    if (input)
        profile.input = AudioPreferredDevice{*input, *input};
    if (!output && !input)
        profile.keepAwake = true;
    return profile;
}

// A server with two outputs and two inputs; the speakers and the built-in microphone are the defaults.
struct ProfileAudioEngineTest : ::testing::Test {
    // The tests edit server and then call setServerDevices again, as an edit alone is not handed
    // over. That call also passes both defaults, so after a profile has switched a route the test
    // must first write the present defaults into server.
    void SetUp() override {
        server.devices = {device(true, 0, QStringLiteral("speakers")), device(true, 1, QStringLiteral("headset")),
                          device(false, 0, QStringLiteral("mic")), device(false, 1, QStringLiteral("headset-mic"))};
        server.defaultSink = QStringLiteral("speakers");
        server.defaultSource = QStringLiteral("mic");
        audio.setServerDevices(server);
    }
    // A failure is recorded and an empty preview returned, so the test goes on. Compare the number
    // of changes before indexing into them.
    ProfileAudioPreview previewOf(const TalvornProfile& profile) {
        auto preview = engine.previewNow(profile);
        EXPECT_TRUE(preview) << (preview ? "" : failureText(preview.error()).toStdString());
        return preview.value_or(ProfileAudioPreview{});
    }
    // Asks the hardware layer and not the engine, so it shows what the server holds, whatever the
    // engine believes. Without a default device the result is an empty string.
    QString defaultOf(Role role) {
        const auto identity = hardware->defaultDevice(role == Role::input ? AudioHardwareAccess::Route::input
                                                                          : AudioHardwareAccess::Route::output);
        return identity ? identity->uid : QString();
    }
    // Another program (or the user) picks a default meanwhile.
    void chooseElsewhere(bool output, const QString& name) {
        ASSERT_TRUE(audio.setDefaultDevice(output, name, 1s));
    }
    // Counts the recorded calls that set a default, for outputs and inputs alike, so zero proves
    // that neither route was touched.
    qsizetype writes() const { return audio.calls().filter(QStringLiteral("setDefault")).size(); }

    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    // Built on audio, which must be declared earlier so that it outlives both the hardware layer
    // and the engine.
    std::shared_ptr<AudioServerHardware> hardware = std::make_shared<AudioServerHardware>(audio);
    ProfileAudioEngine engine{hardware};
};

TEST_F(ProfileAudioEngineTest, AProfileSwitchesBothRoutesAndPutsThemBackInputFirst) {
    const ProfileAudioPreview preview = previewOf(profileFor(QStringLiteral("headset"), QStringLiteral("headset-mic")));
    // The output comes first in a preview, whereas restoring below reports the input first. Tests
    // that index changes or leases rely on this order.
    ASSERT_EQ(preview.changes.size(), 2);
    EXPECT_EQ(preview.changes[0].role, Role::output);
    EXPECT_EQ(preview.changes[0].before.uid, QStringLiteral("speakers"));
    EXPECT_EQ(preview.changes[1].target.uid, QStringLiteral("headset-mic"));
    EXPECT_EQ(writes(), 0) << "a preview switches nothing";

    ASSERT_TRUE(engine.applyNow(preview));
    EXPECT_EQ(defaultOf(Role::output), QStringLiteral("headset"));
    EXPECT_EQ(defaultOf(Role::input), QStringLiteral("headset-mic"));
    ASSERT_EQ(engine.leases().size(), 2);
    EXPECT_TRUE(engine.leases()[0].observedAfter && engine.leases()[1].observedAfter) << "both confirmed";
    // While leases are held the engine refuses a new preview as well as a new apply, so the
    // devices recorded as the earlier state can't be overwritten by the profile's own.
    EXPECT_EQ(engine.previewNow(preview.profile), std::unexpected(ProfileAudioFailure{TalvornProfileError::busy}));
    EXPECT_EQ(engine.applyNow(ProfileAudioPreview{}), std::unexpected(ProfileAudioFailure{TalvornProfileError::busy}))
        << "busy even for an empty preview";

    // The zero is the number of routes still held; the two messages also give the order in which
    // the routes were put back.
    EXPECT_EQ(engine.restoreNow(), (ProfileRestoration{0, {QStringLiteral("Input: restored mic."),
                                                            QStringLiteral("Output: restored speakers.")}}));
    EXPECT_EQ(defaultOf(Role::output), QStringLiteral("speakers"));
    EXPECT_EQ(defaultOf(Role::input), QStringLiteral("mic"));
    EXPECT_EQ(engine.restoreNow(), ProfileRestoration{}) << "nothing left";
}

TEST_F(ProfileAudioEngineTest, ARouteChosenMeanwhileStaysAndAGoneDeviceKeepsItsLease) {
    ASSERT_TRUE(engine.applyNow(previewOf(profileFor(QStringLiteral("headset"), QStringLiteral("headset-mic")))));
    // The user chose the speakers again; the headset microphone is still the profile's, but the built-in
    // one it replaced is gone.
    server.devices.removeAt(2);
    // The output now differs from the headset the profile set, which reads as a later choice. The
    // input is written as headset-mic because that is what the profile made it, and the new list
    // would otherwise reset it to mic.
    server.defaultSink = QStringLiteral("speakers");
    server.defaultSource = QStringLiteral("headset-mic");
    audio.setServerDevices(server);
    const ProfileRestoration restoration = engine.restoreNow();
    // The input is still the profile's, but mic, the device to return to, is no longer in the
    // list. Its lease is therefore kept, while the output's is dropped without a switch.
    EXPECT_EQ(restoration.stillHeld, 1);
    EXPECT_EQ(restoration.messages,
              (QStringList{QStringLiteral("Input could not be restored. ") + errorDescription(TalvornProfileError::unavailable),
                           QStringLiteral("Output: a later route was preserved.")}));
    ASSERT_EQ(engine.leases().size(), 1);
    EXPECT_EQ(engine.leases()[0].change.role, Role::input);
    EXPECT_EQ(defaultOf(Role::output), QStringLiteral("speakers"));

    // Releasing gives up the remaining lease without touching the route, so the restore after it
    // has nothing to do and the headset microphone stays the default.
    engine.releaseNow();
    EXPECT_EQ(engine.restoreNow(), ProfileRestoration{});
    EXPECT_EQ(defaultOf(Role::input), QStringLiteral("headset-mic")) << "left as it is";
}

TEST_F(ProfileAudioEngineTest, PreviewsAndAppliesCheckTheRoutesAndTouchNothingWhenTheyChanged) {
    // Neither device: no reading, no lease.
    const qsizetype reads = audio.calls().size();
    // The call count is compared before and after, which shows that a profile without devices
    // doesn't even read the server.
    const ProfileAudioPreview none = previewOf(profileFor(std::nullopt, std::nullopt));
    EXPECT_TRUE(none.changes.isEmpty());
    EXPECT_EQ(audio.calls().size(), reads);
    ASSERT_TRUE(engine.applyNow(none));
    EXPECT_TRUE(engine.leases().isEmpty());

    // Already the default: a change that switches nothing.
    const ProfileAudioPreview same = previewOf(profileFor(QStringLiteral("speakers"), std::nullopt));
    // The change is still listed, with equal before and target, so a caller can show it. Applying
    // it makes no call and leaves no lease, and so nothing to restore later.
    ASSERT_EQ(same.changes.size(), 1);
    EXPECT_EQ(same.changes[0].before, same.changes[0].target);
    ASSERT_TRUE(engine.applyNow(same));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(engine.leases().isEmpty());

    EXPECT_EQ(engine.previewNow(profileFor(QStringLiteral("missing"), std::nullopt)),
              std::unexpected(ProfileAudioFailure{TalvornProfileError::unavailable}));
    TalvornProfile invalid = profileFor(QStringLiteral("headset"), std::nullopt);
    // An invalid profile is refused with the same error as a changed route, although its headset
    // is present.
    invalid.maximumMinutes = 0;
    EXPECT_EQ(engine.previewNow(invalid), std::unexpected(ProfileAudioFailure{TalvornProfileError::changed}));

    // Unplugged between the preview and the start.
    const ProfileAudioPreview preview = previewOf(profileFor(QStringLiteral("headset"), QStringLiteral("headset-mic")));
    // Index 3 is headset-mic, the second route of the preview. The headset for the output is still
    // there and could have been switched, so zero writes shows that all routes are checked before
    // the first switch.
    server.devices.removeAt(3);
    audio.setServerDevices(server);
    EXPECT_EQ(engine.applyNow(preview), std::unexpected(ProfileAudioFailure{TalvornProfileError::changed}));
    EXPECT_EQ(writes(), 0) << "nothing switched before the check failed";
    EXPECT_TRUE(engine.leases().isEmpty());
}

TEST_F(ProfileAudioEngineTest, ASwitchTheServerDoesNotTakeIsUnconfirmedAndStillKnown) {
    const ProfileAudioPreview preview = previewOf(profileFor(QStringLiteral("headset"), std::nullopt));
    // The fake now leaves the default as it was when asked to change it, so the engine can't see
    // its own switch take effect.
    audio.ignoreDefaultChanges(true);
    EXPECT_EQ(engine.applyNow(preview), std::unexpected(ProfileAudioFailure{TalvornProfileError::unconfirmed}));
    // The apply failed, yet the lease remains, since the request was sent and the server might
    // still act on it. The missing observedAfter marks it as unconfirmed.
    ASSERT_EQ(engine.leases().size(), 1);
    EXPECT_FALSE(engine.leases()[0].observedAfter);
    // An unconfirmed switch is never released by a reading; restoring finds the route never changed.
    AudioDeviceSnapshot later = *hardware->snapshot();
    // This reading shows speakers, not the headset, which would end a confirmed lease. Without a
    // confirmation time there is nothing to compare the reading with, so the lease stays.
    engine.reconcileNow(later);
    EXPECT_EQ(engine.leases().size(), 1);
    EXPECT_EQ(engine.restoreNow(), (ProfileRestoration{0, {QStringLiteral("Output: a later route was preserved.")}}));
}

TEST_F(ProfileAudioEngineTest, AReadingReleasesALeaseOnlyWhenItBeganAfterTheSwitchWasConfirmed) {
    const AudioDeviceSnapshot early = *hardware->snapshot();
    // The short sleeps here and below keep the times apart, so that one reading clearly begins
    // before the switch and the other after its confirmation.
    QThread::msleep(5);
    ASSERT_TRUE(engine.applyNow(previewOf(profileFor(QStringLiteral("headset"), std::nullopt))));
    // A reading that began before the switch shows the old default: it proves nothing.
    engine.reconcileNow(early);
    ASSERT_EQ(engine.leases().size(), 1);
    QThread::msleep(5);
    chooseElsewhere(true, QStringLiteral("speakers"));
    // Here the reading is newer than the confirmation and shows another device, so the engine
    // accepts that someone else took over and drops the lease by itself.
    engine.reconcileNow(*hardware->snapshot());
    EXPECT_TRUE(engine.leases().isEmpty()) << "taken over after the confirmation";
    EXPECT_EQ(engine.restoreNow(), ProfileRestoration{});
}

TEST_F(ProfileAudioEngineTest, AReadingIsDatedWhenItBeganSoASwitchDuringItNeverReleasesTheLease) {
    audio.holdDeviceReads(true);
    // The read must run on a thread of its own, because it blocks until this thread lifts the
    // hold.
    auto reading = std::async(std::launch::async, [this] { return hardware->snapshot(); });
    // Gives the other thread time to start its read and stamp it before the comparison time is
    // taken.
    QThread::msleep(20);
    const QDateTime whileReading = QDateTime::currentDateTime();
    // Lift the hold before waiting: a future from std::async blocks in its destructor until the
    // task ends, so a read still held would hang the test.
    audio.holdDeviceReads(false);
    ASSERT_EQ(reading.wait_for(10s), std::future_status::ready);
    const auto snapshot = reading.get();
    ASSERT_TRUE(snapshot);
    // The read could finish only after whileReading was taken. A smaller date therefore proves
    // that it was stamped at the start and not at the end.
    EXPECT_LT(snapshot->date, whileReading);
}

TEST(ProfileAudioEnginePulse, AProfileMakesANullSinkAndSourceDefaultAndPutsBackOnlyWhatIsStillItsOwn) {
    TALVORN_REQUIRE_SOUND_SERVER();
    using testing::pactl;
    // pactl prints the number of the loaded module. It is kept because unloading at the end needs
    // it.
    const QString sink = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=profile_sink")});
    const QString source = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                  QStringLiteral("source_name=profile_source")});
    ASSERT_FALSE(sink.isEmpty());
    ASSERT_FALSE(source.isEmpty());
    // Read after both modules are loaded, so that these are the defaults the preview will find and
    // the restore must bring back.
    const QString beforeSink = pactl({QStringLiteral("get-default-sink")});
    const QString beforeSource = pactl({QStringLiteral("get-default-source")});
    platform::AudioSystemPulse audio;
    ProfileAudioEngine engine(std::make_shared<AudioServerHardware>(audio, 3s));

    // These are the asynchronous forms of the calls used above, and result() waits for each to
    // finish, so the steps still run strictly in order.
    const auto preview = engine.preview(profileFor(QStringLiteral("profile_sink"), QStringLiteral("profile_source"))).result();
    ASSERT_TRUE(preview) << failureText(preview.error()).toStdString();
    ASSERT_TRUE(engine.apply(*preview).result());
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("profile_sink"));
    EXPECT_EQ(pactl({QStringLiteral("get-default-source")}), QStringLiteral("profile_source"));
    EXPECT_EQ(engine.restore().result().stillHeld, 0);
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), beforeSink);
    EXPECT_EQ(pactl({QStringLiteral("get-default-source")}), beforeSource);

    // The user picks another output with pactl while the profile runs: it stays.
    ASSERT_TRUE(engine.apply(*engine.preview(preview->profile).result()).result());
    // pactl changes the sink behind the engine's back. Only the output counts as taken over; the
    // source is still the profile's and must return to beforeSource.
    pactl({QStringLiteral("set-default-sink"), beforeSink});
    const ProfileRestoration restoration = engine.restore().result();
    EXPECT_EQ(restoration.stillHeld, 0);
    EXPECT_TRUE(restoration.messages.contains(QStringLiteral("Output: a later route was preserved.")));
    EXPECT_EQ(pactl({QStringLiteral("get-default-source")}), beforeSource);

    // The defaults go back before the modules are unloaded, so neither default names a device that
    // is about to vanish. The modules would otherwise stay loaded in the server after the test.
    pactl({QStringLiteral("set-default-sink"), beforeSink});
    pactl({QStringLiteral("set-default-source"), beforeSource});
    pactl({QStringLiteral("unload-module"), source});
    pactl({QStringLiteral("unload-module"), sink});
}

} // namespace
} // namespace talvorn
