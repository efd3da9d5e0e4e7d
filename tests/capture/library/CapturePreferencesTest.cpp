/*
 * Checks how capture preferences are loaded, validated and saved, with FakeDefaults in place of a
 * real store. Most tests take the JSON of a record, change one key or its length, and load it
 * back. Some bad values cost just their own key, while others make load return the complete
 * defaults. In the save test the order matters, because what is already stored decides whether a
 * recovery copy is made.
 */
#include "TALVORN/capture/library/CapturePreferences.h"
#include "platform/testing/FakeDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Starts from the default record, so only the named key can cause a different result.
QByteArray withKey(const char* key, const QJsonValue& value) {
    QJsonObject object = QJsonDocument::fromJson(CapturePreferences{}.toJson()).object();
    object.insert(QLatin1String(key), value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Each call gets its own store, so nothing carries over from one check to the next.
CapturePreferences loaded(const QByteArray& stored) {
    platform::FakeDefaults defaults;
    defaults.setValue(CapturePreferences::key, stored);
    return CapturePreferences::load(defaults);
}

TEST(CapturePreferencesTest, FreshRecordHoldsTheDefaults) {
    platform::FakeDefaults defaults;
    const CapturePreferences p = CapturePreferences::load(defaults);
    EXPECT_EQ(p.timer, 0);
    EXPECT_EQ(p.cardSeconds, 8);
    EXPECT_EQ(p.videoQuality, CaptureVideoQuality::high);
    EXPECT_EQ(p.framesPerSecond, 60);
    EXPECT_TRUE(p.showsClicks);
    EXPECT_EQ(p.maximumMinutes, 30);
    EXPECT_TRUE(p.showsHowTo);
    EXPECT_EQ(p.lastMode, CaptureMode::screenshot);
    EXPECT_TRUE(p.showsTalvorn);
    EXPECT_FALSE(p.showsCursor || p.copiesScreenshots || p.opensEditor || p.hidesDesktopIcons || p.cameraBubble);
    EXPECT_FALSE(p.folderPath || p.bubbleCameraID);
}

TEST(CapturePreferencesTest, StoredRecordRoundTrips) {
    CapturePreferences p;
    p.folderPath = QStringLiteral("/tmp/shots");
    p.timer = 5;
    p.copiesScreenshots = true;
    p.lastMode = CaptureMode::video;
    EXPECT_EQ(loaded(p.toJson()), p);
}

TEST(CapturePreferencesTest, LenientDecodingByKey) {
    // An out-of-range timer loads the whole defaults, not the record with the timer reset.
    CapturePreferences copying;
    // This flag is false by default, so it tells the outcomes apart: still true means the record
    // was kept, false means the defaults replaced it.
    copying.copiesScreenshots = true;
    QJsonObject seven = QJsonDocument::fromJson(copying.toJson()).object();
    seven.insert(QStringLiteral("timer"), 7);
    EXPECT_EQ(loaded(QJsonDocument(seven).toJson()), CapturePreferences{});
    // A number past every integer's reach is out of range too, not a conversion gone wrong.
    seven.insert(QStringLiteral("timer"), 1e300);
    EXPECT_EQ(loaded(QJsonDocument(seven).toJson()), CapturePreferences{});

    QJsonObject unknownMode = QJsonDocument::fromJson(copying.toJson()).object();
    // An unknown mode costs only itself: lastMode falls back to screenshot and the rest of the
    // record survives.
    unknownMode.insert(QStringLiteral("lastMode"), QStringLiteral("hologram"));
    const CapturePreferences forgiving = loaded(QJsonDocument(unknownMode).toJson());
    EXPECT_EQ(forgiving.lastMode, CaptureMode::screenshot);
    EXPECT_TRUE(forgiving.copiesScreenshots);

    EXPECT_EQ(loaded(withKey("videoQuality", QStringLiteral("ultra"))), CapturePreferences{});
    const CapturePreferences keystrokes = loaded(withKey("showsKeystrokes", QStringLiteral("yes")));
    EXPECT_FALSE(keystrokes.showsKeystrokes);
    EXPECT_EQ(loaded(withKey("showsClicks", QStringLiteral("yes"))), CapturePreferences{});

    QJsonObject older = QJsonDocument::fromJson(copying.toJson()).object();
    older.remove(QStringLiteral("showsTalvorn"));
    // A null falls back to the default, true, and the other values are kept.
    older.insert(QStringLiteral("showsTalvorn"), QJsonValue::Null);
    const CapturePreferences old = loaded(QJsonDocument(older).toJson());
    EXPECT_TRUE(old.showsTalvorn);
    EXPECT_TRUE(old.copiesScreenshots);
}

TEST(CapturePreferencesTest, StoredSizeLimitIs8192Bytes) {
    CapturePreferences p;
    p.copiesScreenshots = true;
    const QByteArray json = p.toJson();
    // JSON allows trailing spaces, so padding changes the length but not the content. A record of
    // 8192 bytes still loads, and one byte more gives the defaults.
    const auto padded = [&](qsizetype size) { return json + QByteArray(size - json.size(), ' '); };
    EXPECT_TRUE(loaded(padded(8192)).copiesScreenshots);
    EXPECT_FALSE(loaded(padded(8193)).copiesScreenshots);
}

TEST(CapturePreferencesTest, TextLimitsCountUtf8Bytes) {
    CapturePreferences p;
    // This letter takes two bytes in UTF-8, so the path sits exactly at its limit and the added x
    // makes 1025. A count of characters would let that through.
    p.folderPath = QString(512, QChar(0x00E9)); // 1024 bytes
    EXPECT_TRUE(p.isValid());
    p.folderPath = *p.folderPath + QLatin1Char('x');
    EXPECT_FALSE(p.isValid());
    // Clearing the path first leaves the camera ID as the only cause of a failure. Its limit is
    // 512 bytes, so one more c is refused.
    p.folderPath.reset();
    p.bubbleCameraID = QString(512, QLatin1Char('c'));
    EXPECT_TRUE(p.isValid());
    p.bubbleCameraID = *p.bubbleCameraID + QLatin1Char('c');
    EXPECT_FALSE(p.isValid());
    p.bubbleCameraID.reset();
    p.cardSeconds = 0;
    EXPECT_TRUE(p.isValid());
}

TEST(CapturePreferencesTest, SaveKeepsAnUnloadableRecordAsideAndDropsInvalidOnes) {
    platform::FakeDefaults defaults;
    // The closing brace is missing, so these bytes can't be parsed.
    const QByteArray damaged("{\"timer\": \"soon\"");
    defaults.setValue(CapturePreferences::key, damaged);
    CapturePreferences invalid;
    invalid.timer = 7;
    // An invalid record changes nothing in the store: the damaged bytes stay and no recovery copy
    // appears.
    CapturePreferences::save(invalid, defaults);
    EXPECT_EQ(defaults.data(CapturePreferences::key), damaged);
    EXPECT_FALSE(defaults.value(CapturePreferences::recoveryKey));

    CapturePreferences p;
    p.timer = 3;
    // This record is valid and takes the place of the damaged one. The old bytes go under
    // recoveryKey, since overwriting would otherwise lose them.
    CapturePreferences::save(p, defaults);
    EXPECT_EQ(defaults.data(CapturePreferences::recoveryKey), damaged);
    EXPECT_EQ(CapturePreferences::load(defaults), p);

    // A later save finds a loadable record and leaves the recovery copy as it was.
    p.timer = 10;
    CapturePreferences::save(p, defaults);
    EXPECT_EQ(defaults.data(CapturePreferences::recoveryKey), damaged);
}

} // namespace
} // namespace talvorn
