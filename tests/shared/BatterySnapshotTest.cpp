/*
 * Checks the JSON form and the status wording of a battery snapshot, and the coordinator that
 * shares one reading among callers. The snapshot tests fill in optional fields and compare what
 * comes back, with absent fields kept distinct from false or zero. The coordinator test injects
 * both the reader and the clock, so age is set by hand and nothing sleeps.
 */
#include "shared/BatteryReadCoordinator.h"
#include "shared/BatterySnapshot.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace talvorn;

TEST(BatterySnapshot, OnlyCapturedAtIsRequiredAndAbsentFieldsStayOut) {
    BatterySnapshot snapshot;
    snapshot.capturedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QJsonObject object = snapshot.toJson();
    EXPECT_EQ(object.keys(), QStringList{"capturedAt"});
    const auto decoded = BatterySnapshot::fromJson(object);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, snapshot);
    EXPECT_FALSE(BatterySnapshot::fromJson(QJsonObject{{"percentage", 50}}).has_value());
    // A field that is optional may be missing but not of the wrong type: the text "50" refuses the
    // whole record although the time is there.
    EXPECT_FALSE(BatterySnapshot::fromJson(QJsonObject{{"capturedAt", 1.0}, {"percentage", "50"}}).has_value());
}

TEST(BatterySnapshot, StatusTextTakesTheFirstRowThatApplies) {
    struct Case {
        std::optional<bool> present, charging, external;
        std::optional<int> current, percentage;
        const char* text;
    };
    // Rows overlap on purpose, so their order is tested too: a missing battery wins even over
    // charging and external power. With the cable in, -51 mA counts as running on battery while
    // -50 mA does not, and at -50 mA only 100 percent reads as full.
    for (const Case& c : {Case{false, true, true, {}, {}, "No battery detected"},
                          Case{true, {}, true, {}, {}, "Battery status unavailable"},
                          Case{true, true, true, {}, {}, "Charging"},
                          Case{true, false, {}, {}, {}, "Not charging"},
                          Case{true, false, false, {}, {}, "On battery"},
                          Case{true, false, true, -51, 100, "Plugged in, running on battery"},
                          Case{true, false, true, -50, 100, "Fully charged"},
                          Case{true, false, true, -50, 99, "Connected, not charging"}}) {
        BatterySnapshot s;
        s.isPresent = c.present;
        s.isCharging = c.charging;
        s.isExternalPower = c.external;
        s.currentMilliamps = c.current;
        s.percentage = c.percentage;
        EXPECT_EQ(s.statusText(), QString::fromUtf8(c.text));
    }
}

TEST(BatteryReadCoordinator, SharesAReadWithinTheMaximumAgeAndReadsAnewOtherwise) {
    int reads = 0;
    double uptime = 10;
    BatteryReadCoordinator coordinator(
        [&] {
            BatterySnapshot s;
            // The percentage doubles as a read counter, so each expected value below tells which
            // read produced the snapshot.
            s.percentage = ++reads;
            return s;
        },
        [&] { return uptime; });
    EXPECT_EQ(coordinator.snapshot(1).percentage, 1);
    uptime = 10.5;
    EXPECT_EQ(coordinator.snapshot(1).percentage, 1);
    // The reading taken at 10 is half a second old at 10.5: within a maximum age of 1, but past a
    // maximum of 0.
    EXPECT_EQ(coordinator.snapshot(0).percentage, 2);
    coordinator.invalidate();
    EXPECT_EQ(coordinator.snapshot(1).percentage, 3);
    uptime = 9; // the clock ran back
    EXPECT_EQ(coordinator.snapshot(1).percentage, 4);
}
