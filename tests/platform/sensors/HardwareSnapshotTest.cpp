/*
 * Checks the plain data side of the hardware readings: what preferences accept and store, which
 * sensor and GPU a snapshot picks, and how numbers are bounded and shown. Nothing here reads a
 * device. The snapshots are filled by hand and their choices queried after each change, so the
 * steps within a test build on one another.
 */
#include "platform/sensors/HardwarePreferences.h"
#include "platform/sensors/HardwareSnapshot.h"

#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace talvorn::platform {
namespace {

TEST(HardwareSnapshotTest, PreferencesKeepOnlyFourPrintableByteSensorIds) {
    // The limit counts bytes: the é takes two in UTF-8, so TC0é has four characters but five
    // bytes. The tab fits the length but is not printable. A rejected id becomes empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("TC0D"), QStringLiteral("TC0D")}, {QStringLiteral("TC0"), QString()},
        {QStringLiteral("TC0DX"), QString()},            {QStringLiteral("TC0é"), QString()},
        {QStringLiteral("TC\t0"), QString()},            {QString(), QString()}};
    for (const auto& [stored, kept] : cases) {
        HardwarePreferences preferences;
        preferences.sensorID = stored;
        // Set to show that normalizing touches the sensor id and leaves the other choices alone.
        preferences.smart = true;
        const HardwarePreferences normalized = preferences.normalized();
        EXPECT_EQ(normalized.sensorID, kept) << stored.toStdString();
        EXPECT_TRUE(normalized.smart);
    }
}

TEST(HardwareSnapshotTest, PreferencesNeedAllSevenKeys) {
    HardwarePreferences preferences;
    preferences.compactMenu = true;
    preferences.sensorID = QStringLiteral("TABC");
    const QJsonObject json = preferences.toJson();
    EXPECT_EQ(HardwarePreferences::fromJson(json), preferences);
    // Takes away one key at a time. A single missing key voids the whole object instead of falling
    // back to a default.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(HardwarePreferences::fromJson(missing)) << key.toStdString();
    }
    QJsonObject mistyped = json;
    // The number 1 is not taken for true: a value of the wrong JSON type counts as no value.
    mistyped[QStringLiteral("smart")] = 1;
    EXPECT_FALSE(HardwarePreferences::fromJson(mistyped));
    HardwarePreferences other = preferences;
    other.compactMenu = false;
    EXPECT_NE(other, preferences);
}

TEST(HardwareSnapshotTest, PrimarySensorAndSelectedGpuNeverFallBackFromAChoice) {
    HardwareSnapshot snapshot;
    const auto reading = [](const char* id, const char* name, SensorUnit unit) {
        return SensorReading{QString::fromLatin1(id), QString::fromLatin1(name), unit, 1, {}};
    };
    snapshot.sensors.values = {reading("P001", "CPU power", SensorUnit::watts), reading("T001", "Mainboard", SensorUnit::celsius),
                               reading("T002", "CPU package", SensorUnit::celsius)};
    // The CPU temperature wins over the mainboard although it comes later. P001 comes first of all
    // but is in watts, and only temperatures qualify.
    EXPECT_EQ(snapshot.primarySensor()->id, QStringLiteral("T002"));
    snapshot.sensors.values.removeLast();
    EXPECT_EQ(snapshot.primarySensor()->id, QStringLiteral("T001"));
    // A choice that matches no sensor yields nothing, although T001 is still there to fall back
    // on.
    snapshot.selectedSensor = QStringLiteral("T999");
    EXPECT_FALSE(snapshot.primarySensor());
    snapshot.selectedSensor.clear();
    // Leaves only the power reading, so there is no temperature left to pick.
    snapshot.sensors.values.removeLast();
    EXPECT_FALSE(snapshot.primarySensor());

    EXPECT_FALSE(snapshot.selectedGPUReading());
    GPUReading first;
    first.id = 7;
    first.name = QStringLiteral("A");
    GPUReading second;
    second.id = 9;
    second.name = QStringLiteral("B");
    snapshot.gpu.devices = {first, second};
    // Without a choice the first device is taken. Once one is set it must match an id exactly, so
    // 8 gives nothing beside 7 and 9.
    EXPECT_EQ(snapshot.selectedGPUReading()->id, 7u);
    snapshot.selectedGPU = 9;
    EXPECT_EQ(snapshot.selectedGPUReading()->id, 9u);
    snapshot.selectedGPU = 8;
    EXPECT_FALSE(snapshot.selectedGPUReading());
}

TEST(HardwareSnapshotTest, TemperatureTextAndBounds) {
    // The default locale belongs to the whole process and decides the decimal sign in the expected
    // texts. It is set to C at the end so that later tests do not inherit English.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(formatTemperature(36.6, false), QStringLiteral("36.6 °C"));
    // 100 × 9 / 5 + 32 = 212, shown with one decimal even when that is 0.
    EXPECT_EQ(formatTemperature(100, true), QStringLiteral("212.0 °F"));
    EXPECT_EQ(formatTemperature(std::nullopt, true), QStringLiteral("Unavailable"));
    // The upper bound itself is allowed. Anything above it, an infinity or a missing number gives
    // no value.
    EXPECT_EQ(boundedHardwareNumber(150, -20, 150), 150);
    EXPECT_FALSE(boundedHardwareNumber(150.001, -20, 150));
    EXPECT_FALSE(boundedHardwareNumber(INFINITY, -20, 150));
    EXPECT_FALSE(boundedHardwareNumber(std::nullopt, -20, 150));
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace talvorn::platform
