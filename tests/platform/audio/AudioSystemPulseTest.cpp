/*
 * Runs AudioSystemPulse against a live sound server, and skips or fails through the
 * TALVORN_REQUIRE_SOUND_SERVER check where there is none. The tests change the server's state and
 * then ask it again, for muting, for recording the microphone and for listing the programs that
 * record. Changes made by another process show up with a delay, so those are polled with a time
 * limit.
 */
#include "platform/audio/AudioSystemPulse.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;

TEST(AudioSystemPulse, TheDefaultOutputIsMutedAndUnmuted) {
    TALVORN_REQUIRE_SOUND_SERVER();
    AudioSystemPulse audio;
    ASSERT_TRUE(audio.unsupportedReason().isEmpty());
    const auto before = audio.defaultSinkMute(2s);
    ASSERT_TRUE(testing::isOk(before));
    // The test needs an output that starts unmuted, or the first change would prove nothing. It is
    // unmuted again below, which leaves the server as it was found.
    ASSERT_FALSE(before->muted);
    ASSERT_TRUE(testing::isOk(audio.setSinkMute(before->sink, true, 2s)));
    EXPECT_TRUE(audio.defaultSinkMute(2s)->muted);
    ASSERT_TRUE(testing::isOk(audio.setSinkMute(before->sink, false, 2s)));
    EXPECT_FALSE(audio.defaultSinkMute(2s)->muted);
    EXPECT_FALSE(audio.setSinkMute(999999, true, 2s)) << "an output that isn't there is a failure";
}

TEST(AudioSystemPulse, TheMicrophoneIsRecordedAt16kHzMono) {
    TALVORN_REQUIRE_SOUND_SERVER();
    const QString raw = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
    if (!QFileInfo::exists(raw))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata is not installed (scripts/install-deps installs it).");
    AudioSystemPulse audio;
    const auto microphone = audio.hasDefaultSource(2s);
    ASSERT_TRUE(testing::isOk(microphone));
    EXPECT_TRUE(*microphone);
    // The handler writes these counters while the test polls them, hence the atomics. They are
    // declared before the recording, so they outlive it.
    std::atomic<qint64> received = 0;
    std::atomic<int> loudest = 0;
    AudioSystem::RecordingHandlers handlers;
    handlers.samples = [&](const qint16* samples, qsizetype count) {
        received += count;
        for (qsizetype i = 0; i < count; ++i)
            loudest = std::max<int>(loudest, std::abs(int(samples[i])));
    };
    auto recording = audio.recordDefaultSource({16000, 1}, std::move(handlers), 2s);
    ASSERT_TRUE(testing::isOk(recording));
    // The speech is played only once the recording is open, so its beginning is not lost.
    ASSERT_TRUE(testing::playInto(*testing::privateMicrophoneSink(), raw));
    // At 16000 samples a second in one channel, this waits for 32000 samples, two seconds of
    // sound.
    ASSERT_TRUE(testing::waitUntil([&] { return received >= 16000 * 2; }, 5000)) << "got " << received << " samples";
    // Ending the recording first means loudest no longer changes when it is compared.
    recording->reset();
    EXPECT_GT(loudest, 1000) << "the played speech came through, not silence";
}

TEST(AudioSystemPulse, AProgramRecordingTheMicrophoneIsListedWithItsProcessUntilItStops) {
    TALVORN_REQUIRE_SOUND_SERVER();
    AudioSystemPulse audio;
    const auto idle = audio.defaultSourceRunning(2s);
    ASSERT_TRUE(testing::isOk(idle));
    EXPECT_FALSE(*idle) << "nobody records yet";
    // The list must start out empty, or a stream found later could not be put down to parecord.
    const auto none = audio.inputUses(2s);
    ASSERT_TRUE(testing::isOk(none));
    EXPECT_TRUE(none->isEmpty()) << "the server's own loopback stream belongs to no program";

    QProcess recorder;
    recorder.start(QStringLiteral("parecord"), {QStringLiteral("--raw"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    // A failed query counts as not listed. The stream must carry the recorder's process id, be
    // running rather than corked, and come from a microphone rather than an output's monitor.
    const auto listed = [&] {
        const auto uses = audio.inputUses(2s);
        return uses && std::ranges::any_of(*uses, [&](const AudioSystem::InputUse& use) {
                   // parecord is pacat under another name; the server hears the executable's.
                   return use.pid == recorder.processId() && !use.binary.isEmpty() && !use.corked &&
                          !use.fromMonitor;
               });
    };
    EXPECT_TRUE(testing::waitUntil(listed, 5000)) << "parecord's stream, with its process, among the recordings: "
                                                  << audio.inputUses(2s).value_or(QList<AudioSystem::InputUse>{}).size();
    EXPECT_TRUE(testing::waitUntil([&] { return audio.defaultSourceRunning(2s).value_or(false); }, 5000))
        << "the microphone runs while parecord records";
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(5000));
    // The server may drop the stream a little after the process has exited, so its absence is
    // polled for too.
    EXPECT_TRUE(testing::waitUntil([&] { return !listed(); }, 5000)) << "its stream goes with it";
}

} // namespace
} // namespace talvorn::platform
