#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeHotKeys.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// A PulseAudio of the test's own, so killing it leaves the suite's server alone: a silent output and
// a microphone as `make test`'s has them. Started again with `shifted`, one more output comes first,
// so the microphone returns under another index, as after a crash on a desktop.
class OwnSoundServer {
public:
    ~OwnSoundServer() { kill(); }
    QString address() const { return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native")); }
    QString log() const { return m_log; }

    bool start(bool shifted) {
        QFile config(m_dir.filePath(QStringLiteral("own.pa")));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QString text = QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n").arg(socket);
        if (shifted)
            text += QStringLiteral("load-module module-null-sink sink_name=own_first\n");
        text += QStringLiteral("load-module module-null-sink sink_name=own_out\n"
                               "load-module module-null-sink sink_name=own_mic\n"
                               "load-module module-remap-source source_name=own_source master=own_mic.monitor\n"
                               "set-default-sink own_out\n"
                               "set-default-source own_source\n");
        config.write(text.toUtf8());
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // Off the session bus, where the suite's own server holds the server's name.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error")});
        if (!m_server.waitForStarted(5000))
            return false;
        testing::waitUntil([&] {
            return m_server.state() != QProcess::Running ||
                   pactl({QStringLiteral("get-default-source")}) == QStringLiteral("own_source");
        }, 10000);
        const bool answers = pactl({QStringLiteral("get-default-source")}) == QStringLiteral("own_source");
        m_log = QString::fromUtf8(m_server.readAll());
        return answers;
    }
    // As a crash ends it: no goodbye to its clients.
    void kill() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString pactl(QStringList arguments) const {
        arguments.prepend(address());
        arguments.prepend(QStringLiteral("-s"));
        return testing::pactl(arguments);
    }
    QString sourceMute() const { return pactl({QStringLiteral("get-source-mute"), QStringLiteral("own_source")}); }
    QString sourceIndex() const {
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).split(u'\n')) {
            const QStringList columns = line.split(u'\t');
            if (columns.size() > 1 && columns[1] == QStringLiteral("own_source"))
                return columns[0];
        }
        return {};
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_log;
};

// The waits give a busy machine room and say how long they took; the 3 s a user is promised after the
// server's return is timed by scripts/fault-run on the real program, not asserted here.
constexpr int busyMachine = 10000;

TEST(SoundServerRestartPulse, AfterTheServerIsKilledAndStartedTheMuteKeyAPluggedOutputAndAHeldMuteWorkAgain) {
    TALVORN_REQUIRE_SOUND_SERVER();
    OwnSoundServer server;
    ASSERT_TRUE(server.start(false)) << "the test's own sound server: " << server.log().toStdString();
    platform::AudioSystemPulse audio(QStringLiteral("TALVORN"), server.address());
    platform::FakeDefaults defaults;
    platform::FakeHotKeys hotKeys;
    AudioDevicePreferences preferences;
    preferences.outputs = {{QStringLiteral("own_plugged"), QStringLiteral("Plugged")}};
    preferences.automaticallyUseOutput = true;
    defaults.setValue(AudioDevicePreferences::key, preferences.toJson());
    AudioDeviceController devices(
        std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(audio, 2s)),
        std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(audio, 2s)),
        std::make_shared<AudioDeviceMonitor>(audio, 2s), &defaults,
        std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVMI")));
    MicrophoneMuteController& microphone = *devices.microphone();
    devices.setEnabled(true);
    microphone.applyShortcutContext(false, {});
    const KeyboardShortcut toggle{46, QStringLiteral("M"), ShortcutModifiers(6)}; // Ctrl+Alt+M
    const KeyboardShortcut mute{47, QStringLiteral("N"), ShortcutModifiers(6)};
    const auto keys = [](const KeyboardShortcut& s) {
        return platform::HotKeyCombination{s.keyCode, static_cast<quint32>(s.modifiers.rawValue)};
    };
    ASSERT_TRUE(testing::waitUntil([&] { return devices.isMonitoring() && microphone.canToggleMute(); }, busyMachine))
        << "the watch and the microphone's state";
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
    devices.setEnabled(false);
}

} // namespace
} // namespace talvorn
