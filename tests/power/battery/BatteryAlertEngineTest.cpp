/*
 * Exercises the rules that turn battery readings into alerts for low charge, charge target and
 * temperature. A test passes a reading, the preferences, the wall time and the uptime in seconds
 * to evaluate(), then looks at the events returned and the incidents still open. The engine
 * carries its incidents and firing times from one call to the next, so each call depends on those
 * before it. The wall time stays fixed while the uptime moves, which separates the age of a
 * reading from the gap between alerts.
 */
#include "TALVORN/power/battery/BatteryAlertEngine.h"

#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

BatterySnapshot reading(std::optional<int> level, std::optional<bool> external, std::optional<int> temperature = {}) {
    BatterySnapshot s;
    // Dated two seconds before now, so a test can tell that an event carries the time of the
    // reading and not that of the evaluation.
    s.capturedAt = now.addSecs(-2);
    s.isPresent = true;
    s.percentage = level;
    s.isExternalPower = external;
    s.temperatureCelsius = temperature;
    return s;
}

BatteryPreferences lowAt20() {
    BatteryPreferences p;
    p.lowAlert = true;
    p.lowPercentage = 20;
    return p;
}

QStringList keys(const QList<StatisticsAlertEvent>& events) {
    QStringList list;
    for (const auto& e : events)
        list.append(e.key);
    return list;
}

TEST(BatteryAlertEngineTest, LowChargeFiresOncePerIncidentAndHonoursTheGap) {
    BatteryAlertEngine engine;
    const BatteryPreferences p = lowAt20();
    const auto fired = engine.evaluate(reading(20, false), p, now, 1000);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0].title, QStringLiteral("Battery Running Low"));
    EXPECT_EQ(fired[0].message, QStringLiteral("Battery charge is at or below 20%."));
    EXPECT_EQ(fired[0].date, now.addSecs(-2));
    EXPECT_TRUE(engine.evaluate(reading(19, false), p, now, 1010).isEmpty());
    // The incident closes five points above the limit: 24 leaves it open, 25 ends it.
    EXPECT_TRUE(engine.evaluate(reading(24, false), p, now, 1020).isEmpty());
    EXPECT_TRUE(engine.incidents().contains(BatteryAlertEngine::lowKey));
    EXPECT_TRUE(engine.evaluate(reading(25, false), p, now, 1030).isEmpty());
    EXPECT_FALSE(engine.incidents().contains(BatteryAlertEngine::lowKey));
    // Relapse within 900 s of uptime stays silent; the next reading after the gap fires.
    EXPECT_TRUE(engine.evaluate(reading(20, false), p, now, 1899).isEmpty());
    // The gap runs from the firing at 1000, not from the recovery at 1030. The silent relapse at
    // 1899 did not use up the alert, so the same level fires one second later.
    EXPECT_EQ(engine.evaluate(reading(20, false), p, now, 1900).size(), 1);
}

TEST(BatteryAlertEngineTest, PluggingInEndsALowIncidentEvenWithTheAlertOff) {
    BatteryAlertEngine engine;
    BatteryPreferences p = lowAt20();
    engine.evaluate(reading(10, false), p, now, 100);
    engine.evaluate(reading(10, std::nullopt), p, now, 110);
    EXPECT_TRUE(engine.incidents().contains(BatteryAlertEngine::lowKey)) << "unknown power leaves it open";
    // Turning the alert off must not strand an open incident: external power still closes it.
    p.lowAlert = false;
    engine.evaluate(reading(10, true), p, now, 120);
    EXPECT_FALSE(engine.incidents().contains(BatteryAlertEngine::lowKey));
}

TEST(BatteryAlertEngineTest, ChargeTargetRecoversOnUnplugOrFiveBelow) {
    BatteryAlertEngine engine;
    BatteryPreferences p;
    p.chargedAlert = true;
    p.chargedPercentage = 80;
    const auto fired = engine.evaluate(reading(80, true), p, now, 100);
    ASSERT_EQ(keys(fired), QStringList{BatteryAlertEngine::chargedKey});
    EXPECT_EQ(fired[0].message, QStringLiteral("The system reports at least 80%. This alert does not stop charging."));
    engine.evaluate(reading(76, true), p, now, 110);
    EXPECT_TRUE(engine.incidents().contains(BatteryAlertEngine::chargedKey));
    // 80 - 5 = 75 is the recovery level while the charger stays connected; 76 was not low enough.
    engine.evaluate(reading(75, true), p, now, 120);
    EXPECT_FALSE(engine.incidents().contains(BatteryAlertEngine::chargedKey));
    // At 2000 the gap since the firing at 100 has long passed, so a new incident opens and the
    // unplugging below has something to close.
    engine.evaluate(reading(85, true), p, now, 2000);
    engine.evaluate(reading(85, false), p, now, 2010);
    EXPECT_FALSE(engine.incidents().contains(BatteryAlertEngine::chargedKey));
}

TEST(BatteryAlertEngineTest, TemperatureUsesAThreeDegreeMarginAndIgnoresImplausibleValues) {
    BatteryAlertEngine engine;
    BatteryPreferences p;
    p.temperatureAlert = true;
    p.temperatureCelsius = 40;
    const auto fired = engine.evaluate(reading(50, true, 40), p, now, 100);
    ASSERT_EQ(keys(fired), QStringList{BatteryAlertEngine::temperatureKey});
    EXPECT_EQ(fired[0].message, QStringLiteral("The battery sensor reports 40 °C or higher. This is battery temperature, "
                                               "not room temperature."));
    engine.evaluate(reading(50, true, 38), p, now, 110);
    EXPECT_TRUE(engine.incidents().contains(BatteryAlertEngine::temperatureKey));
    // The margin is three degrees here, not five: 40 - 3 = 37 closes the incident and 38 does not.
    engine.evaluate(reading(50, true, 37), p, now, 120);
    EXPECT_FALSE(engine.incidents().contains(BatteryAlertEngine::temperatureKey));
    // No incident is open and the gap is over, so the value itself is what keeps this reading
    // silent.
    EXPECT_TRUE(engine.evaluate(reading(50, true, 121), p, now, 5000).isEmpty());
}

TEST(BatteryAlertEngineTest, EntryChecksLeaveTheEngineUntouched) {
    BatteryAlertEngine engine;
    const BatteryPreferences p = lowAt20();
    BatterySnapshot old = reading(10, false);
    // One second past the 45 s that the controller's tests accept as fresh.
    old.capturedAt = now.addSecs(-46);
    BatterySnapshot future = reading(10, false);
    future.capturedAt = now.addSecs(1);
    BatterySnapshot absent = reading(10, false);
    // Unset is not the same as false: a battery whose presence is unknown is not evaluated either.
    absent.isPresent.reset();
    for (const auto& r : {old, future, absent})
        EXPECT_TRUE(engine.evaluate(r, p, now, 100).isEmpty());
    // An uptime that is not finite could not be compared with later ones, so the call must leave
    // no trace.
    EXPECT_TRUE(engine.evaluate(reading(10, false), p, now, std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(engine.incidents().isEmpty());
}

TEST(BatteryAlertEngineTest, UptimeGoingBackwardsResetsEveryIncidentAndTheTemperatureComesLast) {
    BatteryAlertEngine engine;
    BatteryPreferences p = lowAt20();
    p.temperatureAlert = true;
    p.temperatureCelsius = 40;
    EXPECT_EQ(keys(engine.evaluate(reading(10, false, 45), p, now, 5000)),
              (QStringList{BatteryAlertEngine::lowKey, BatteryAlertEngine::temperatureKey}));
    EXPECT_TRUE(engine.evaluate(reading(10, false, 45), p, now, 5001).isEmpty());
    // The uptime falls from 5001 to 10, as after a restart. Both incidents were open and both gaps
    // still running, yet both alerts fire again because the old state is dropped.
    EXPECT_EQ(engine.evaluate(reading(10, false, 45), p, now, 10).size(), 2);
}

} // namespace
} // namespace talvorn
