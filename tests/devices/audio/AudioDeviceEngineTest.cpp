/*
 * Checks how default audio devices are read and changed, how the microphone is muted, and how a
 * controller follows devices that come and go. Most tests run over a fake server that records
 * calls, so a test can count the writes and reads that reached it. The usual path is to read a
 * snapshot, ask for a change with the default seen in it, and compare the outcome with what the
 * server then says. The tests at the end do the same over a real sound server, use pactl as a
 * second opinion, and put back what they changed.
 */
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioDeviceEngine.h"
#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using ServerDevice = platform::AudioSystem::ServerDevice;

// The description repeats the name, so a test can look for one word both as the UID and as the
// displayed name. A channel count of 0 gives a device that is listed but cannot serve.
ServerDevice device(bool output, quint32 index, QString name, int channels = 2) {
    ServerDevice d;
    d.output = output;
    d.index = index;
    d.name = name;
    d.description = name;
    d.channels = channels;
    return d;
}

// A server with two outputs and a microphone, the first output and the microphone the defaults.
struct AudioDeviceEngineTest : ::testing::Test {
    // Tests also call this by hand between cases, to put the device list and both defaults back
    // after a case has changed them.
    void SetUp() override {
        // The microphone has index 0 just like the speakers, because a sound server numbers sinks
        // and sources separately. An index therefore means something only together with its
        // direction.
        server.devices = {device(true, 0, QStringLiteral("speakers")), device(true, 1, QStringLiteral("headset")),
                          device(true, 2, QStringLiteral("silent"), 0), device(false, 0, QStringLiteral("mic"), 1)};
        server.defaultSink = QStringLiteral("speakers");
        server.defaultSource = QStringLiteral("mic");
        // Tests that edit the list later hand it over again in the same way before they expect the
        // fake to show the edit.
        audio.setServerDevices(server);
    }
    // Needs a server that answers: the result is dereferenced without a check, so do not call it
    // after setServerError.
    AudioDeviceSnapshot snapshot() { return *AudioDeviceEngine::readSnapshot(hardware, {}); }
    // Reads the server and asks for the change at once, so the default it expects is current
    // unless the caller passes another one. The UID must be in the list, because the lookup is
    // dereferenced directly.
    std::expected<AudioRouteResult, AudioDeviceError> make(const QString& uid, AudioDeviceRole role,
                                                           std::optional<AudioRouteIdentity> expected = std::nullopt,
                                                           std::stop_token stop = {}) {
        const AudioDeviceSnapshot seen = snapshot();
        // The argument of value_or is evaluated even when an expected default was passed, so the
        // role must have a default on the server in either case.
        return AudioDeviceEngine::changeDefault(hardware, *seen.device(uid), role,
                                                expected.value_or(*seen.defaultOf(role)), stop);
    }
    // Counts by substring, so changes of the output and of the input are both included, while
    // reads and mutes are not.
    int writes() const { return int(audio.calls().filter(QStringLiteral("setDefault")).size()); }

    platform::FakeAudioSystem audio;
    platform::AudioSystem::ServerDevices server;
    // Built from audio, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    AudioServerHardware hardware{audio};
};

// Follows one change from request to proof: a single write, then a snapshot inside the result that
// already shows the new default.
TEST_F(AudioDeviceEngineTest, MakingADeviceTheDefaultIsConfirmedByAFreshRead) {
    const auto result = make(QStringLiteral("headset"), AudioDeviceRole::output);
    ASSERT_TRUE(result) << result.error().errorDescription().toStdString();
    EXPECT_TRUE(result->confirmed());
    EXPECT_EQ(result->name, QStringLiteral("headset"));
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setDefault")), QStringList{QStringLiteral("setDefault output headset")});
    // The name is looked up in the snapshot that came with the result, so the caller needs no
    // further read to show the new default.
    EXPECT_EQ(result->snapshot->routeName(result->snapshot->defaultOutput), QStringLiteral("headset"));
}

// Asking for what is already so counts as a confirmed success, and the write count of 0 shows that
// the server was left alone.
TEST_F(AudioDeviceEngineTest, TheDeviceThatIsAlreadyTheDefaultIsNotWrittenAgain) {
    const auto result = make(QStringLiteral("speakers"), AudioDeviceRole::output);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->confirmed());
    EXPECT_EQ(writes(), 0);
}

// Keeps apart a refused change and one that did not take hold: the write was sent, so the result
// has a value, but confirmed() is false.
TEST_F(AudioDeviceEngineTest, AWriteTheServerDidNotAdoptIsReturnedUnconfirmed) {
    audio.ignoreDefaultChanges(true);
    const auto result = make(QStringLiteral("headset"), AudioDeviceRole::output);
    ASSERT_TRUE(result);
    EXPECT_EQ(writes(), 1);
    EXPECT_FALSE(result->confirmed());
}

TEST_F(AudioDeviceEngineTest, ChangesAndRefusalsWriteNothing) {
    // These records are taken once and kept while the server changes below, so they stand for what
    // the user saw earlier.
    const AudioDeviceSnapshot seen = snapshot();
    const AudioDeviceRecord headset = *seen.device(QStringLiteral("headset"));
    const AudioRouteIdentity speakers = *seen.defaultOutput;

    // Another program moved the default after the user's read.
    server.defaultSink = QStringLiteral("silent");
    audio.setServerDevices(server);
    // Calls the engine directly, because make() would read the server anew and so pass an expected
    // default that is up to date.
    auto moved = AudioDeviceEngine::changeDefault(hardware, headset, AudioDeviceRole::output, speakers, {});
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, AudioDeviceError::Kind::changed);

    // The headset came back under a new index.
    SetUp();
    // The default is still the speakers, as expected, so the refusal must come from the headset
    // itself: same name, but index 9 where the record was read with index 1.
    server.devices[1].index = 9;
    audio.setServerDevices(server);
    auto replugged = AudioDeviceEngine::changeDefault(hardware, headset, AudioDeviceRole::output, speakers, {});
    ASSERT_FALSE(replugged);
    EXPECT_EQ(replugged.error().kind, AudioDeviceError::Kind::changed);

    // Brings back index 1, so that the next refusals have nothing to do with the replugged
    // headset.
    SetUp();
    auto noChannels = make(QStringLiteral("silent"), AudioDeviceRole::output);
    ASSERT_FALSE(noChannels);
    EXPECT_EQ(noChannels.error().kind, AudioDeviceError::Kind::unsupported);
    // The headset is a sound output with two channels, but it has none to record from, so the
    // input role is refused.
    auto wrongDirection = make(QStringLiteral("headset"), AudioDeviceRole::input);
    ASSERT_FALSE(wrongDirection);
    EXPECT_EQ(wrongDirection.error().kind, AudioDeviceError::Kind::unsupported);

    std::stop_source stop;
    // The stop is requested before the call. The read inside make() uses an empty token, so the
    // cancellation comes from changeDefault.
    stop.request_stop();
    auto cancelled = make(QStringLiteral("headset"), AudioDeviceRole::output, std::nullopt, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, AudioDeviceError::Kind::cancelled);
    // Covers the whole test up to here: two stale requests, two unsupported ones and a cancelled
    // one, without a single write.
    EXPECT_EQ(writes(), 0);

    // The speakers have server index 0, yet 0 is refused here, so the number this call takes is
    // not the plain server index.
    EXPECT_EQ(hardware.setDefault(AudioDeviceRole::output, 0).error().kind, AudioDeviceError::Kind::unsupported);
    // The server's own sentence has to reach the caller unchanged, since it is what the error
    // describes itself with.
    audio.setServerError(QStringLiteral("The sound server went away."));
    EXPECT_EQ(AudioDeviceEngine::readSnapshot(hardware, {}).error().errorDescription(),
              QStringLiteral("The sound server went away."));
}

TEST_F(AudioDeviceEngineTest, AMuteIsWrittenOnlyOverWhatTheUserSawAndIsReadBack) {
    MicrophoneMuteHardware microphone(audio);
    const AudioRouteIdentity mic = *microphone.defaultInput();
    // Kept as first read, with the microphone unmuted, so that it can serve as the outdated view
    // further down.
    const MicrophoneMuteState shown = *microphone.state(mic);
    ASSERT_EQ(shown.muted, false);
    EXPECT_EQ(shown.name, QStringLiteral("mic"));

    // Flips the state that was shown: false becomes true, and the returned state comes from the
    // server after the write.
    const auto muted = MicrophoneMuteEngine::toggleNow(microphone, shown);
    ASSERT_TRUE(muted) << muted.error().errorDescription().toStdString();
    EXPECT_EQ(muted->muted, true);

    // What the user saw is out of date: the mute changed, or another input became the default.
    const auto stale = MicrophoneMuteEngine::toggleNow(microphone, shown);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind, MicrophoneMuteError::Kind::changed);
    server.devices << device(false, 1, QStringLiteral("usb_mic"), 1);
    server.defaultSource = QStringLiteral("usb_mic");
    audio.setServerDevices(server);
    // The state passed in belongs to mic, but the default input is now usb_mic. Toggling must not
    // mute a microphone the user was not looking at.
    const auto moved = MicrophoneMuteEngine::toggleNow(microphone, *muted);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().kind, MicrophoneMuteError::Kind::changed);
    // The one write is the first toggle, so both refusals ended before anything was sent.
    EXPECT_EQ(audio.calls().filter(QStringLiteral("setSourceMute")).size(), 1);

    // A write the server took without effect is not reported as done.
    audio.ignoreSourceMutes(true);
    // Read after the new default was set, so the toggle is not refused as outdated and gets as far
    // as the write.
    const MicrophoneMuteState usb = *microphone.state(*microphone.defaultInput());
    const auto ignored = MicrophoneMuteEngine::toggleNow(microphone, usb);
    ASSERT_FALSE(ignored);
    // Unlike a change of the default device, which returns a value with confirmed() false, a mute
    // without effect is an error.
    EXPECT_EQ(ignored.error().kind, MicrophoneMuteError::Kind::unconfirmed);
}

TEST_F(AudioDeviceEngineTest, ABurstOfDeviceChangesGivesOneReadAndALostWatchComesBackByItself) {
    AudioDeviceController controller(std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio)),
                                     nullptr, std::make_shared<AudioDeviceMonitor>(audio));
    controller.setEnabled(true);
    // Both the watch and the first read must be done before the reads are counted, or a late first
    // read would be taken for part of the burst.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.isMonitoring() && controller.snapshot() && !controller.isBusy(); }))
        << "the first read and the watch";
    // Compares whole entries, so the watchDevices calls counted further down are not mixed in.
    const auto reads = [&] { return audio.calls().count(QStringLiteral("devices")); };
    const qsizetype before = reads();
    server.devices << device(true, 5, QStringLiteral("usb_dac"));
    audio.setServerDevices(server);
    for (int i = 0; i < 3; ++i)
        audio.announceDeviceChange(true);
    audio.announceDeviceChange(false);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.snapshot()->device(QStringLiteral("usb_dac")).has_value(); }))
        << "the read after the plug";
    // The condition cannot become true, so this waits out twice the settling time and gives a
    // surplus read the chance to show up.
    testing::waitUntil([] { return false; }, 2 * AudioDeviceController::settleMilliseconds);
    EXPECT_EQ(reads() - before, 1) << "one read for the whole burst";

    // The server goes away and refuses every try for a while: each try comes later than the one
    // before, never more than the longest pause apart; once it answers, the watch runs again and what
    // changed meanwhile is read without a refresh.
    const auto tries = [&] { return audio.calls().count(QStringLiteral("watchDevices")); };
    // Set before the watch is lost, so that the very first attempt to watch again is refused as
    // well.
    audio.setServerError(QStringLiteral("The sound server is not running."));
    const qsizetype lostAt = tries();
    QElapsedTimer sinceLost;
    // Started before the loss, so the measured time includes every pause between the loss and the
    // third try.
    sinceLost.start();
    audio.loseDeviceWatch();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isMonitoring(); })) << "the lost watch to be noticed";
    ASSERT_TRUE(controller.monitoringIssue());
    // This sentence differs from the one given to setServerError: it tells of the loss itself, not
    // of a refused new try.
    EXPECT_EQ(*controller.monitoringIssue(), QStringLiteral("The sound server went away.") + AudioDeviceController::rewatchNote);
    ASSERT_TRUE(testing::waitUntil([&] { return tries() - lostAt >= 3; })) << "tried again while it is away";
    // Three tries wait the first three pauses, 250, 500 and 1000 ms (less the 5 % a coarse timer may
    // fire early), however busy the machine.
    const auto firstThree = AudioDeviceController::rewatchShortest * 3 + AudioDeviceController::rewatchLongest;
    EXPECT_GE(sinceLost.elapsed(), firstThree.count() * 95 / 100)
        << "each try waits longer than the one before, not a tight loop";
    EXPECT_TRUE(controller.monitoringIssue()->endsWith(AudioDeviceController::rewatchNote));
    // The new device is in place before the server answers again, and no change is announced for
    // it. Finding it later proves that the return of the watch causes a read.
    server.devices << device(true, 6, QStringLiteral("returned"));
    audio.setServerDevices(server);
    audio.setServerError({});
    // The server may come back just after a try has failed, so a full longest pause can still lie
    // ahead. The limit is twice that.
    EXPECT_TRUE(testing::waitUntil([&] { return controller.isMonitoring(); },
                                   int(2 * AudioDeviceController::rewatchLongest.count())))
        << "watching again within the longest pause";
    EXPECT_FALSE(controller.monitoringIssue());
    EXPECT_TRUE(testing::waitUntil([&] { return controller.snapshot()->device(QStringLiteral("returned")).has_value(); }))
        << "read again once back";
    controller.setEnabled(false);
    EXPECT_FALSE(audio.watchingDevices()) << "switching the module off stops the watch";
}

// The engine's own reads and writes, answered before the controller attaches to them.
class AnsweredDevices final : public AudioDeviceOperating {
public:
    // Keeps a reference and owns nothing, so the hardware must outlive this object and the
    // controller that holds it.
    explicit AnsweredDevices(AudioHardwareAccess& hardware)
        : m_hardware(hardware) {}
    QFuture<std::expected<AudioDeviceSnapshot, AudioDeviceError>> snapshot(std::stop_token stop) override {
        // The read runs on the calling thread, and the future is finished before the caller
        // receives it.
        return QtFuture::makeReadyFuture(AudioDeviceEngine::readSnapshot(m_hardware, stop));
    }
    QFuture<std::expected<AudioRouteResult, AudioDeviceError>> setDefault(AudioDeviceRecord device, AudioDeviceRole role,
                                                                          AudioRouteIdentity expected,
                                                                          std::stop_token stop) override {
        return QtFuture::makeReadyFuture(AudioDeviceEngine::changeDefault(m_hardware, device, role, expected, stop));
    }

private:
    AudioHardwareAccess& m_hardware;
};

// Guards the order of events for callers: even when a result is there at once, they first see the
// controller busy and get the outcome later.
TEST_F(AudioDeviceEngineTest, WorkThatHasAlreadyEndedIsTakenUpAfterTheCallThatStartedIt) {
    AudioDeviceController controller(std::make_shared<AnsweredDevices>(hardware));
    controller.setEnabled(true);
    EXPECT_TRUE(controller.isBusy()) << "the read ended inside the call that asked for it";
    EXPECT_EQ(controller.message(), QStringLiteral("Reading audio devices…"));
    // Waiting lets pending events run, and with them the step that takes up the finished read.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    ASSERT_TRUE(controller.snapshot());
    EXPECT_FALSE(controller.message());

    const AudioDeviceRecord headset = *controller.snapshot()->device(QStringLiteral("headset"));
    controller.applyPreferencesForConnected({{AudioDeviceRole::output, headset}}, false);
    EXPECT_TRUE(controller.isBusy()) << "the change ended inside the call that asked for it";
    EXPECT_EQ(controller.message(), QStringLiteral("Changing the default audio device…"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }));
    // The controller's own snapshot has to show the new default, not just the result of the
    // change.
    EXPECT_EQ(controller.snapshot()->defaultOf(AudioDeviceRole::output)->uid, QStringLiteral("headset"));
    EXPECT_FALSE(controller.failed());
}

using testing::pactl;

TEST(AudioDeviceEnginePulse, ASecondOutputIsListedAndMadeTheDefault) {
    TALVORN_REQUIRE_SOUND_SERVER();
    // pactl prints the number of the loaded module, which is needed to unload it at the end.
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=engine_second"),
                                  QStringLiteral("sink_properties=device.description=Second")});
    ASSERT_FALSE(module.isEmpty());
    // Serves twice: it is compared with the default the engine reads, and it is restored at the
    // end.
    const QString before = pactl({QStringLiteral("get-default-sink")});
    platform::AudioSystemPulse audio;
    AudioDeviceEngine engine(std::make_shared<AudioServerHardware>(audio, 3s));
    auto seen = engine.snapshot({}).result();
    ASSERT_TRUE(seen) << seen.error().errorDescription().toStdString();
    const auto second = seen->device(QStringLiteral("engine_second"));
    ASSERT_TRUE(second);
    // The displayed name comes from the device description, while the UID used for the lookup is
    // the sink name.
    EXPECT_EQ(second->name, QStringLiteral("Second"));
    EXPECT_EQ(second->transport, QStringLiteral("Virtual"));
    EXPECT_TRUE(second->canServe(AudioDeviceRole::output));
    // A null sink brings along a source named after it with .monitor at the end, so the server
    // does have such a source to leave out.
    EXPECT_TRUE(std::none_of(seen->devices.cbegin(), seen->devices.cend(),
                             [](const AudioDeviceRecord& r) { return r.uid.endsWith(QLatin1String(".monitor")); }))
        << "an output's monitor is no input";
    ASSERT_TRUE(seen->defaultOutput);
    EXPECT_EQ(seen->defaultOutput->uid, before);

    auto result = engine.setDefault(*second, AudioDeviceRole::output, *seen->defaultOutput, {}).result();
    ASSERT_TRUE(result) << result.error().errorDescription().toStdString();
    EXPECT_TRUE(result->confirmed());
    // Asks the server through another program, so the check does not rest on the engine's own
    // reading.
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("engine_second"));

    // The old default is restored first, so the sink is no longer in use as the default when its
    // module is unloaded.
    pactl({QStringLiteral("set-default-sink"), before});
    pactl({QStringLiteral("unload-module"), module});
}

TEST(AudioDeviceEnginePulse, APluggedOutputIsReadWithoutARefresh) {
    TALVORN_REQUIRE_SOUND_SERVER();
    platform::AudioSystemPulse audio;
    AudioDeviceController controller(std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 3s)),
                                     nullptr, std::make_shared<AudioDeviceMonitor>(audio, 3s));
    controller.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.isMonitoring() && controller.snapshot() && !controller.isBusy(); }))
        << "the first read and the watch: " << controller.monitoringIssue().value_or(QString()).toStdString();
    // From here on nothing asks the controller to refresh, so the sink can reach its snapshot only
    // through the watch.
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=monitor_plugged")});
    ASSERT_FALSE(module.isEmpty());
    EXPECT_TRUE(testing::waitUntil(
        [&] { return controller.snapshot() && controller.snapshot()->device(QStringLiteral("monitor_plugged")); }))
        << "the plugged output in the controller's read";
    // Removal must arrive the same way as the plug: the device has to vanish from the snapshot
    // without a request.
    pactl({QStringLiteral("unload-module"), module});
    EXPECT_TRUE(testing::waitUntil(
        [&] { return controller.snapshot() && !controller.snapshot()->device(QStringLiteral("monitor_plugged")); }))
        << "the unplugged output gone";
    controller.setEnabled(false);
}

TEST(AudioDeviceEnginePulse, TheMicrophoneIsMutedOnTheServer) {
    TALVORN_REQUIRE_SOUND_SERVER();
    platform::AudioSystemPulse audio;
    MicrophoneMuteEngine engine(std::make_shared<MicrophoneMuteHardware>(audio, 3s));
    auto shown = engine.currentState().result();
    ASSERT_TRUE(shown) << shown.error().errorDescription().toStdString();
    // The test needs a microphone that starts unmuted, since the expected answers, first yes and
    // then no, depend on it.
    ASSERT_EQ(shown->muted, false);
    auto muted = engine.toggle(*shown).result();
    ASSERT_TRUE(muted) << muted.error().errorDescription().toStdString();
    EXPECT_EQ(pactl({QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")}), QStringLiteral("Mute: yes"));
    // Passes the state returned by the first toggle. The older one still says unmuted and would be
    // refused as changed. This also leaves the microphone as it was found.
    auto unmuted = engine.toggle(*muted).result();
    ASSERT_TRUE(unmuted);
    EXPECT_EQ(pactl({QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")}), QStringLiteral("Mute: no"));
}

} // namespace
} // namespace talvorn
