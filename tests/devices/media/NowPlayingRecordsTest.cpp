/*
 * Pins how the media value types read their input and what they refuse. JSON objects go through
 * NowPlayingState::decode, which ends in one of three outcomes: unavailable, nothing playing, or a
 * record with its cleaned fields and the time of reading. The remaining tests cover the stored
 * preferences, the raw names of commands, the text for playback times and the position computed
 * from a record. Time is passed in as an argument throughout, so no result depends on the real
 * clock.
 */
#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/MediaPreferences.h"
#include "TALVORN/devices/media/NowPlayingState.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace talvorn {
namespace {

// A fixed instant, because the reading time is part of a record's equality and whole records are
// compared below.
const QDateTime readAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Text that doesn't parse gives an empty object, so a typo in a test's JSON decodes like {} and
// shows up as unavailable.
NowPlayingState decode(const char* json, const QDateTime& at = readAt) {
    return NowPlayingState::decode(QJsonDocument::fromJson(json).object(), at);
}

TEST(NowPlayingRecords, AMissingOrFalseAvailabilityIsUnavailableWithItsMessage) {
    // Only a JSON true counts as available. The string "yes" isn't converted and ends up like a
    // missing key.
    for (const char* json : {R"({"available": false})", R"({})", R"({"available": "yes"})"}) {
        const NowPlayingState state = decode(json);
        EXPECT_TRUE(state.isUnavailable()) << json;
        EXPECT_EQ(state.unavailableMessage(), NowPlayingState::noFrameworkMessage) << json;
    }
}

TEST(NowPlayingRecords, NeitherPlayerNorTitleIsNothingPlaying) {
    // An artist and an album don't make a record without a title or a bundle, and a bundle of
    // nothing but spaces counts as absent.
    for (const char* json : {R"({"available": true})", R"({"available": true, "playing": true, "artist": "X", "album": "Y"})",
                             R"({"available": true, "bundle": "  "})"})
        EXPECT_TRUE(decode(json).isNothingPlaying()) << json;
}

TEST(NowPlayingRecords, TextIsTrimmedAndCutToTwoHundredCharactersAsTheUserSeesThem) {
    const NowPlayingState state = decode(R"({"available": true, "title": " Song \n"})");
    ASSERT_TRUE(state.record());
    // Comparing the whole record also shows that the fields missing from the JSON keep their
    // default values.
    NowPlaying expected;
    expected.title = QStringLiteral("Song");
    expected.readAt = readAt;
    EXPECT_EQ(*state.record(), expected);

    const QString exact(200, QLatin1Char('a'));
    const QString longer(300, QLatin1Char('b'));
    // "é" as e and a combining accent: one character of two code units, never split.
    const QString combined = QString(199, QLatin1Char('c')) + QStringLiteral("e\u0301") + QStringLiteral("zz");
    // The limit counts visible characters, not code units. 199 letters and the accented e are 200
    // characters in 201 code units, so left(201) is expected and "zz" falls away.
    for (const auto& [input, kept] : {std::pair{exact, exact}, std::pair{longer, longer.left(200)},
                                      std::pair{combined, combined.left(201)}}) {
        QJsonObject object{{QStringLiteral("available"), true}, {QStringLiteral("title"), input}};
        const NowPlayingState decoded = NowPlayingState::decode(object, readAt);
        ASSERT_TRUE(decoded.record());
        EXPECT_EQ(decoded.record()->title, kept);
    }
}

TEST(NowPlayingRecords, ControlCharactersAndSpacesAreTrimmedAndABlankFieldIsDropped) {
    // Cutting to 200 characters leaves 199 letters and one space. The expected value has no space,
    // so trimming has to happen after the cut as well.
    const QString cutOnASpace = QString(199, QLatin1Char('a')) + QStringLiteral("   tail");
    const struct {
        QString album;
        std::optional<QString> kept;
    } cases[] = {
        {QStringLiteral("\u0001 \u0007\t\u001f "), std::nullopt},
        {QStringLiteral("\u007f\u0085\u009f"), std::nullopt},
        {QStringLiteral("\u0002 Album\u001b "), QStringLiteral("Album")},
        {QStringLiteral("One\u0001Two"), QStringLiteral("One\u0001Two")},
        {cutOnASpace, QString(199, QLatin1Char('a'))},
    };
    for (const auto& c : cases) {
        const QJsonObject object{{QStringLiteral("available"), true}, {QStringLiteral("title"), QStringLiteral("Song")},
                                 {QStringLiteral("album"), c.album}};
        const NowPlayingState decoded = NowPlayingState::decode(object, readAt);
        ASSERT_TRUE(decoded.record());
        // Printed as hex because control characters would be invisible in a failure message.
        EXPECT_EQ(decoded.record()->album, c.kept) << c.album.toUtf8().toHex().constData();
    }
}

TEST(NowPlayingRecords, OnlyFiniteTimesFromZeroToBelowAWeekCount) {
    struct Case {
        QJsonValue value;
        std::optional<double> kept;
    };
    // A week is 7 × 86,400 = 604,800 seconds and is itself refused, while 604,799.5 and zero are
    // kept. A number written as a string isn't converted.
    const Case cases[] = {
        {604800.0, std::nullopt}, {-1.0, std::nullopt}, {604799.5, 604799.5}, {0.0, 0.0}, {QStringLiteral("12"), std::nullopt},
    };
    // A bundle without a title is enough for a record, and a refused time empties only its own
    // field.
    for (const Case& c : cases) {
        QJsonObject object{{QStringLiteral("available"), true}, {QStringLiteral("bundle"), QStringLiteral("vlc")},
                           {QStringLiteral("duration"), c.value}, {QStringLiteral("elapsed"), c.value}};
        const NowPlayingState state = NowPlayingState::decode(object, readAt);
        ASSERT_TRUE(state.record());
        EXPECT_EQ(state.record()->duration, c.kept);
        EXPECT_EQ(state.record()->elapsed, c.kept);
    }
}

TEST(NowPlayingRecords, TheReadingTimeTakesPartInEquality) {
    const char* json = R"({"available": true, "title": "A", "playing": true})";
    EXPECT_EQ(decode(json), decode(json));
    EXPECT_NE(decode(json), decode(json, readAt.addSecs(1)));
}

TEST(NowPlayingRecords, PreferencesNeedBothKeysAndFitInAKilobyte) {
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(MediaPreferences::fromJson(R"({"version": 1, "showsNowPlaying": true})"), (MediaPreferences{1, true}));
    EXPECT_FALSE(MediaPreferences::fromJson(R"({"version": 1})"));
    EXPECT_FALSE(MediaPreferences::fromJson(R"({"version": 1.5, "showsNowPlaying": true})"));
    // Spaces after the object are valid JSON, so at 1025 bytes the size is the only reason for the
    // refusal.
    QByteArray padded = R"({"version": 1, "showsNowPlaying": true})";
    padded += QByteArray(1025 - padded.size(), ' ');
    EXPECT_FALSE(MediaPreferences::fromJson(padded));
    EXPECT_EQ(MediaPreferences::fromJson(MediaPreferences{1, true}.toJson()), (MediaPreferences{1, true}));
}

TEST(NowPlayingRecords, CommandsGoByTheirRawValues) {
    for (const MediaCommand command : allMediaCommands)
        EXPECT_EQ(mediaCommandFromRawValue(mediaCommandRawValue(command)), command);
    // The round trip would still pass if a name changed in both directions, so one spelling is
    // pinned here.
    EXPECT_EQ(mediaCommandRawValue(MediaCommand::playPause), QStringLiteral("playPause"));
    EXPECT_FALSE(mediaCommandFromRawValue(QStringLiteral("stop")));
}

TEST(NowPlayingRecords, PlaybackTimesAreWrittenWithoutCastingWhatIsNoNumber) {
    // Fractions are dropped: 187.9 gives 3 minutes and 7 seconds. Hours appear from 3600 on and
    // aren't folded into days. Minus infinity gives the dash although -5 gives 0:00, so the check
    // for finite values comes before the clamp to zero. 1e300 is finite but fits no integer type,
    // and casting it would be undefined behaviour.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},        {187, "3:07"},   {187.9, "3:07"},  {3599, "59:59"}, {3600, "1:00:00"},
        {3765, "1:02:45"},  {-5, "0:00"},    {90000, "25:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "—"},
        {std::numeric_limits<double>::infinity(), "—"},
        {-std::numeric_limits<double>::infinity(), "—"},
        {1e300, "—"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatPlaybackTime(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(NowPlayingRecords, TheLivePositionAdvancesOnlyWhilePlayingAndStopsAtTheEnd) {
    NowPlaying record;
    record.elapsed = 30;
    record.readAt = readAt;
    record.isPlaying = true;
    const QDateTime later = readAt.addSecs(5);
    // 30 seconds elapsed plus 5 since the reading. A moment before the reading doesn't move the
    // position back to 25.
    EXPECT_DOUBLE_EQ(record.livePosition(later), 35);
    EXPECT_DOUBLE_EQ(record.livePosition(readAt.addSecs(-5)), 30);
    record.duration = 32;
    // 30 + 5 = 35 runs past the duration and is held at 32.
    EXPECT_DOUBLE_EQ(record.livePosition(later), 32);
    record.isPlaying = false;
    EXPECT_DOUBLE_EQ(record.livePosition(later), 30);
    record.elapsed.reset();
    EXPECT_DOUBLE_EQ(record.livePosition(later), 0);
}

} // namespace
} // namespace talvorn
