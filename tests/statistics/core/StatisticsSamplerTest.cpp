#include "TALVORN/statistics/core/StatisticsSampler.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvorn {
namespace {

QString machine(const char* name) {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fixtures/hardware/") + QLatin1String(name);
}

TEST(StatisticsSamplerTest, ProcessorTicksAreReadPerCoreWithIoWaitAsIdle) {
    const QString root = talvorn::testing::temporaryFolder();
    QDir().mkpath(root + QStringLiteral("/proc"));
    QFile stat(root + QStringLiteral("/proc/stat"));
    ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
    stat.write("cpu  30 2 20 400 8 0 0 0 0 0\ncpu0 10 1 5 200 4 0 0 0 0 0\ncpu1 20 1 15 200 4 0 0 0 0 0\nintr 1 2\n");
    stat.close();
    const auto ticks = StatisticsSampler::readTicks(root);
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, (QList<CPUTicks>{{10, 5, 204, 1}, {20, 15, 204, 1}}));
    EXPECT_FALSE(StatisticsSampler::readTicks(talvorn::testing::temporaryFolder()));
}

TEST(StatisticsSamplerTest, HardwareIsReadOnlyWhenTheScopeAsksForIt) {
    double uptime = 100;
    StatisticsSampler sampler(machine("desktop"),
                              platform::HardwareSampler({platform::HwmonSensorReader(machine("desktop")),
                                                         platform::DrmGpuReader(machine("desktop")),
                                                         platform::DriveHealthReader(machine("desktop"), {})},
                                                        [&uptime] { return uptime; }));
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto plain = sampler.sample(false, {false, false}, {}, cancelled);
    plain.waitForFinished();
    ASSERT_TRUE(plain.result());
    EXPECT_FALSE(plain.result()->hardware);
    auto full = sampler.sample(true, {true, true}, {}, cancelled);
    full.waitForFinished();
    ASSERT_TRUE(full.result() && full.result()->hardware);
    EXPECT_EQ(full.result()->hardware->sensors.state, platform::HardwareReadState::available);
    EXPECT_EQ(full.result()->hardware->gpu.devices.size(), 1);
    cancelled->store(true);
    auto dropped = sampler.sample(true, {true, true}, {}, cancelled);
    dropped.waitForFinished();
    EXPECT_FALSE(dropped.result());
}

} // namespace
} // namespace talvorn
