/*
 * Plays recorded sentences through a fake audio system into a real PocketSphinx recogniser and
 * checks that the teleprompter's place in the script moves along with them. Samples pass from the
 * audio system to the dictation engine, its listening object and the voice listener, which the
 * controller builds through a factory when it needs one. The script must be stored and started,
 * and the controller must be hearing, before the first sample is played. The controller reports
 * each move by a signal, so the test keeps the Qt event loop running while it feeds the sound. A
 * smaller test covers the choice of recognition language.
 */
#include "TALVORN/capture/dictation/DictationLevel.h"
#include "TALVORN/capture/dictation/DictationSpeechEngine.h"
#include "TALVORN/capture/dictation/DictationSpeechListening.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterVoiceListener.h"
#include "platform/speech/SpeechRecognizerPocketSphinx.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QString librivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

// A bare language matches an installed region, so "en" gives "en-US". A full locale must match
// itself: "en-GB" does not settle for "en-US". When dictation names a language that is not
// installed, the answer is nothing, even though the system's own language would have fitted.
TEST(TeleprompterVoiceListenerTest, TheLanguageIsDictationsElseTheSystemsAndOnlyAnInstalledOne) {
    const QStringList installed{QStringLiteral("en-US")};
    EXPECT_EQ(TeleprompterVoiceListener::chosenLocale(std::nullopt, QStringLiteral("en-US"), installed), QStringLiteral("en-US"));
    EXPECT_EQ(TeleprompterVoiceListener::chosenLocale(QStringLiteral("en"), QStringLiteral("de-DE"), installed),
              QStringLiteral("en-US"));
    EXPECT_EQ(TeleprompterVoiceListener::chosenLocale(QStringLiteral("de-DE"), QStringLiteral("en-US"), installed), std::nullopt);
    EXPECT_EQ(TeleprompterVoiceListener::chosenLocale(QStringLiteral("en-GB"), QStringLiteral("en-US"), installed), std::nullopt);
}

// The recordings of read speech go into the microphone as the reader would speak them; the strip follows.
TEST(TeleprompterVoiceListenerTest, ReadSpeechMovesTheStripSteadilyToNearTheEnd) {
    QFile transcription(librivox + QStringLiteral("/transcription"));
    if (!transcription.open(QIODevice::ReadOnly))
        TALVORN_SKIP_UNLESS_REQUIRED("pocketsphinx-testdata is not installed (scripts/install-deps installs it).");
    QStringList lines;
    QStringList files;
    for (const QByteArray& line : transcription.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The recording's name stands in the last pair of brackets, after the sentence. Lines
        // without a bracket are skipped, such as the empty piece that split leaves after a final
        // newline.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open < 0)
            continue;
        lines.append(text.left(open).remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>")).simplified());
        files.append(librivox + QLatin1Char('/') + text.mid(open + 1).chopped(1) + QStringLiteral(".wav"));
    }
    // Script lines and recordings are gathered in one pass, so they share their order. The minimum
    // of five steps at the end rests on this count.
    ASSERT_EQ(files.size(), 5);

    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    auto speech = std::make_shared<platform::SpeechRecognizerPocketSphinx>();
    if (!speech->unsupportedReason().isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED(speech->unsupportedReason().toStdString());
    auto listening = std::make_shared<DictationSpeechListening>(
        std::make_shared<DictationSpeechEngine>(audio, speech, std::make_shared<DictationLevel>()), defaults);
    // The factory captures locals by reference, so the listening and speech objects are declared
    // before the controller and outlive it.
    TeleprompterController controller(TeleprompterController::Dependencies{
        defaults, clock, [&]() -> std::unique_ptr<TeleprompterListener> {
            return std::make_unique<TeleprompterVoiceListener>(listening, speech->locales(), QStringLiteral("en-US"));
        }});
    controller.setFlag(TeleprompterController::Flag::countsDown, false);
    controller.setFlag(TeleprompterController::Flag::followsVoice, true);
    const QUuid id = *controller.addScript(lines.join(QLatin1Char('\n')));
    controller.start(id);
    ASSERT_TRUE(testing::waitUntil([&] { return controller.hearing(); }, 60000))
        << "the listener never started: " << controller.message().value_or(QString()).toStdString();

    QList<int> indices;
    QObject::connect(&controller, &TeleprompterController::motionChanged, &controller,
                     [&] { indices.append(controller.followIndex()); });
    for (const QString& file : files) {
        QFile wav(file);
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        // Skips the 44-byte WAV header, leaving 16-bit samples, hence the division by two below.
        // The sample pointer looks into this array, which must live until the loop ends.
        const QByteArray bytes = wav.readAll().mid(44);
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        const qsizetype count = bytes.size() / 2;
        // At twice the speed of speech: the recogniser's running text keeps pace, as with a reader, even
        // on a machine busy with other work.
        for (qsizetype at = 0; at < count; at += 1024) {
            // 1024 samples are 64 ms of sound at 16 kHz and go out every 32 ms. The minimum
            // shortens the last block: 2500 samples go out as 1024, 1024 and 452.
            audio->play(std::vector<qint16>(samples + at, samples + std::min(at + 1024, count)));
            QElapsedTimer paced;
            paced.start();
            // Events are handled while waiting. A plain sleep would hold back whatever is queued
            // for this thread, including the moves being recorded.
            while (paced.elapsed() < 32)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        }
        // Half a second of quiet between the sentences, as a reader breathes.
        audio->play(std::vector<qint16>(8000, 0));
    }
    const int words = int(controller.wordIndex().words.size());
    // The recogniser may still be working when the sound ends, so there is a long wait, and the
    // last eight words may be missed.
    EXPECT_TRUE(testing::waitUntil([&] { return controller.followIndex() >= words - 8; }, 90000))
        << "followed only to word " << controller.followIndex() << " of " << words;
    ASSERT_FALSE(indices.isEmpty());
    int steps = 0;
    for (qsizetype i = 1; i < indices.size(); ++i) {
        // A revised guess may pull the place back by up to three words: from 20 to 17 passes, to
        // 16 fails. The list of moves is put together only when the check fails.
        EXPECT_GE(indices.at(i), indices.at(i - 1) - 3) << "a large step back at move " << i << " of " << [&] {
            QStringList all;
            for (const int index : indices)
                all.append(QString::number(index));
            return all.join(QLatin1Char(' ')).toStdString();
        }();
        // Forward moves alone count; a repeated index or a step back adds nothing.
        steps += indices.at(i) > indices.at(i - 1) ? 1 : 0;
    }
    // At least a step a sentence: the strip follows the reading, not only its end.
    EXPECT_GE(steps, 5) << "the strip moved in too few steps to be following";
    controller.stop();
    EXPECT_FALSE(controller.hearing());
}

} // namespace
} // namespace talvorn
