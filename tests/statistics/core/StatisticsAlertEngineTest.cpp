/*
 * Feeds the alert engine made-up snapshots at chosen uptimes and checks when a rule fires, stays
 * active, clears or starts its duration over. No clock runs here: the uptime passed to evaluate()
 * is the engine's time, while the snapshot's own time is used for event dates and for the age of
 * sensors and volumes. An engine carries its state from call to call, so the calls within a test
 * build on each other and their order matters. Separate cases in one test use separate engines.
 */
#include "TALVORN/statistics/core/StatisticsAlertEngine.h"

#include "tests/support/TestSupport.h"

#include <QTimeZone>

namespace talvorn {
namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// Snapshot time and uptime move together from `start`, so an event's date can be checked against
// the uptime that caused it. Without a load, `cpu` stays unset, which stands for a missing reading
// and not for a load of 0. The cast drops fractions, so uptimes should be whole seconds.
StatisticsSnapshot withLoad(std::optional<double> load, double uptime) {
    StatisticsSnapshot snapshot;
    snapshot.capturedAt = start.addSecs(qint64(uptime));
    if (load)
        snapshot.cpu = CPULoad{*load, 0, {}};
    return snapshot;
}

StatisticsAlertPreferences cpuRule() {
    StatisticsAlertPreferences preferences;
    preferences.cpu = true;
    return preferences.normalized();
}

// Feeds one load every two seconds from `from` to `to` (inclusive); answers the uptimes that fired.
QList<double> feed(StatisticsAlertEngine& engine, double load, double from, double to,
                   const StatisticsAlertPreferences& preferences = cpuRule()) {
    QList<double> fired;
    // Steps of 2 are exact in a double, so the inclusive end is reached whenever the range is
    // even: 100 to 200 evaluates 51 times.
    for (double uptime = from; uptime <= to; uptime += 2)
        if (!engine.evaluate(withLoad(load, uptime), preferences, uptime, 10).isEmpty())
            fired.append(uptime);
    return fired;
}

TEST(StatisticsAlertEngineTest, ALastingLoadFiresOnceStaysActiveAndRefiresOnlyAfterFifteenMinutes) {
    StatisticsAlertEngine engine;
    // The first high reading at 100 starts the duration, and 130 - 100 = 30 s completes it. The
    // remaining readings up to 200 add nothing because the rule is already active.
    EXPECT_EQ(feed(engine, 0.95, 100, 200), QList<double>{130});
    EXPECT_TRUE(feed(engine, 0.87, 202, 220).isEmpty()); // in the band: still active
    EXPECT_TRUE(engine.states().value(QStringLiteral("cpu")).active);
    EXPECT_TRUE(feed(engine, 0.84, 222, 222).isEmpty()); // clears
    EXPECT_FALSE(engine.states().value(QStringLiteral("cpu")).active);
    // The new high stretch has lasted 30 s at 254, but the last firing was at 130, so the rule
    // keeps quiet until 130 + 900 = 1030.
    EXPECT_TRUE(feed(engine, 0.95, 224, 1028).isEmpty());
    EXPECT_EQ(feed(engine, 0.95, 1030, 1040), QList<double>{1030});
}

TEST(StatisticsAlertEngineTest, EventCarriesTheRulesTextAndTheSnapshotsTime) {
    StatisticsAlertEngine engine;
    feed(engine, 0.95, 0, 28);
    const auto events = engine.evaluate(withLoad(0.95, 30), cpuRule(), 30, 10);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].key, QStringLiteral("cpu"));
    EXPECT_EQ(events[0].title, QStringLiteral("Sustained CPU Usage"));
    EXPECT_EQ(events[0].message, QStringLiteral("CPU usage has stayed above 90%. Open Processes to see the largest consumers."));
    EXPECT_EQ(events[0].date, start.addSecs(30));
}

TEST(StatisticsAlertEngineTest, BandReadingsGapsAndRepeatedUptimesRestartTheDuration) {
    StatisticsAlertEngine alternating;
    // Multiples of 4 give 0.91 and the uptimes between them 0.87. A reading in the band is too low
    // to count towards the duration, so 200 s of this never adds up to 30 s in a row.
    for (double uptime = 0; uptime < 200; uptime += 2)
        EXPECT_TRUE(alternating.evaluate(withLoad(int(uptime) % 4 ? 0.87 : 0.91, uptime), cpuRule(), uptime, 10).isEmpty());

    StatisticsAlertEngine gap;
    feed(gap, 0.95, 0, 20);
    EXPECT_TRUE(feed(gap, 0.95, 60, 88).isEmpty()) << "40 s unobserved: the duration restarts at 60";
    EXPECT_EQ(feed(gap, 0.95, 90, 90), QList<double>{90});

    StatisticsAlertEngine repeated;
    // This run ends with a firing at 30. The next call passes 30 again, so there is a fire time to
    // forget.
    feed(repeated, 0.95, 0, 30);
    repeated.evaluate(withLoad(0.95, 30), cpuRule(), 30, 10);
    EXPECT_TRUE(repeated.lastFired().isEmpty()) << "an uptime that did not increase forgets the fire times";

    StatisticsAlertEngine reset;
    feed(reset, 0.95, 0, 30);
    reset.reset();
    // The load lasts well over 30 s here, so only the remembered firing at 30 can be what holds
    // the alert back.
    EXPECT_TRUE(feed(reset, 0.95, 32, 100).isEmpty()) << "a reset keeps the fire times";

    StatisticsAlertEngine missing;
    feed(missing, 0.95, 0, 30);
    // A missing reading neither clears the alert nor lets the duration run on: `active` stays set
    // while `since` is emptied.
    missing.evaluate(withLoad(std::nullopt, 32), cpuRule(), 32, 10);
    EXPECT_TRUE(missing.states().value(QStringLiteral("cpu")).active);
    EXPECT_FALSE(missing.states().value(QStringLiteral("cpu")).since);
}

TEST(StatisticsAlertEngineTest, TemperatureUsesThePrimarySensorWhileItsReadingIsFresh) {
    StatisticsAlertPreferences preferences;
    preferences.temperature = TemperatureAlertPreferences{true, 130};
    // Normalising brings the 130 down to 120, as the expected message shows. Without it the
    // reading of 121 would not reach the limit.
    preferences = preferences.normalized();
    const auto hot = [](double uptime, qint64 sensorAge) {
        StatisticsSnapshot snapshot = withLoad(std::nullopt, uptime);
        platform::HardwareSnapshot hardware;
        hardware.sensors.state = platform::HardwareReadState::available;
        hardware.sensors.capturedAt = snapshot.capturedAt.addSecs(-sensorAge);
        hardware.sensors.values = {{QStringLiteral("TABC"), QStringLiteral("CPU package"), platform::SensorUnit::celsius, 121, {}}};
        snapshot.hardware = hardware;
        return snapshot;
    };
    // A sensor reading 15 s older than its snapshot still counts and one 16 s older does not. Both
    // loops run 60 s, twice the duration, so staleness alone explains the silence of the first.
    StatisticsAlertEngine stale;
    for (double uptime = 0; uptime <= 60; uptime += 2)
        EXPECT_TRUE(stale.evaluate(hot(uptime, 16), preferences, uptime, 10).isEmpty());
    StatisticsAlertEngine fresh;
    QList<StatisticsAlertEvent> fired;
    for (double uptime = 0; uptime <= 60; uptime += 2)
        fired += fresh.evaluate(hot(uptime, 15), preferences, uptime, 10);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0].key, QStringLiteral("temperature:TABC"));
    EXPECT_EQ(fired[0].message,
              QStringLiteral("CPU package has stayed at or above 120 °C. Review the current readings and workload."));
}

TEST(StatisticsAlertEngineTest, FreeSpaceIsPerVolumeAndSurvivesAStaleList) {
    StatisticsAlertPreferences preferences;
    preferences.storage = true;
    preferences.durationSeconds = 10;
    const auto volumes = [](double uptime, qint64 age, quint64 available) {
        StatisticsSnapshot snapshot = withLoad(std::nullopt, uptime);
        // The second volume has a size of 0, so no free percentage can be worked out for it.
        snapshot.volumes = QList<VolumeMetrics>{{QStringLiteral("Home"), QStringLiteral("/home"), 1000, available, QStringLiteral("uuid-1")},
                                                {QStringLiteral("Empty"), QStringLiteral("/mnt/x"), 0, 0, std::nullopt}};
        snapshot.volumesCapturedAt = snapshot.capturedAt.addSecs(-age);
        return snapshot;
    };
    StatisticsAlertEngine engine;
    EXPECT_TRUE(engine.evaluate(volumes(0, 0, 100), preferences, 0, 10).isEmpty()); // exactly 10 %: band
    engine.evaluate(volumes(2, 0, 99), preferences, 2, 10);
    // 99 of 1000 bytes is 9.9 %, below the limit since uptime 2, and 12 - 2 meets the 10 s
    // duration set above.
    const auto fired = engine.evaluate(volumes(12, 0, 99), preferences, 12, 10);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0].key, QStringLiteral("storage:uuid-1"));
    EXPECT_EQ(fired[0].message, QStringLiteral("Home has 99 bytes free (below 10%). Review files before removing anything."));
    EXPECT_EQ(engine.states().size(), 1) << "a volume of no size is never watched";
    // Half the volume is free in this list, which would clear the alert if the list were not 46 s
    // old.
    engine.evaluate(volumes(14, 46, 500), preferences, 14, 10);
    EXPECT_TRUE(engine.states().value(QStringLiteral("storage:uuid-1")).active) << "a stale list clears nothing";
    engine.evaluate(volumes(16, 0, 120), preferences, 16, 10);
    EXPECT_FALSE(engine.states().value(QStringLiteral("storage:uuid-1")).active) << "12 % clears";
}

TEST(StatisticsAlertEngineTest, PreferencesNormaliseAndNeedEveryKeyButTemperature) {
    StatisticsAlertPreferences odd;
    odd.durationSeconds = 45;
    odd.cpuPercent = 20;
    odd.storagePercent = 0;
    const auto normal = odd.normalized();
    // Values move to an accepted one: 45 s becomes 30, a CPU limit of 20 is raised to 50 and a
    // storage limit of 0 to 1.
    EXPECT_EQ(normal.durationSeconds, 30);
    EXPECT_EQ(normal.cpuPercent, 50);
    EXPECT_EQ(normal.storagePercent, 1);
    const QJsonObject json = normal.toJson();
    EXPECT_EQ(StatisticsAlertPreferences::fromJson(json), normal);
    EXPECT_FALSE(json.contains(QStringLiteral("temperature")));
    // Each round removes one key from a fresh copy, so exactly one is missing at a time. An unset
    // temperature rule is not written at all, which is why the loop doesn't meet it.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(StatisticsAlertPreferences::fromJson(missing)) << key.toStdString();
    }
}

} // namespace
} // namespace talvorn
