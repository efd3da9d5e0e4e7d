/*
 * Checks when HardwareSampler reads its sources again and when it hands back what it has, using
 * fixture machines and a clock that the test moves. A call to read takes an optional energy source
 * or drive list, the preferences, a force flag and a battery flag, and returns one snapshot of
 * sensors, GPU and drives. Sensors and drive health are each spaced by uptime, and force overrides
 * the spacing. Reads are counted from outside, by metadataBuilds for the sensors and by a counting
 * drive source for the drives. Energy readings join the sensor values in the last test.
 */
#include "platform/sensors/HardwareSampler.h"

#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/support/TestSupport.h"

namespace talvorn::platform {
namespace {

using talvorn::testing::hardwareFixture;
using Failure = DriveHealthReader::SourceFailure;

// Holds the clock, the drive counter and the sampler together. The callbacks inside the sampler
// point back at this object, so it must not be copied or moved: the copy's sampler would go on
// using the old clock and counter.
struct SamplerOnFixture {
    double uptime = 1000;
    int driveReads = 0;
    HardwareSampler sampler;

    explicit SamplerOnFixture(const QString& machine)
        : sampler(HardwareSampler::Readers{HwmonSensorReader(hardwareFixture(machine)),
                                           DrmGpuReader(hardwareFixture(machine)),
                                           DriveHealthReader(hardwareFixture(machine), sources())},
                  [this] { return uptime; }) {}

    DriveHealthReader::Sources sources() {
        DriveHealthReader::Sources s;
        // Counts the drives that are really asked. A drive turned away before this point leaves
        // driveReads as it was.
        s.ataVerdict = [this](const QString&) -> std::expected<bool, Failure> {
            ++driveReads;
            return false;
        };
        return s;
    }
};

HardwarePreferences preferences(bool sensors, bool smart) {
    HardwarePreferences p;
    p.sensors = sensors;
    p.smart = smart;
    return p;
}

// The first entry gets 8:2 and the later ones 8:101, 8:102 and so on, all with the device name
// sda. Only the first one matches the desktop fixture, so the others fill the list without
// reaching the drive source.
QList<DriveIdentity> disks(int count) {
    QList<DriveIdentity> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("8:%1").arg(i == 0 ? 2 : 100 + i), QStringLiteral("Disk"), QStringLiteral("sda")});
    return list;
}

TEST(HardwareSamplerTest, SensorsAreSpacedFiveSecondsOnPowerAndTenOnBattery) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    const auto on = preferences(true, false);
    // The capture time stands for the reading itself: if a later call returns the same time, it
    // returned the stored reading.
    const QDateTime first = f.sampler.read(std::nullopt, std::nullopt, on, false, false).sensors.capturedAt;
    f.uptime += 3;
    EXPECT_EQ(f.sampler.read(std::nullopt, std::nullopt, on, false, false).sensors.capturedAt, first);
    // The count stays at 1 because the call after 3 s did not reach the sensor reader at all.
    EXPECT_EQ(f.sampler.sensorReader().metadataBuilds(), 1);
    f.uptime += 3;
    f.sampler.read(std::nullopt, std::nullopt, on, false, true); // 6 s on battery: not due
    f.uptime += 4;
    f.sampler.read(std::nullopt, std::nullopt, on, false, true); // 10 s: due
    f.uptime -= 50;                                              // uptime went back: due
    f.sampler.read(std::nullopt, std::nullopt, on, false, true);
    f.sampler.read(std::nullopt, std::nullopt, on, true, true); // forced: due and found anew
    // One build for the first read, one for the uptime that went back and one for the forced read.
    // The reads in between came well within the 300 s for which the reader keeps what it found.
    EXPECT_EQ(f.sampler.sensorReader().metadataBuilds(), 3);
}

TEST(HardwareSamplerTest, SwitchedOffSensorsAreDisabledAndReadAtOnceWhenSwitchedOn) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    f.sampler.read(std::nullopt, std::nullopt, preferences(true, false), false, false);
    // A chosen sensor stays in the snapshot while sensors are off, so the choice is not lost. The
    // values and the fan count are gone, although the read before this one had just filled them.
    HardwarePreferences off = preferences(false, false);
    off.sensorID = QStringLiteral("TABC");
    const HardwareSnapshot snapshot = f.sampler.read(std::nullopt, std::nullopt, off, false, false);
    EXPECT_EQ(snapshot.sensors.state, HardwareReadState::disabled);
    EXPECT_TRUE(snapshot.sensors.values.isEmpty());
    EXPECT_FALSE(snapshot.sensors.fanCount);
    EXPECT_EQ(snapshot.selectedSensor, QStringLiteral("TABC"));
    EXPECT_EQ(snapshot.gpu.devices.size(), 1); // the graphics card is read on every call
    // Only 1 s has passed, less than the 5 s spacing. Switching sensors on again must not wait for
    // the rest of it or leave the state at disabled.
    f.uptime += 1;
    EXPECT_EQ(f.sampler.read(std::nullopt, std::nullopt, preferences(true, false), false, false).sensors.state,
              HardwareReadState::available);
}

TEST(HardwareSamplerTest, DriveHealthIsSpacedCappedAndForgottenWithItsDrive) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    const auto smart = preferences(false, true);
    // 66 drives are two more than the 64 that are read, so indexes 64 and 65 lie past the cap.
    // They still get an entry each, which keeps drives in step with the list passed in.
    HardwareSnapshot snapshot = f.sampler.read(std::nullopt, disks(66), smart, false, false);
    ASSERT_EQ(snapshot.drives.size(), 66);
    EXPECT_EQ(snapshot.drives[0].state, HardwareReadState::available);
    EXPECT_EQ(snapshot.drives[1].state, HardwareReadState::failed); // diskseq no longer matches
    EXPECT_EQ(snapshot.drives[64].state, HardwareReadState::failed); // never read: beyond 64
    // One read for 66 entries: only the first drive got as far as the source.
    EXPECT_EQ(f.driveReads, 1);
    f.uptime += 299;
    // After 299 s the stored result still serves.
    f.sampler.read(std::nullopt, disks(66), smart, false, false);
    EXPECT_EQ(f.driveReads, 1);
    // The force flag is set, so the drive is read again although its result is not yet due.
    f.sampler.read(std::nullopt, disks(66), smart, true, false);
    EXPECT_EQ(f.driveReads, 2);
    f.sampler.read(std::nullopt, QList<DriveIdentity>{}, smart, false, false); // the disk left
    f.sampler.read(std::nullopt, disks(1), smart, false, false);               // and is back
    // The clock has not moved since the forced read, so spacing alone would have prevented this
    // one. The empty list in between dropped the stored result, and the returning drive counted as
    // new.
    EXPECT_EQ(f.driveReads, 3);
    // With collection off the drives are still listed, each marked as disabled.
    snapshot = f.sampler.read(std::nullopt, disks(2), preferences(false, false), false, false);
    EXPECT_EQ(snapshot.drives[0].state, HardwareReadState::disabled);
    EXPECT_EQ(snapshot.drives[0].statusText(), QStringLiteral("Collection is off"));
    // Without a drive list there is nothing to report on, even with collection switched on.
    EXPECT_TRUE(f.sampler.read(std::nullopt, std::nullopt, smart, false, false).drives.isEmpty());
}

// One "CPU Energy" counter in millijoules that the test winds forward.
EnergyModelReader::Bindings cpuEnergyCounter(const qint64* millijoules) {
    // The sample is the bare total and the delta wraps the difference in a single channel, so the
    // callbacks for group, name and unit can return constants. The pointer is read at each sample
    // and must stay valid as long as the sampler.
    EnergyModelReader::Bindings s;
    s.samples = [millijoules](const QVariant&, const QVariantMap&) -> std::optional<QVariant> {
        return QVariant(*millijoules);
    };
    s.delta = [](const QVariant& earlier, const QVariant& later) -> std::optional<QVariantMap> {
        const QVariantMap channel{{QStringLiteral("value"), later.toLongLong() - earlier.toLongLong()}};
        return QVariantMap{{QStringLiteral("IOReportChannels"), QVariantList{channel}}};
    };
    s.group = [](const QVariantMap&) { return QStringLiteral("Energy Model"); };
    s.name = [](const QVariantMap&) { return QStringLiteral("CPU Energy"); };
    s.unit = [](const QVariantMap&) { return QStringLiteral("mJ"); };
    s.integer = [](const QVariantMap& c, qint32) { return c.value(QStringLiteral("value")).toLongLong(); };
    s.subscription = QVariant(1);
    s.channels = QVariantMap{};
    return s;
}

TEST(HardwareSamplerTest, EnergyReadingsOfAtLeastPointZeroFiveWattsFollowTheSensorsAndMakeThemAvailable) {
    double uptime = 1000;
    qint64 millijoules = 0;
    const auto machine = hardwareFixture(QStringLiteral("nohwmon"));
    HardwareSampler sampler({HwmonSensorReader(machine), DrmGpuReader(machine), DriveHealthReader(machine, {})},
                            [&] { return uptime; }, cpuEnergyCounter(&millijoules));
    const auto on = preferences(true, false);
    // This machine has no monitors, so any change of state in the later reads comes from the
    // energy readings alone.
    EXPECT_EQ(sampler.read(std::nullopt, std::nullopt, on, false, false).sensors.state,
              HardwareReadState::unsupported); // the baseline only

    // The battery flag is set in the next two reads, so each step is the full 10 s that makes them
    // due.
    uptime += 10;
    millijoules += 400; // 0.04 W over 10 s: dropped
    SensorSnapshot sensors = sampler.read(std::nullopt, std::nullopt, on, false, true).sensors;
    EXPECT_EQ(sensors.state, HardwareReadState::unsupported);
    EXPECT_TRUE(sensors.values.isEmpty());

    uptime += 10;
    millijoules += 500; // 0.05 W: kept
    sensors = sampler.read(std::nullopt, std::nullopt, on, false, true).sensors;
    EXPECT_EQ(sensors.state, HardwareReadState::available);
    ASSERT_EQ(sensors.values.size(), 1);
    EXPECT_EQ(sensors.values[0].id, QStringLiteral("EM.CPU"));
    EXPECT_DOUBLE_EQ(sensors.values[0].value, 0.05);
    // The energy reading carries the time of the snapshot it belongs to.
    EXPECT_EQ(sensors.values[0].capturedAt, sensors.capturedAt);

    // On the desktop the energy reading comes after the monitors' readings.
    const auto desktop = hardwareFixture(QStringLiteral("desktop"));
    HardwareSampler onDesktop({HwmonSensorReader(desktop), DrmGpuReader(desktop), DriveHealthReader(desktop, {})},
                              [&] { return uptime; }, cpuEnergyCounter(&millijoules));
    // This sampler has its own baseline, taken here at the 900 mJ already counted. Its first read
    // therefore holds monitor values only, which gives the number to compare with.
    const qsizetype monitors = onDesktop.read(std::nullopt, std::nullopt, on, false, false).sensors.values.size();
    uptime += 5;
    // 10'000 mJ over 5 s is 2 W, well above the 0.05 W limit, and 5 s is just enough for a read on
    // power.
    millijoules += 10'000;
    sensors = onDesktop.read(std::nullopt, std::nullopt, on, false, false).sensors;
    ASSERT_EQ(sensors.values.size(), monitors + 1);
    EXPECT_EQ(sensors.values.last().id, QStringLiteral("EM.CPU"));
}

} // namespace
} // namespace talvorn::platform
