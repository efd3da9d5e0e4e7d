/*
 * Checks how dictation preferences and history survive a trip through JSON, and the decisions made
 * on them in memory. The two decoders treat bad input differently: preferences swap a bad member
 * for its default and keep the rest, while a bad record makes the history unreadable as a whole.
 * The other tests cover size limits, the lookup of an app's rule, and which recordings have
 * expired or belong to no record. The current time is passed in, so the age checks don't depend on
 * how long a test runs.
 */
#include "TALVORN/capture/dictation/DictationRecord.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(DictationPreferences, BadMembersTakeTheirDefaultsOneByOne) {
    EXPECT_EQ(*DictationPreferences::fromJson("{}"), DictationPreferences{});
    // The key, handsFree, keepsRecordings and the word without an id are bad here; enabled,
    // language and apps are good and have to come through unchanged beside them.
    const auto decoded = DictationPreferences::fromJson(
        R"({"enabled":true,"key":"leftCommand","handsFree":"no","keepsRecordings":"month","language":"en-US",
            "words":[{"heard":"x","written":"y"}],"apps":[{"bundleID":"a","name":"A","sendsReturn":true,"lowercase":false,"noFinalPeriod":false}]})");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->enabled);
    EXPECT_EQ(decoded->key, DictationKey::rightCommand);
    EXPECT_TRUE(decoded->handsFree);
    EXPECT_EQ(decoded->keepsRecordings, DictationRecordingRetention::off);
    EXPECT_EQ(decoded->language, QStringLiteral("en-US"));
    EXPECT_TRUE(decoded->words.isEmpty()) << "one word without its id empties the vocabulary";
    EXPECT_EQ(decoded->apps.size(), 1);
    // Defaults stand in for members only. A top level that isn't an object, or text that isn't
    // JSON, gives no preferences at all, unlike the empty object above.
    EXPECT_FALSE(DictationPreferences::fromJson("[1]"));
    EXPECT_FALSE(DictationPreferences::fromJson("not json"));
}

TEST(DictationPreferences, RoundTripsWithoutALanguage) {
    DictationPreferences preferences;
    preferences.enabled = true;
    preferences.key = DictationKey::rightControl;
    preferences.words = {{QUuid::createUuid(), QStringLiteral("sequel"), QStringLiteral("SQL")}};
    const QByteArray json = preferences.toJson();
    // This searches the whole text, so no value set above may contain the word "language" either.
    EXPECT_FALSE(json.contains("language"));
    EXPECT_EQ(*DictationPreferences::fromJson(json), preferences);
}

TEST(DictationPreferences, ValidityHoldsTheLimits) {
    // Each word gets a fresh id, so a failure comes from the count or the text lengths and not
    // from repeated ids. The written form is empty by default, which the 300-word case shows to be
    // valid.
    const auto words = [](int count, QString heard = QStringLiteral("a"), QString written = {}) {
        DictationPreferences p;
        for (int i = 0; i < count; ++i)
            p.words.append({QUuid::createUuid(), heard, written});
        return p;
    };
    EXPECT_TRUE(words(300).isValid());
    EXPECT_FALSE(words(301).isValid());
    EXPECT_FALSE(words(1, QStringLiteral("   ")).isValid());
    EXPECT_TRUE(words(1, QString(80, QLatin1Char('x'))).isValid());
    EXPECT_FALSE(words(1, QString(81, QLatin1Char('x'))).isValid());
    EXPECT_TRUE(words(1, QStringLiteral("a"), QString(200, QLatin1Char('x'))).isValid());
    EXPECT_FALSE(words(1, QStringLiteral("a"), QString(201, QLatin1Char('x'))).isValid());
    DictationPreferences apps;
    apps.apps.append({QString(255, QLatin1Char('b')), {}});
    EXPECT_TRUE(apps.isValid());
    // The 255-character ID was accepted just before, so the empty ID alone turns the result.
    apps.apps.append({QString(), {}});
    EXPECT_FALSE(apps.isValid());
}

TEST(DictationPreferences, TheFirstRuleForTheExactIdWins) {
    DictationPreferences p;
    p.apps = {{QStringLiteral("org.a"), QStringLiteral("first")}, {QStringLiteral("org.a"), QStringLiteral("second")}};
    EXPECT_EQ(p.rule(QStringLiteral("org.a"))->name, QStringLiteral("first"));
    EXPECT_FALSE(p.rule(QStringLiteral("ORG.A")));
    EXPECT_FALSE(p.rule(std::nullopt));
}

TEST(DictationRecord, HistoryDecodingIsStrictAndRoundTrips) {
    DictationRecord record{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QStringLiteral("Hi"),
                           std::nullopt, 1.5, std::nullopt};
    const QByteArray json = DictationRecord::historyToJson({record});
    EXPECT_FALSE(json.contains("app"));
    EXPECT_EQ(*DictationRecord::historyFromJson(json), QList<DictationRecord>{record});
    // Cutting the member out depends on the compact output with a comma before "seconds". If the
    // writer's layout changed, nothing would be cut, decoding would succeed and the check below
    // would fail.
    QByteArray withoutSeconds = json;
    withoutSeconds.replace(",\"seconds\":1.5", "");
    EXPECT_FALSE(DictationRecord::historyFromJson(withoutSeconds));
    const QByteArray farAway = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":1e300,"text":"Hi","seconds":1}])";
    // The same text with a reachable date decodes, which proves that the date alone causes the
    // refusal below.
    EXPECT_TRUE(DictationRecord::historyFromJson(QByteArray(farAway).replace("1e300", "1e3")));
    EXPECT_FALSE(DictationRecord::historyFromJson(farAway)) << "a date no clock holds makes the history unreadable";
}

TEST(DictationRecord, RetentionAndOrphans) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto record = [&](qint64 age, std::optional<QString> audio) {
        return DictationRecord{QUuid::createUuid(), now.addSecs(-age), QStringLiteral("t"), {}, 1, audio};
    };
    // A week is 604,800 seconds: at 604,799 a recording is kept, at exactly 604,800 it expires.
    // The negative age is a date ten seconds ahead, which neither "week" nor "off" expires, and
    // the oldest record has no recording to expire.
    const QList<DictationRecord> history{record(604799, QStringLiteral("a.m4a")), record(604800, QStringLiteral("b.m4a")),
                                         record(-10, QStringLiteral("c.m4a")), record(900000, std::nullopt)};
    EXPECT_EQ(DictationRecord::expiredRecordingIDs(history, DictationRecordingRetention::week, now), QSet<QUuid>{history[1].id});
    EXPECT_EQ(DictationRecord::expiredRecordingIDs(history, DictationRecordingRetention::off, now),
              (QSet<QUuid>{history[0].id, history[1].id}));
    EXPECT_TRUE(DictationRecord::expiredRecordingIDs(history, DictationRecordingRetention::forever_, now).isEmpty());
    // A name is an orphan when no record refers to it, whatever its extension; hidden files are
    // left out.
    EXPECT_EQ(DictationRecord::orphanRecordingNames({QStringLiteral("z.txt"), QStringLiteral(".hidden"), QStringLiteral("a.m4a")}, history),
              QStringList{QStringLiteral("z.txt")});
}

} // namespace
} // namespace talvorn
