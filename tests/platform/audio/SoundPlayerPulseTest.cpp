/*
 * Plays generated tones through the Pulse SoundPlayer and checks both sides: what the playback
 * reports through its position and its ended handler, and which streams the server lists for this
 * process. Positions are byte offsets into 16-bit mono sound, so a whole frame is two bytes. The
 * last test needs no server, since it is about refusals and a server that can't be reached.
 */
#include "platform/audio/SoundPlayer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QtMath>
#include <algorithm>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

// This program's playback streams on the sound server now.
int ourStreams() {
    // The whole trimmed line is compared, closing quote included, so process 12 is not mistaken
    // for process 123.
    const QByteArray ours = "application.process.id = \"" + QByteArray::number(QCoreApplication::applicationPid()) + '"';
    const QList<QByteArray> lines = testing::pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).toUtf8().split('\n');
    return int(std::ranges::count_if(lines, [&](const QByteArray& line) { return line.trimmed() == ours; }));
}

// `seconds` of a 440 Hz tone, 16 kHz mono.
std::shared_ptr<const QByteArray> tone(double seconds) {
    // The sample count is cut to a whole number before it is doubled, which keeps the size even:
    // 0.4 seconds gives 6400 samples and 12800 bytes.
    QByteArray pcm(qsizetype(seconds * 16000) * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(8000 * qSin(2 * M_PI * 440 * double(i) / 16000));
    return std::make_shared<const QByteArray>(std::move(pcm));
}

// Collects what a playback tells about its end. The count shows an end told twice, or told when it
// should not be. The handler keeps a pointer to this object, so it must stay in place while a
// playback can still call it.
struct Ends {
    QObject context;
    int count = 0;
    std::optional<PlatformError> error;
    SoundPlayer::Handlers handlers() {
        SoundPlayer::Handlers h;
        h.context = &context;
        h.ended = [this](const std::optional<PlatformError>& e) {
            ++count;
            error = e;
        };
        return h;
    }
};

TEST(SoundPlayerPulse, PlaysToTheEndFromAWholeFrameAndLeavesNoStream) {
    TALVORN_REQUIRE_SOUND_SERVER();
    const auto player = makePulseSoundPlayer();
    const auto sound = tone(0.4);
    struct Case {
        qint64 from;
        const char* what;
    };
    // For the 12800 bytes of this tone the starts are 0, 12810 and 12797. The second is past the
    // end and must be held to 12800; the third falls inside a frame and must move back to an even
    // offset.
    for (const Case& c : {Case{0, "from the start"}, Case{sound->size() + 10, "past the end"}, Case{sound->size() - 3, "inside the last frame"}}) {
        SCOPED_TRACE(c.what);
        Ends ends;
        auto playback = player->play({16000, 1}, sound, c.from, QStringLiteral("Test tone"), ends.handlers());
        ASSERT_TRUE(playback) << playback.error().message.toStdString();
        EXPECT_LE((*playback)->position(), std::min(c.from, qint64(sound->size())));
        EXPECT_EQ((*playback)->position() % 2, 0);
        ASSERT_TRUE(testing::waitUntil([&] { return ends.count > 0; }, 5000)) << "the end was never told";
        EXPECT_FALSE(ends.error) << ends.error->message.toStdString();
        EXPECT_EQ((*playback)->position(), sound->size());
        playback->reset();
        EXPECT_TRUE(testing::waitUntil([&] { return ourStreams() == 0; }, 5000)) << "a stream outlived its playback";
        // Counted again after the playback is gone, so that destroying it is shown not to tell the
        // end a second time.
        EXPECT_EQ(ends.count, 1);
    }
}

TEST(SoundPlayerPulse, DestroyingAPlaybackSilencesItAtOnceAndTellsNothing) {
    TALVORN_REQUIRE_SOUND_SERVER();
    Ends ends;
    // The player is a temporary and is gone after this statement, so the playback has to live on
    // without it.
    auto playback = makePulseSoundPlayer()->play({16000, 1}, tone(10), 0, QStringLiteral("Test tone"), ends.handlers());
    ASSERT_TRUE(playback);
    ASSERT_TRUE(testing::waitUntil([&] { return ourStreams() == 1; }, 5000)) << "no stream on the server";
    // 32000 bytes are one second of the ten.
    EXPECT_LT((*playback)->position(), 16000 * 2) << "the server was handed far more than it plays ahead";
    playback->reset();
    // The limit is far shorter than the tone, so the stream can't have vanished by playing out.
    EXPECT_TRUE(testing::waitUntil([&] { return ourStreams() == 0; }, 1000)) << "the stream outlived its playback";
    EXPECT_FALSE(testing::waitUntil([&] { return ends.count > 0; }, 300)) << "a destroyed playback told its end";
}

TEST(SoundPlayerPulse, AFormatItCantPlayOrAServerThatIsntThereFailsWithASentence) {
    const auto player = makePulseSoundPlayer();
    // No rate, no channels and too many channels are each refused by play itself, not through the
    // handler.
    for (const SoundPlayer::Format format : {SoundPlayer::Format{0, 1}, SoundPlayer::Format{16000, 0}, SoundPlayer::Format{16000, 300}}) {
        Ends ends;
        const auto refused = player->play(format, tone(0.1), 0, QStringLiteral("Test tone"), ends.handlers());
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message.endsWith(QLatin1Char('.')));
    }

    const QByteArray before = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/talvorn-no-server");
    Ends ends;
    auto playback = player->play({16000, 1}, tone(0.1), 0, QStringLiteral("Test tone"), ends.handlers());
    // The variable is put back before anything is asserted, so a failure here can't leave later
    // tests pointed at the missing server.
    if (before.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", before);
    // An unreachable server may be reported by play at once or later through the handler; either
    // will do, and the message is taken from whichever spoke.
    if (playback) {
        ASSERT_TRUE(testing::waitUntil([&] { return ends.count > 0; }, 5000)) << "a missing server was never told";
    }
    const QString message = playback ? (ends.error ? ends.error->message : QString()) : playback.error().message;
    EXPECT_TRUE(message.contains(QStringLiteral("sound server"))) << message.toStdString();
}

} // namespace
} // namespace talvorn::platform
