/*
 * Drives the dictation pieces with scripted input in place of a microphone and a real model. A
 * session receives samples through push, asks its decoder for a guess and hands new text to a
 * callback, and the tests collect those calls in a list to check their order and their end. The
 * feeder is tested apart from the session, with plain arrays and a generated tone whose converted
 * samples can be calculated. The last test covers choosing a model for a language and the sentence
 * that describes it.
 */
#include "TALVORN/capture/dictation/DictationAnalyzerSession.h"
#include "TALVORN/capture/dictation/DictationAudioFeeder.h"
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationSpeechModel.h"
#include "platform/testing/FakeSpeechRecognizer.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace talvorn {
namespace {

// A decoder whose guesses and final text the test writes.
class ScriptedDecoder final : public platform::SpeechDecoder {
public:
    // The attempt is counted before the refusal is looked at, so a refused start counts too.
    std::expected<void, platform::PlatformError> start() override {
        ++starts;
        if (refuses)
            return std::unexpected(platform::PlatformError{QStringLiteral("The speech model couldn't be loaded.")});
        return {};
    }
    // The samples themselves are ignored and just their number is added up. What is "heard"
    // depends on guess, which a test changes between two pushes.
    void feed(const qint16*, qsizetype count) override { fed += count; }
    QString partial() override { return guess; }
    QString finish() override {
        // Counted so that a test can tell whether finishing a session twice reaches the decoder
        // twice.
        ++finishes;
        return last;
    }
    QString guess;
    QString last;
    bool refuses = false;
    int starts = 0;
    int finishes = 0;
    qsizetype fed = 0;
};

// One call of the session's callback. The defaulted comparison lets a test compare a whole list of
// calls, order included.
struct Report {
    QString text;
    bool isFinal = false;
    bool operator==(const Report&) const = default;
};

// An empty side adds no space, so an empty start and "\t ten " give "ten". A line break isn't
// trimmed: "one\n" keeps it and still gets the joining space before "two".
TEST(DictationSpeechSessionTest, TextsJoinWithOneSpaceTrimmingOnlySpacesAndTabs) {
    EXPECT_EQ(joinTranscript(QStringLiteral("go forward "), QStringLiteral(" ten meters")), QStringLiteral("go forward ten meters"));
    EXPECT_EQ(joinTranscript(QString(), QStringLiteral("\t ten ")), QStringLiteral("ten"));
    EXPECT_EQ(joinTranscript(QStringLiteral(" \t"), QString()), QString());
    EXPECT_EQ(joinTranscript(QStringLiteral("one\n"), QStringLiteral("two")), QStringLiteral("one\n two"));
}

TEST(DictationSpeechSessionTest, EachResultIsReportedAsTheRunningTextAndTheFinalReportComesOnce) {
    ScriptedDecoder decoder;
    QList<Report> reports;
    // The callback holds reports by reference, so the list is declared before the session and
    // outlives it.
    auto session = DictationAnalyzerSession::start(decoder, [&](const QString& text, bool isFinal) {
        reports.append({text, isFinal});
    });
    ASSERT_TRUE(session);
    const qint16 sound[160] = {};
    // Three pushes give two reports: the second push finds the same "go" and stays silent, the
    // third finds a longer guess. All three still reach the decoder, which makes 3 × 160 = 480
    // samples.
    decoder.guess = QStringLiteral("go");
    (*session)->push(sound, 160);
    (*session)->push(sound, 160);
    decoder.guess = QStringLiteral("go forward");
    (*session)->push(sound, 160);
    EXPECT_EQ(reports, (QList<Report>{{QStringLiteral("go"), false}, {QStringLiteral("go forward"), false}}))
        << "an unchanged guess is no new result";
    EXPECT_EQ(decoder.fed, 480);

    // The closing text differs from the last guess, so the first finish adds two reports: the new
    // text as a running result, then the same text marked final. The second finish and the late
    // push add none, which leaves 2 + 2 = 4.
    decoder.last = QStringLiteral("go forward ten meters");
    (*session)->finish();
    (*session)->finish();
    (*session)->push(sound, 160);
    // Stops the test here if the count is off, because the next checks read positions 2 and 3.
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports.at(2), (Report{QStringLiteral("go forward ten meters"), false}));
    EXPECT_EQ(reports.at(3), (Report{QStringLiteral("go forward ten meters"), true}));
    EXPECT_EQ(decoder.finishes, 1);
    EXPECT_EQ(decoder.fed, 480) << "nothing is fed once the input ended";

    // A decoder that gives nothing at the end keeps the last guess; a cancelled session reports nothing more.
    reports.clear();
    auto second = DictationAnalyzerSession::start(decoder, [&](const QString& text, bool isFinal) {
        reports.append({text, isFinal});
    });
    ASSERT_TRUE(second);
    // With last cleared, the decoder ends on an empty text, and the final report must fall back on
    // the guess seen during the push.
    decoder.guess = QStringLiteral("ten of clubs");
    decoder.last.clear();
    (*second)->push(sound, 160);
    (*second)->finish();
    EXPECT_EQ(reports.last(), (Report{QStringLiteral("ten of clubs"), true}));
    auto third = DictationAnalyzerSession::start(decoder, [&](const QString& text, bool isFinal) {
        reports.append({text, isFinal});
    });
    ASSERT_TRUE(third);
    // Taken after the third session has started, so the comparison covers exactly what cancel and
    // the finish after it add.
    const qsizetype before = reports.size();
    (*third)->cancel();
    (*third)->finish();
    EXPECT_EQ(reports.size(), before);

    // A refused start gives back the decoder's own message instead of a session. The callback can
    // be empty here because there is no session to call it.
    decoder.refuses = true;
    auto refused = DictationAnalyzerSession::start(decoder, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("The speech model couldn't be loaded."));
}

TEST(DictationSpeechSessionTest, TheFeederPassesTheModelsFormatThroughAndConvertsAnyOtherAcrossBuffers) {
    QList<qint16> out;
    // Addresses are kept beside the values, since equal values alone couldn't tell a passed-on
    // buffer from a copied one.
    std::vector<const qint16*> pointers;
    const auto input = [&](const qint16* samples, qsizetype count) {
        pointers.push_back(samples);
        for (qsizetype i = 0; i < count; ++i)
            out.append(samples[i]);
    };
    // A format is the sample rate followed by the channel count. Equal formats on both sides need
    // no conversion.
    auto same = DictationAudioFeeder::make({16000, 1}, {16000, 1}, input);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->converts());
    const qint16 mono[4] = {1, 2, 3, 4};
    same->feed(mono, 4);
    EXPECT_EQ(pointers, std::vector<const qint16*>{mono}) << "the buffer itself, no copy";
    EXPECT_EQ(out, (QList<qint16>{1, 2, 3, 4}));

    // 1024 frames at 48 kHz become 1024 / 3 = 341.33 frames at 16 kHz, rounded up to 342, with 64
    // more as room to spare.
    EXPECT_EQ(DictationAudioFeeder::capacity(48000, 16000, 1024), 342 + 64);
    // A rate or a channel count of zero gives no feeder at all, so the caller has to check the
    // result before feeding.
    EXPECT_FALSE(DictationAudioFeeder::make({0, 1}, {16000, 1}, input));
    EXPECT_FALSE(DictationAudioFeeder::make({48000, 0}, {16000, 1}, input));

    // A 1 kHz tone in stereo at 48 kHz, fed in 1024-frame buffers, comes out as the same tone in mono
    // at 16 kHz: a third of the frames, and every output frame where one long stream would put it.
    out.clear();
    auto feeder = DictationAudioFeeder::make({48000, 2}, {16000, 1}, input);
    ASSERT_TRUE(feeder);
    // The position is counted in frames at 48 kHz and may be fractional. The same function makes
    // the input and gives the expected output.
    const auto tone = [](double frame) { return 10000.0 * std::sin(2 * std::numbers::pi * 1000.0 * frame / 48000.0); };
    constexpr int buffers = 10;
    for (int b = 0; b < buffers; ++b) {
        // 1024 frames of two channels are 2048 interleaved samples, while feed is told the number
        // of frames, not samples.
        std::vector<qint16> stereo(2048);
        for (int f = 0; f < 1024; ++f) {
            // The phase runs on from one buffer to the next. A restart at each buffer would put a
            // jump into the input and spoil the comparison below.
            const qint16 v = qint16(std::lround(tone(b * 1024 + f)));
            // Both channels carry the same value, so averaging them into mono leaves the height of
            // the tone unchanged.
            stereo[std::size_t(2 * f)] = v;
            stereo[std::size_t(2 * f + 1)] = v;
        }
        feeder->feed(stereo.data(), 1024);
    }
    // 10 × 1024 / 3 is 3413 in whole numbers, and one frame more or less is allowed for rounding
    // at the end of the stream.
    EXPECT_NEAR(out.size(), buffers * 1024 / 3, 1);
    // Output frame i belongs at input frame 3i. Frame 341 falls on input 1023, the last of the
    // first buffer, and frame 342 on 1026, the third of the next, so the feeder has to carry its
    // position across buffers.
    for (qsizetype i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out.at(i), tone(3.0 * double(i)), 2.0) << "output frame " << i;
}

TEST(DictationSpeechSessionTest, TheModelForALanguageIsTheInstalledOneThatServesItNamedWithItsEngine) {
    // The raw values are matched with their case: "transcriber" is known and "Transcriber" isn't.
    EXPECT_EQ(dictationEngineKindFromRawValue(QStringLiteral("classic")), DictationEngineKind::classic);
    EXPECT_EQ(dictationEngineKindFromRawValue(QStringLiteral("transcriber")), DictationEngineKind::transcriber);
    EXPECT_EQ(dictationEngineKindFromRawValue(QStringLiteral("Transcriber")), std::nullopt);
    EXPECT_EQ(dictationEngineKindFromRawValue(QStringLiteral("")), std::nullopt);

    platform::FakeSpeechRecognizer speech;
    speech.setLocales({QStringLiteral("en-US"), QStringLiteral("fr-FR")});
    // The language decides the match: "en-GB" finds the installed "en-US" and a bare "fr" finds
    // "fr-FR", while "de-DE" has no installed language to fall back on.
    const std::optional<DictationPreparedModel> british = prepareDictationModel(speech, QStringLiteral("en-GB"));
    ASSERT_TRUE(british);
    EXPECT_EQ(british->locale, QStringLiteral("en-US")) << "the region may differ from the one asked for";
    EXPECT_EQ(british->kind, DictationEngineKind::classic);
    EXPECT_EQ(british->format, (DictationAudioFormat{16000, 1}));
    EXPECT_EQ(prepareDictationModel(speech, QStringLiteral("fr"))->locale, QStringLiteral("fr-FR"));
    EXPECT_FALSE(prepareDictationModel(speech, QStringLiteral("de-DE")));

    // Built by hand because the summary names the engine and the model when the prepared model
    // carries such names.
    DictationPreparedModel sphinx{DictationEngineKind::classic, QStringLiteral("en-US"), QStringLiteral("en-us"),
                                  QStringLiteral("PocketSphinx"), {}};
    EXPECT_EQ((DictationModelState{DictationModelState::Kind::ready, QStringLiteral("English (United States)"), sphinx}.summary()),
              QStringLiteral("English (United States): PocketSphinx with the en-us model, on this computer."));
    EXPECT_EQ((DictationModelState{DictationModelState::Kind::ready, QStringLiteral("English"), *british}.summary()),
              QStringLiteral("English: Classic speech recognition.")) << "a recogniser that names nothing";
    // Without a ready model there is nothing to describe, so a state that is still checking and a
    // default one both give no summary.
    EXPECT_EQ((DictationModelState{DictationModelState::Kind::checking, {}, std::nullopt}.summary()), std::nullopt);
    EXPECT_EQ(DictationModelState{}.summary(), std::nullopt);
    // The part from the @ on sets a calendar, not a language or region, and mustn't change the
    // name shown.
    EXPECT_EQ(DictationController::displayName(QStringLiteral("de-CH@calendar=gregorian")),
              DictationController::displayName(QStringLiteral("de-CH")));
}

} // namespace
} // namespace talvorn
