/*
 * Runs a whole dictation against a private sound server with the real recogniser, while the clock,
 * defaults, keys and pasteboard are fakes. Sound is played into the server's microphone, the
 * controller turns it into running text and then a history entry, and the output's mute is
 * followed from outside. Opening the microphone, muting and recognising finish at their own pace,
 * so each step is polled with a time limit before the next one relies on it.
 */
#include "TALVORN/capture/dictation/DictationController.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/speech/SpeechRecognizerPocketSphinx.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Phase = DictationController::Phase;

const QString testData = QStringLiteral("/usr/share/pocketsphinx/test/data");

// The default output's mute as the sound server reports it, asked off the main thread.
bool outputMuted(platform::AudioSystem& audio) {
    // Waiting for the result blocks the caller, which also keeps the captured reference valid. If
    // the server doesn't answer, the value comes from a default SinkMute, so a failed query looks
    // like an ordinary answer.
    return QtConcurrent::run([&audio] { return audio.defaultSinkMute(2s).value_or(platform::AudioSystem::SinkMute{}).muted; })
        .result();
}

// A recording played into the private sound server's microphone ends as the typed text, with the
// output muted while listening and unmuted afterwards.
TEST(DictationSessionPulse, ARecordingPlayedIntoTheMicrophoneEndsAsTextWithTheOutputMutedMeanwhile) {
    TALVORN_REQUIRE_SOUND_SERVER();
    if (!QFileInfo::exists(testData + QStringLiteral("/goforward.raw")))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata is not installed (scripts/install-deps installs it).");
    // The controller is given references and pointers to these fakes, so they are declared before
    // it and destroyed after it.
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    // Shared with the controller, so the test asks about the mute through the same connection
    // object.
    auto audio = std::make_shared<platform::AudioSystemPulse>();
    auto speech = std::make_shared<platform::SpeechRecognizerPocketSphinx>(
        QStringLiteral("en-US"),
        platform::SpeechRecognizer::Model{QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us"),
                                          testData + QStringLiteral("/turtle.lm.bin"), testData + QStringLiteral("/turtle.dic")});
    DictationController controller({.defaults = defaults,
                                    .clock = clock,
                                    .input = nullptr,
                                    .keys = &keys,
                                    .pasteboard = &pasteboard,
                                    .audio = audio,
                                    .speech = speech,
                                    .frontmost = {},
                                    .activate = {},
                                    .recordingsFolder = testing::temporaryFolder()});
    controller.setEnabled(true);
    // The output has to start unmuted, or the later checks couldn't tell the controller's mute
    // from an earlier one.
    ASSERT_FALSE(outputMuted(*audio));

    controller.startListening(false);
    ASSERT_EQ(controller.phase(), Phase::listening(false));
    // The phase changes at once, but the microphone opens later. Sound played before that would be
    // missing from the recording.
    ASSERT_TRUE(testing::waitUntil([] { return testing::someoneRecords(); }, 8000)) << "the microphone never opened";
    ASSERT_TRUE(testing::waitUntil([&] { return outputMuted(*audio); }, 5000)) << "the output was not muted while listening";
    ASSERT_TRUE(testing::playInto(*testing::privateMicrophoneSink(), testData + QStringLiteral("/goforward.raw")));
    // Running text shows that the sound has reached the recogniser; stopping earlier could end the
    // session with nothing heard.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.partial().isEmpty(); }, 5000)) << "no running text";
    controller.stopListening();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.phase() == Phase::idle(); }, 8000)) << "never finished";
    ASSERT_EQ(controller.history().size(), 1) << controller.message().value_or(QString()).toStdString();
    EXPECT_EQ(controller.history()[0].text, QStringLiteral("Go forward ten meters"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("Go forward ten meters"));
    // Reaching idle doesn't mean the output is unmuted yet, so this waits as well.
    EXPECT_TRUE(testing::waitUntil([&] { return !outputMuted(*audio); }, 5000)) << "the output stayed muted";

    // Shutting down in the middle of listening unmutes too.
    controller.startListening(true);
    // Shutting down before the mute is recorded would leave nothing to restore and prove nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.mutedOutput().has_value(); }, 5000));
    bool restored = false;
    controller.shutDown([&] { restored = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return restored; }, 5000));
    // Checked without waiting: the callback may come only once the output is unmuted.
    EXPECT_FALSE(outputMuted(*audio));
}

} // namespace
} // namespace talvorn
