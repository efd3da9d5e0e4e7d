/*
 * Runs DrmGpuReader on sysfs trees stored as fixtures and checks the GPU readings that come out.
 * The fixture's root goes in through the constructor, and read takes a map from card id to display
 * name, which is empty where no name is supplied. The id ties the parts together: identifier
 * derives it from a device path, the name map is keyed by it and the cards are sorted by it.
 */
#include "platform/sensors/DrmGpuReader.h"

#include "tests/platform/sensors/HardwareFixtures.h"
#include "tests/support/TestSupport.h"

namespace talvorn::platform {
namespace {

using talvorn::testing::hardwareFixture;

TEST(DrmGpuReaderTest, AmdCardGivesLoadMemoryTemperatureAndClockUnderItsPciId) {
    const GPUSnapshot snapshot = DrmGpuReader(hardwareFixture(QStringLiteral("desktop"))).read({});
    EXPECT_EQ(snapshot.state, HardwareReadState::available);
    ASSERT_EQ(snapshot.devices.size(), 1); // connectors and render nodes are no cards
    const GPUReading& card = snapshot.devices[0];
    // The id of slot 0000:03:00.0, with the bus number in bits 16 and up.
    EXPECT_EQ(card.id, 0x0000'0003'0000ULL);
    EXPECT_EQ(card.name, QStringLiteral("Radeon RX 6600"));
    EXPECT_EQ(card.utilization, 37);
    EXPECT_EQ(card.memoryUsed, 1073741824ULL);
    EXPECT_EQ(card.memoryAllocated, 8589934592ULL);
    EXPECT_EQ(card.temperature, 47);
    EXPECT_EQ(card.coreMHz, 1850);
    EXPECT_FALSE(card.poweredOff);
}

TEST(DrmGpuReaderTest, SuspendedCardIsPoweredOffWithNothingElseReadAndCardsSortById) {
    const DrmGpuReader reader(hardwareFixture(QStringLiteral("laptop")));
    // Only the discrete card has an entry in the name map. The integrated one has none and ends up
    // with the name i915.
    const GPUSnapshot snapshot = reader.read({{0x0000'0001'0000ULL, QStringLiteral("GeForce RTX 3050")}});
    ASSERT_EQ(snapshot.devices.size(), 2);
    const GPUReading& discrete = snapshot.devices[1]; // 01:00.0 after 00:02.0
    EXPECT_EQ(discrete.id, 0x0000'0001'0000ULL);
    EXPECT_EQ(discrete.name, QStringLiteral("GeForce RTX 3050"));
    EXPECT_TRUE(discrete.poweredOff);
    // Its busy percent is in the tree but must not be touched while it sleeps.
    EXPECT_FALSE(discrete.utilization);
    const GPUReading& integrated = snapshot.devices[0];
    EXPECT_EQ(integrated.id, 0x0000'0000'0200ULL);
    EXPECT_EQ(integrated.name, QStringLiteral("i915"));
    EXPECT_FALSE(integrated.coreMHz) << "an idle card's 0 MHz is out of range";
}

TEST(DrmGpuReaderTest, NoCardsIsUnsupported) {
    EXPECT_EQ(DrmGpuReader(hardwareFixture(QStringLiteral("fanless"))).read({}).state, HardwareReadState::unsupported);
    EXPECT_EQ(DrmGpuReader(hardwareFixture(QStringLiteral("nohwmon"))).read({}).state, HardwareReadState::unsupported);
}

TEST(DrmGpuReaderTest, IdentifierPacksThePciSlotAndHashesOtherDevices) {
    // The domain is shifted by 32 bits, the bus by 16 and the device by 8, with the function in
    // the low byte, so 0001:65:1f.7 becomes 0001, 0065, 1f07.
    EXPECT_EQ(DrmGpuReader::identifier(QStringLiteral("/sys/devices/pci0001:00/0001:65:1f.7")), 0x0001'0065'1f07ULL);
    // This path ends in no PCI slot, so the id comes from the path itself. It must be the same on
    // each call, and a different address must give a different id.
    const quint64 soc = DrmGpuReader::identifier(QStringLiteral("/sys/devices/platform/soc/fd4a0000.gpu"));
    EXPECT_EQ(soc, DrmGpuReader::identifier(QStringLiteral("/sys/devices/platform/soc/fd4a0000.gpu")));
    EXPECT_NE(soc, DrmGpuReader::identifier(QStringLiteral("/sys/devices/platform/soc/fd4b0000.gpu")));
}

} // namespace
} // namespace talvorn::platform
