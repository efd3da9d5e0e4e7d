#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/support/OwnSoundServer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// The waits give a busy machine room and say how long they took; the 3 s a user is promised after the
// server's return is timed by scripts/fault-run on the real program, not asserted here.
constexpr int busyMachine = 10000;

// The test's own sound server, and the devices and the microphone on it with their keys live.
class SoundServerRestartPulse : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_SOUND_SERVER();
        ASSERT_TRUE(server.start(false)) << "the test's own sound server: " << server.log().toStdString();
    }
    void TearDown() override {
        if (watched)
            watched->setEnabled(false);
    }
    // Switched on once the server is as the test wants it; back when the watch and the microphone have read it.
    void watch() {
        watched = std::make_unique<AudioDeviceController>(
            std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 2s)),
            std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio, 2s)),
            std::make_shared<AudioDeviceMonitor>(audio, 2s), &defaults,
            std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVMI")));
        watched->setEnabled(true);
        watched->microphone()->applyShortcutContext(false, {});
        ASSERT_TRUE(testing::waitUntil([&] { return watched->isMonitoring() && watched->microphone()->canToggleMute(); },
                                       busyMachine))
            << "the watch and the microphone's state";
    }

    testing::OwnSoundServer server;
    platform::AudioSystemPulse audio{QStringLiteral("TALVORN"), server.address()};
    platform::FakeDefaults defaults;
    platform::FakeHotKeys hotKeys;
    std::unique_ptr<AudioDeviceController> watched;
};

TEST_F(SoundServerRestartPulse, AfterTheServerIsKilledAndStartedTheMuteKeyAPluggedOutputAndAHeldMuteWorkAgain) {
    AudioDevicePreferences preferences;
    preferences.outputs = {{QStringLiteral("own_plugged"), QStringLiteral("Plugged")}};
    preferences.automaticallyUseOutput = true;
    defaults.setValue(AudioDevicePreferences::key, preferences.toJson());
    ASSERT_NO_FATAL_FAILURE(watch());
    AudioDeviceController& devices = *watched;
    MicrophoneMuteController& microphone = *devices.microphone();
    const KeyboardShortcut toggle{46, QStringLiteral("M"), ShortcutModifiers(6)}; // Ctrl+Alt+M
    const KeyboardShortcut mute{47, QStringLiteral("N"), ShortcutModifiers(6)};
    const auto keys = [](const KeyboardShortcut& s) {
        return platform::HotKeyCombination{s.keyCode, static_cast<quint32>(s.modifiers.rawValue)};
    };
    microphone.setShortcut(toggle, MicrophoneAction::toggle);
    microphone.setShortcut(mute, MicrophoneAction::mute);
    ASSERT_EQ(microphone.shortcuts().size(), 2);
    ASSERT_TRUE(hotKeys.press(keys(toggle)));
    hotKeys.release(keys(toggle));
    ASSERT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes"); }, busyMachine))
        << "the key mutes the microphone";
    const QString indexBefore = server.sourceIndex();

    const auto restart = [&] {
        server.kill();
        EXPECT_TRUE(testing::waitUntil([&] { return !devices.isMonitoring(); }, busyMachine)) << "the lost watch noticed";
        EXPECT_TRUE(devices.monitoringIssue().value_or(QString()).endsWith(AudioDeviceController::rewatchNote));
        EXPECT_TRUE(server.start(true)) << server.log().toStdString();
        return std::chrono::steady_clock::now();
    };
    const auto since = [](std::chrono::steady_clock::time_point back) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count()) + " ms";
    };

    // The server comes back with the microphone live under another index: it is muted again, as the
    // user left it, and the key works on it.
    auto back = restart();
    ASSERT_NE(server.sourceIndex(), indexBefore) << "the microphone under a new index";
    EXPECT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes") && devices.isMonitoring() &&
                                                 microphone.canToggleMute(); }, busyMachine))
        << "the microphone muted again and the watch back; after " << since(back)
        << ", issue: " << microphone.issue().value_or(QString()).toStdString();
    ASSERT_TRUE(hotKeys.press(keys(toggle)));
    hotKeys.release(keys(toggle));
    EXPECT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: no"); }, busyMachine))
        << "the key unmutes the returned microphone";
    EXPECT_FALSE(microphone.issue()) << microphone.issue().value_or(QString()).toStdString();

    // A preferred output plugged after the return is heard, listed and made the default by itself.
    const QString module = server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                         QStringLiteral("sink_name=own_plugged")});
    ASSERT_FALSE(module.isEmpty());
    EXPECT_TRUE(testing::waitUntil([&] {
        return devices.snapshot() && devices.snapshot()->device(QStringLiteral("own_plugged")) &&
               server.pactl({QStringLiteral("get-default-sink")}) == QStringLiteral("own_plugged");
    }, busyMachine)) << "the plugged output listed and switched to";

    // A hold to mute that the restart interrupts: the microphone comes back live and is muted again
    // while the key is held; letting go opens it as it was before the hold.
    ASSERT_TRUE(testing::waitUntil([&] { return microphone.canToggleMute(); }, busyMachine));
    ASSERT_TRUE(hotKeys.press(keys(mute)));
    ASSERT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes") && !microphone.isBusy(); }, busyMachine));
    back = restart();
    EXPECT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes") && devices.isMonitoring() &&
                                                 !microphone.isBusy() && microphone.state(); }, busyMachine))
        << "the held microphone muted again; after " << since(back);
    EXPECT_EQ(microphone.heldAction(), std::optional<MicrophoneAction>(MicrophoneAction::mute)) << "the hold goes on";
    ASSERT_TRUE(hotKeys.release(keys(mute)));
    EXPECT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: no") && !microphone.heldAction(); }, busyMachine))
        << "the hold put back";
    EXPECT_FALSE(microphone.restoreIssue());
}

// The server killed and started twice within a second during a hold to talk: the first return ends the
// hold muted, as the microphone was before it; the second server starts it live again, and it is muted
// again there too rather than left open with nothing holding it.
TEST_F(SoundServerRestartPulse, AHoldToTalkEndedByTheServersReturnStaysMutedThroughASecondRestartAtOnce) {
    ASSERT_EQ(server.pactl({QStringLiteral("set-source-mute"), QStringLiteral("own_source"), QStringLiteral("1")}), QString());
    ASSERT_NO_FATAL_FAILURE(watch());
    AudioDeviceController& devices = *watched;
    MicrophoneMuteController& microphone = *devices.microphone();
    const KeyboardShortcut talk{17, QStringLiteral("T"), ShortcutModifiers(6)}; // Ctrl+Alt+T
    const platform::HotKeyCombination keys{talk.keyCode, static_cast<quint32>(talk.modifiers.rawValue)};
    microphone.setShortcut(talk, MicrophoneAction::talk);
    ASSERT_TRUE(hotKeys.press(keys));
    ASSERT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: no") && !microphone.isBusy(); }, busyMachine))
        << "the hold opens the microphone";

    server.kill();
    ASSERT_TRUE(testing::waitUntil([&] { return !devices.isMonitoring(); }, busyMachine)) << "the lost watch noticed";
    ASSERT_TRUE(server.start(true)) << server.log().toStdString();
    ASSERT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes"); }, busyMachine))
        << "the first return ends the hold muted";
    server.kill();
    ASSERT_TRUE(server.start(false)) << server.log().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return server.sourceMute() == QStringLiteral("Mute: yes") && devices.isMonitoring() &&
                                                 !microphone.isBusy() && microphone.state(); }, busyMachine))
        << "the microphone muted again after the second return; it is " << server.sourceMute().toStdString();
    EXPECT_FALSE(microphone.heldAction());
    hotKeys.release(keys);
}

} // namespace
} // namespace talvorn
