/*
 * Checks which system readings are taken for a set of predicate kinds, and how processor usage is
 * worked out from tick counters. A fake holds the readings and counts the reads; the tests change
 * its values, ask the sampler for a snapshot and compare the optional fields. The sampler keeps
 * the previous processor reading as a reference between calls, so the order of calls within a test
 * decides whether a percentage comes back. The last test hands tick lists straight to CPULoad,
 * without the sampler.
 */
#include "TALVORN/power/awakerules/AwakeSystemSampler.h"

#include "TALVORN/vocabulary/CPULoad.h"
#include "platform/testing/FakeSystemReadings.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using K = AwakePredicateKind;
using Ticks = platform::SystemReadings::ProcessorTicks;

class AwakeSystemSamplerTest : public ::testing::Test {
protected:
    // Unwraps the result at once, so a test can treat sampling as a plain call. Without a second
    // argument the cancellation callback is empty.
    AwakeSystemSnapshot sample(std::set<K> kinds, AwakeSystemSampling::Cancelled cancelled = {}) {
        return sampler.sample(std::move(kinds), std::move(cancelled)).result();
    }
    // Two processors that each counted `busy` busy and `idle` idle ticks more than the last time.
    void advance(double seconds, quint32 busy, quint32 idle) {
        readings->change([&](platform::FakeSystemReadings::Values& values) {
            values.uptime += seconds;
            // The counters start out absent. The first call creates them as zeros, which is why
            // the tests begin with advance(0, 0, 0) before asking for processor usage.
            if (!values.processorTicks)
                values.processorTicks = QList<Ticks>{{}, {}};
            for (Ticks& ticks : *values.processorTicks) {
                ticks.user += busy;
                ticks.idle += idle;
            }
        });
    }

    // Must stay declared above the sampler, which is initialised from it. Both share the one
    // object, so a later change of the values shows in the next sample.
    std::shared_ptr<platform::FakeSystemReadings> readings = std::make_shared<platform::FakeSystemReadings>();
    AwakeSystemSampler sampler{readings};
};

TEST_F(AwakeSystemSamplerTest, OnlyTheKindsAskedForAreReadAndTheOthersStayAbsent) {
    readings->set({.uptime = 12.5,
                   .processorTicks = QList<Ticks>{{1, 1, 1, 1}},
                   .idleSeconds = 30,
                   .volumes = QList<platform::SystemReadings::Device>{{"/", "System Disk"}},
                   .activeInterfaces = QSet<QString>{"eth0"},
                   .localAddresses = QSet<QString>{"127.0.0.1"},
                   .usbDevices = QList<platform::SystemReadings::Device>{{"05ac:12a8", "USB Device"}},
                   .bluetoothDevices = QList<platform::SystemReadings::Device>{},
                   .audioOutput = platform::SystemReadings::Device{"alsa_output.pci", "Speakers"}});
    // None of these three kinds needs a reading held by the fake. The uptime is filled in all the
    // same and does not count as a read.
    const AwakeSystemSnapshot context = sample({K::externalPower, K::batteryAtLeast, K::frontmostApplication});
    EXPECT_EQ(context.uptime, std::optional(12.5));
    EXPECT_FALSE(context.cpuPercentage || context.idleSeconds || context.volumes || context.interfaces ||
                 context.addresses || context.usbDevices || context.bluetoothDevices || context.audioOutput);
    EXPECT_EQ(readings->reads(), 0);

    const AwakeSystemSnapshot all = sample({K::idleAtLeast, K::mountedVolume, K::networkInterface, K::ipAddress,
                                            K::usbDevice, K::bluetoothDevice, K::audioOutput});
    EXPECT_EQ(all.idleSeconds, std::optional(30.0));
    EXPECT_EQ(all.volumes, std::optional(QList<AwakeDeviceChoice>{{"/", "System Disk"}}));
    EXPECT_EQ(all.interfaces, std::optional(QSet<QString>{"eth0"}));
    EXPECT_EQ(all.addresses, std::optional(QSet<QString>{"127.0.0.1"}));
    EXPECT_EQ(all.usbDevices, std::optional(QList<AwakeDeviceChoice>{{"05ac:12a8", "USB Device"}}));
    EXPECT_EQ(all.bluetoothDevices, std::optional(QList<AwakeDeviceChoice>{})) << "none connected is not absent";
    EXPECT_EQ(all.audioOutput, std::optional(AwakeDeviceChoice{"alsa_output.pci", "Speakers"}));

    // A reading that cannot be taken, or one that is not a time, is absent.
    readings->set({.idleSeconds = -1});
    // The set() above names the idle time alone, so volumes and audio output are back to having no
    // value. The idle time has one, but -1 is not a duration.
    const AwakeSystemSnapshot missing = sample({K::idleAtLeast, K::mountedVolume, K::audioOutput});
    EXPECT_FALSE(missing.idleSeconds || missing.volumes || missing.audioOutput);
}

TEST_F(AwakeSystemSamplerTest, ProcessorUsageIsMeasuredSinceThePreviousCallWithinItsWindow) {
    advance(0, 0, 0);
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::nullopt) << "the first call only prepares";
    // Each of the two processors adds 25 busy ticks out of 100, so the total is 50 of 200, which
    // is 25%.
    advance(10, 25, 75);
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::optional(25.0));

    const struct {
        const char* name;
        double seconds;
        bool measured;
    } windows[] = {{"0.05 s: too soon, but the new reference", 0.05, false},
                   {"0.1 s", 0.1, true},
                   {"30 s", 30, true},
                   {"31 s", 31, false}};
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        // From uptime 0, so the window is exactly the one written here.
        readings->change([](auto& values) { values.uptime = 0; });
        // Sets the reference at uptime 0; its own result does not matter here.
        sample({K::cpuAbove});
        advance(window.seconds, 10, 10);
        EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage.has_value(), window.measured);
    }
    // The call that came too soon is the new reference.
    readings->change([](auto& values) { values.uptime = 0; });
    sample({K::cpuAbove});
    advance(0.05, 10, 10);
    sample({K::cpuAbove});
    // Against the reference at 0.05 s, 10 of 40 ticks are busy, which is 25%. Against the older
    // one at 0 s it would be 20 of 60, about 33%.
    advance(0.1, 10, 30);
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::optional(25.0));

    // A call without the processor forgets the reference.
    sample({K::idleAtLeast});
    // Ten seconds is well inside the window, so the missing percentage below can only come from
    // the forgotten reference. That same call prepares the reference for the next check.
    advance(10, 10, 10);
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::nullopt);
    // A processor taken offline between two readings gives no percentage.
    readings->change([](auto& values) {
        values.uptime += 10;
        values.processorTicks->removeLast();
    });
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::nullopt);
}

TEST_F(AwakeSystemSamplerTest, ACancelledCallReadsNothingAndChangesNothing) {
    advance(0, 0, 0);
    sample({K::cpuAbove});
    const AwakeSystemSnapshot cancelled = sample({K::cpuAbove, K::usbDevice}, [] { return true; });
    EXPECT_FALSE(cancelled.uptime || cancelled.cpuPercentage || cancelled.usbDevices);
    // 50 of 100 ticks are busy since the call before the cancelled one. Had the cancelled call
    // dropped the reference, this sample would merely prepare again.
    advance(10, 50, 50);
    EXPECT_EQ(sample({K::cpuAbove}).cpuPercentage, std::optional(50.0)) << "the reference survived";
}

TEST(CPULoadTest, SharesOfBusyTicksAcrossCountersThatWrapped) {
    // The first user counter passes the 32-bit limit: 0x00000010 - 0xFFFFFFF0 in unsigned
    // arithmetic is 0x20, or 32 ticks.
    const QList<CPUTicks> before{{0xFFFFFFF0u, 0, 100, 0}, {0, 0, 0, 0}};
    const QList<CPUTicks> after{{0x00000010u, 10, 118, 2}, {5, 5, 10, 0}};
    const auto load = CPULoad::between(before, after);
    ASSERT_TRUE(load);
    // Processor 0: user 32, system 10, nice 2, idle 18; processor 1: user 5, system 5, idle 10.
    EXPECT_DOUBLE_EQ(load->user, (32.0 + 2 + 5) / 82);
    // The divisor is the sum over both processors, 62 + 20 = 82. Nice ticks count towards user,
    // not system.
    EXPECT_DOUBLE_EQ(load->system, 15.0 / 82);
    EXPECT_EQ(load->cores, (QList<double>{44.0 / 62, 10.0 / 20}));
    EXPECT_FALSE(CPULoad::between(before, before)) << "no tick counted";
    EXPECT_FALSE(CPULoad::between(std::nullopt, after));
    EXPECT_FALSE(CPULoad::between(QList<CPUTicks>{}, QList<CPUTicks>{}));
}

} // namespace
} // namespace talvorn
