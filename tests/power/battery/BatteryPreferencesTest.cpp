/*
 * Checks how stored battery preferences are read back: which records are accepted, which are
 * refused as a whole, and how out-of-range numbers are corrected. Each test writes JSON bytes
 * under the "preferences" key of an in-memory settings store and loads them through the same call
 * the program uses. A refused record gives the full defaults, never a mix of stored and default
 * values.
 */
#include "TALVORN/power/battery/BatteryPreferences.h"
#include "tests/power/battery/BatteryTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

QByteArray encoded(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

TEST(BatteryPreferencesTest, NothingStoredGivesTheDefaults) {
    testing::MemoryBatteryData settings;
    const BatteryPreferences p = BatteryPreferences::load(settings);
    EXPECT_EQ(p, BatteryPreferences{});
    EXPECT_FALSE(p.recordsHistory);
    EXPECT_EQ(p.retentionDays, 7);
    EXPECT_EQ(p.lowPercentage, 20);
    EXPECT_EQ(p.chargedPercentage, 80);
    EXPECT_EQ(p.temperatureCelsius, 40);
}

TEST(BatteryPreferencesTest, ARecordMissingOneKeyGivesTheDefaultsForAllTen) {
    testing::MemoryBatteryData settings;
    BatteryPreferences stored;
    stored.lowAlert = true;
    stored.lowPercentage = 30;
    QJsonObject object = stored.toJson();
    // The other nine keys stay valid and two differ from the defaults, so a loader that kept what
    // it could read would fail here.
    object.remove(QStringLiteral("showInMenuBar"));
    settings.values.insert(QStringLiteral("preferences"), encoded(object));
    EXPECT_EQ(BatteryPreferences::load(settings), BatteryPreferences{});
    EXPECT_TRUE(BatteryPreferences::storedIsUnreadable(settings));
}

TEST(BatteryPreferencesTest, RecordsUpTo4096BytesAreRead) {
    testing::MemoryBatteryData settings;
    BatteryPreferences stored;
    stored.notifications = true;
    QByteArray bytes = encoded(stored.toJson());
    // JSON allows trailing spaces, so padding changes the length and not the meaning. The record
    // is exactly 4096 bytes; one more space below makes 4097, and the same content is refused.
    bytes.append(QByteArray(4096 - bytes.size(), ' '));
    settings.values.insert(QStringLiteral("preferences"), bytes);
    EXPECT_EQ(BatteryPreferences::load(settings), stored);
    bytes.append(' ');
    settings.values.insert(QStringLiteral("preferences"), bytes);
    EXPECT_EQ(BatteryPreferences::load(settings), BatteryPreferences{});
}

TEST(BatteryPreferencesTest, LoadingNormalisesOutOfRangeValues) {
    const struct {
        // The first four numbers are stored and the last four expected. In the first row,
        // retention 14 becomes 7, low 3 rises to 5, charged 40 to 50 and temperature 25 to 30. The
        // second row passes the upper limits, and the third stays as it is.
        int retention, low, charged, temperature;
        int wantRetention, wantLow, wantCharged, wantTemperature;
    } cases[] = {
        {14, 3, 40, 25, 7, 5, 50, 30},
        {1, 60, 120, 70, 1, 50, 100, 60},
        {30, 5, 50, 30, 30, 5, 50, 30},
    };
    for (const auto& c : cases) {
        testing::MemoryBatteryData settings;
        BatteryPreferences stored;
        stored.retentionDays = c.retention;
        stored.lowPercentage = c.low;
        stored.chargedPercentage = c.charged;
        stored.temperatureCelsius = c.temperature;
        settings.values.insert(QStringLiteral("preferences"), encoded(stored.toJson()));
        const BatteryPreferences p = BatteryPreferences::load(settings);
        EXPECT_EQ(p.retentionDays, c.wantRetention);
        EXPECT_EQ(p.lowPercentage, c.wantLow);
        EXPECT_EQ(p.chargedPercentage, c.wantCharged);
        EXPECT_EQ(p.temperatureCelsius, c.wantTemperature);
        // normalized must change a record exactly when one of its values was out of range.
        EXPECT_EQ(stored == stored.normalized(), c.retention == c.wantRetention && c.low == c.wantLow &&
                                                     c.charged == c.wantCharged && c.temperature == c.wantTemperature);
    }
}

TEST(BatteryPreferencesTest, AWrongTypeOrNullRefusesTheRecord) {
    // A string holding a number, a null and a fraction: none is a whole JSON number, and none is
    // converted.
    for (const QJsonValue& bad : {QJsonValue(QStringLiteral("7")), QJsonValue(), QJsonValue(7.5)}) {
        QJsonObject object = BatteryPreferences{}.toJson();
        object.insert(QStringLiteral("retentionDays"), bad);
        EXPECT_FALSE(BatteryPreferences::fromJson(object).has_value());
    }
}

} // namespace
} // namespace talvorn
