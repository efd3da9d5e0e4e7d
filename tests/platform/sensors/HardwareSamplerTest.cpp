#include "platform/sensors/HardwareSampler.h"

#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/support/TestSupport.h"

namespace talvorn::platform {
namespace {

using talvorn::testing::hardwareFixture;
using Failure = DriveHealthReader::SourceFailure;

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

QList<DriveIdentity> disks(int count) {
    QList<DriveIdentity> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("8:%1").arg(i == 0 ? 2 : 100 + i), QStringLiteral("Disk"), QStringLiteral("sda")});
    return list;
}

TEST(HardwareSamplerTest, SensorsAreSpacedFiveSecondsOnPowerAndTenOnBattery) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    const auto on = preferences(true, false);
    const QDateTime first = f.sampler.read(std::nullopt, std::nullopt, on, false, false).sensors.capturedAt;
    f.uptime += 3;
    EXPECT_EQ(f.sampler.read(std::nullopt, std::nullopt, on, false, false).sensors.capturedAt, first);
    EXPECT_EQ(f.sampler.sensorReader().metadataBuilds(), 1);
    f.uptime += 3;
    f.sampler.read(std::nullopt, std::nullopt, on, false, true); // 6 s on battery: not due
    f.uptime += 4;
    f.sampler.read(std::nullopt, std::nullopt, on, false, true); // 10 s: due
    f.uptime -= 50;                                              // uptime went back: due
    f.sampler.read(std::nullopt, std::nullopt, on, false, true);
    f.sampler.read(std::nullopt, std::nullopt, on, true, true); // forced: due and found anew
    EXPECT_EQ(f.sampler.sensorReader().metadataBuilds(), 3);
}

TEST(HardwareSamplerTest, SwitchedOffSensorsAreDisabledAndReadAtOnceWhenSwitchedOn) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    f.sampler.read(std::nullopt, std::nullopt, preferences(true, false), false, false);
    HardwarePreferences off = preferences(false, false);
    off.sensorID = QStringLiteral("TABC");
    const HardwareSnapshot snapshot = f.sampler.read(std::nullopt, std::nullopt, off, false, false);
    EXPECT_EQ(snapshot.sensors.state, HardwareReadState::disabled);
    EXPECT_TRUE(snapshot.sensors.values.isEmpty());
    EXPECT_FALSE(snapshot.sensors.fanCount);
    EXPECT_EQ(snapshot.selectedSensor, QStringLiteral("TABC"));
    EXPECT_EQ(snapshot.gpu.devices.size(), 1); // the graphics card is read on every call
    f.uptime += 1;
    EXPECT_EQ(f.sampler.read(std::nullopt, std::nullopt, preferences(true, false), false, false).sensors.state,
              HardwareReadState::available);
}

TEST(HardwareSamplerTest, DriveHealthIsSpacedCappedAndForgottenWithItsDrive) {
    SamplerOnFixture f(QStringLiteral("desktop"));
    const auto smart = preferences(false, true);
    HardwareSnapshot snapshot = f.sampler.read(std::nullopt, disks(66), smart, false, false);
    ASSERT_EQ(snapshot.drives.size(), 66);
    EXPECT_EQ(snapshot.drives[0].state, HardwareReadState::available);
    EXPECT_EQ(snapshot.drives[1].state, HardwareReadState::failed); // diskseq no longer matches
    EXPECT_EQ(snapshot.drives[64].state, HardwareReadState::failed); // never read: beyond 64
    EXPECT_EQ(f.driveReads, 1);
    f.uptime += 299;
    f.sampler.read(std::nullopt, disks(66), smart, false, false);
    EXPECT_EQ(f.driveReads, 1);
    f.sampler.read(std::nullopt, disks(66), smart, true, false);
    EXPECT_EQ(f.driveReads, 2);
    f.sampler.read(std::nullopt, QList<DriveIdentity>{}, smart, false, false); // the disk left
    f.sampler.read(std::nullopt, disks(1), smart, false, false);               // and is back
    EXPECT_EQ(f.driveReads, 3);
    snapshot = f.sampler.read(std::nullopt, disks(2), preferences(false, false), false, false);
    EXPECT_EQ(snapshot.drives[0].state, HardwareReadState::disabled);
    EXPECT_EQ(snapshot.drives[0].statusText(), QStringLiteral("Collection is off"));
    EXPECT_TRUE(f.sampler.read(std::nullopt, std::nullopt, smart, false, false).drives.isEmpty());
}

} // namespace
} // namespace talvorn::platform
