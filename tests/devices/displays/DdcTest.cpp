/*
 * Checks monitor control over DDC/CI from the bytes up: packets and replies first, then one
 * monitor's exchanges, then the controller that scans monitors and writes values, and last the
 * Linux search for connectors and their buses. The first three parts need no hardware: a fake bus
 * records writes and answers through a callback, and waits are handed in as functions, so nothing
 * sleeps. The Linux part reads a made-up sysfs tree in a temporary folder.
 */
#include "TALVORN/devices/displays/Ddc.h"

#include "DisplayFixtures.h"
#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/devices/displays/ExternalMonitor.h"
#include "platform/displays/DdcBusLinux.h"
#include "platform/testing/FakeDdcBus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// Takes ints because a char in braces would refuse values above 0x7F, such as 0x82, as narrowing
// where char is signed.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

// A well-formed reply unless result is nonzero, which marks the code as unsupported.
QByteArray reply(int code, int value, int maximum, int result = 0) {
    return testing::ddcReply(code, value, maximum, result);
}

TEST(DdcTest, PacketsCarryTheirChecksumsAndValuesAreClamped) {
    // The last byte is the XOR of the others, started from 0x6E ^ 0x51 = 0x3F: 0x3F ^ 0x82 ^ 0x01
    // ^ 0x10 = 0xAC. The host address 0x51 is counted here although it is not in the packet;
    // ExternalMonitor puts it in front when writing.
    EXPECT_EQ(Ddc::requestPacket(Ddc::Control::brightness), bytes({0x82, 0x01, 0x10, 0xAC}));
    EXPECT_EQ(Ddc::setPacket(Ddc::Control::brightness, 50), bytes({0x84, 0x03, 0x10, 0x00, 0x32, 0x9A}));
    // Bytes 3 and 4 are the value, high byte first. Cut to 16 bits without the clamp, 70000 would
    // become 4464, a quiet setting instead of the maximum.
    EXPECT_EQ(Ddc::setPacket(Ddc::Control::volume, 70000).mid(3, 2), bytes({0xFF, 0xFF}));
    EXPECT_EQ(Ddc::setPacket(Ddc::Control::volume, -5).mid(3, 2), bytes({0x00, 0x00}));
    EXPECT_EQ(Ddc::control(0x8D), Ddc::Control::mute);
    EXPECT_FALSE(Ddc::control(0x11));
}

TEST(DdcTest, OnlyAWellFormedReplyForTheAskedCodeReads) {
    EXPECT_EQ(Ddc::parseReply(reply(0x10, 50, 100), Ddc::Control::brightness), (Ddc::Reading{50, 100}));
    EXPECT_FALSE(Ddc::parseReply(reply(0x10, 50, 100, 0x01), Ddc::Control::brightness)) << "unsupported";
    EXPECT_FALSE(Ddc::parseReply(reply(0x12, 50, 100), Ddc::Control::brightness)) << "another code";
    QByteArray corrupt = reply(0x10, 50, 100);
    // Byte 9 is the low byte of the current value: 50 becomes 51 while the checksum stays as it
    // was.
    corrupt[9] = char(51);
    EXPECT_FALSE(Ddc::parseReply(corrupt, Ddc::Control::brightness)) << "a bad checksum is no reply";
    // A whole reply is 11 bytes, so this one lacks its checksum.
    EXPECT_FALSE(Ddc::parseReply(reply(0x10, 50, 100).left(10), Ddc::Control::brightness));
    // The reply's fields sit at fixed places and its widest numbers are 16 bits: read whole at their top.
    EXPECT_EQ(Ddc::parseReply(reply(0x10, 65534, 65535), Ddc::Control::brightness), (Ddc::Reading{65534, 65535}));
}

TEST(ExternalMonitorTest, ExchangesWriteTheHostAddressWaitAndSendASetTwice) {
    platform::FakeDdcBus bus;
    // The first endpoint takes its name from its EDID. The second has none and is named by its
    // place in the list, hence External display 2.
    bus.setEndpoints(
        {{QStringLiteral("card0-DP-1"), 7, testing::edidBlock("DEL", 1, 1, QStringLiteral("DELL U2720Q"))},
         {QStringLiteral("card0-HDMI-A-1"), 8, {}}});
    bus.setAnswer([](const platform::DdcEndpoint&, const QByteArray& request) {
        // The written request starts with 0x51, the length and the command, so the control's code
        // is byte 3. The cast keeps codes above 0x7F from turning negative.
        return reply(quint8(request.at(3)), 30, 100);
    });
    QList<std::chrono::milliseconds> waits;
    // The wait is only noted, which lets the test check its length without sleeping.
    const auto monitors =
        ExternalMonitor::discover(bus, [&waits](std::chrono::milliseconds wait) { waits.append(wait); });
    ASSERT_EQ(monitors.size(), 2);
    EXPECT_EQ(monitors[0]->name(), QStringLiteral("DELL U2720Q"));
    EXPECT_EQ(monitors[1]->name(), QStringLiteral("External display 2"));

    EXPECT_EQ(monitors[0]->read(Ddc::Control::contrast), (Ddc::Reading{30, 100}));
    EXPECT_EQ(bus.writes().last().second, bytes({0x51, 0x82, 0x01, 0x12, 0xAE}));
    // One wait in all: the read pauses 40 ms between its request and the reply, and discovery has
    // not waited.
    EXPECT_EQ(waits, QList<std::chrono::milliseconds>{40ms});

    bus.failWrites(1);
    // A set is sent twice and counts as done when one send gets through. The log holds the refused
    // send too, so its last two entries are equal; with both refused, further down, the write
    // fails.
    EXPECT_TRUE(monitors[0]->write(Ddc::Control::brightness, 50)) << "the second send got through";
    const auto writes = bus.writes();
    EXPECT_EQ(writes[writes.size() - 1].second, bytes({0x51, 0x84, 0x03, 0x10, 0x00, 0x32, 0x9A}));
    EXPECT_EQ(writes[writes.size() - 2].second, writes[writes.size() - 1].second);
    bus.failWrites(2);
    EXPECT_FALSE(monitors[0]->write(Ddc::Control::brightness, 50));
}

TEST(ExternalDisplayControllerTest, ReadsTheMonitorsAndWritesAValue) {
    platform::FakeDdcBus bus;
    bus.setEndpoints({{QStringLiteral("card0-DP-1"), 7, {}}, {QStringLiteral("card0-DP-2"), 9, {}}});
    bus.setAnswer([](const platform::DdcEndpoint& endpoint, const QByteArray& request) {
        // Eleven bytes is the right length but not a valid reply, so this monitor is still listed,
        // as not reachable.
        if (endpoint.bus == 9)
            return QByteArray(11, '\0'); // DDC/CI switched off in its menu
        // Code 0x62 is the volume. Its nonzero result leaves the volume out of maxima, while the
        // other controls read 40 of 100.
        return request.at(3) == char(0x62) ? reply(0x62, 0, 0, 1) : reply(quint8(request.at(3)), 40, 100);
    });
    ExternalDisplayController controller(bus, [](std::chrono::milliseconds) {});
    controller.lookAgain();
    // The scan ends later, on its own: lookAgain returns while it is still marked as running.
    EXPECT_TRUE(controller.isScanning());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !controller.isScanning(); }))
        << "the scan did not end";
    ASSERT_EQ(controller.monitors().size(), 2);
    const auto first = controller.states().value(QStringLiteral("card0-DP-1"));
    EXPECT_TRUE(first.reachable);
    EXPECT_EQ(first.values.value(Ddc::Control::brightness), 40);
    EXPECT_FALSE(first.maxima.contains(Ddc::Control::volume)) << "the monitor has no speakers";
    EXPECT_FALSE(controller.states().value(QStringLiteral("card0-DP-2")).reachable);

    // The write may end before setValue returns; the page still heard that the monitor was busy.
    bool seenBusy = false;
    QObject::connect(&controller, &ExternalDisplayController::changed, [&] {
        seenBusy = seenBusy || controller.isBusy(QStringLiteral("card0-DP-1"));
    });
    controller.setValue(QStringLiteral("card0-DP-1"), Ddc::Control::brightness, 75);
    EXPECT_TRUE(seenBusy);
    ASSERT_TRUE(
        talvorn::testing::waitUntil([&] { return !controller.isBusy(QStringLiteral("card0-DP-1")); }));
    // The fake answers 40 whatever was written, so 75 comes from the accepted write and not from a
    // new read.
    EXPECT_EQ(controller.states().value(QStringLiteral("card0-DP-1")).values.value(Ddc::Control::brightness),
              75);
}

TEST(DdcBusLinuxTest, FindsOnlyConnectedExternalConnectorsWithTheirOwnBuses) {
    const QString root = talvorn::testing::temporaryFolder();
    const QDir drm(root + QStringLiteral("/sys/class/drm"));
    // Makes one connector folder with a status file. Its bus is given either as an i2c child
    // folder or as a ddc link into the i2c devices; with neither, the connector has no bus.
    const auto connector = [&](const QString& name, const char* status, const QString& busChild,
                               const QString& ddcTarget) {
        drm.mkpath(name);
        QFile statusFile(drm.filePath(name + QStringLiteral("/status")));
        statusFile.open(QIODevice::WriteOnly);
        statusFile.write(status);
        statusFile.close();
        if (!busChild.isEmpty())
            drm.mkpath(name + QLatin1Char('/') + busChild);
        if (!ddcTarget.isEmpty()) {
            // The target is made before the link, so that the link leads to a real folder.
            QDir(root).mkpath(QStringLiteral("sys/bus/i2c/devices/") + ddcTarget);
            QFile::link(root + QStringLiteral("/sys/bus/i2c/devices/") + ddcTarget,
                        drm.filePath(name + QStringLiteral("/ddc")));
        }
    };
    connector(QStringLiteral("card0-DP-1"), "connected\n", QStringLiteral("i2c-7"), {});
    connector(QStringLiteral("card0-HDMI-A-1"), "connected\n", {}, QStringLiteral("i2c-3"));
    // Connected and with a bus, so it is the eDP name that has to rule out this built-in panel.
    connector(QStringLiteral("card0-eDP-1"), "connected\n", QStringLiteral("i2c-1"), {});
    connector(QStringLiteral("card0-DP-2"), "disconnected\n", QStringLiteral("i2c-8"), {});
    connector(QStringLiteral("card0-VGA-1"), "connected\n", {}, {});
    // DP-1 alone gets an EDID; the HDMI connector is found without one.
    QFile edid(drm.filePath(QStringLiteral("card0-DP-1/edid")));
    edid.open(QIODevice::WriteOnly);
    edid.write(testing::edidBlock("DEL", 1, 2, QStringLiteral("DELL P2419H")));
    edid.close();

    platform::DdcBusLinux bus(root, root);
    const QList<platform::DdcEndpoint> found = bus.discover();
    ASSERT_EQ(found.size(), 2) << "no built-in panel, no unplugged connector, no connector without a bus";
    EXPECT_EQ(found[0].id, QStringLiteral("card0-DP-1"));
    EXPECT_EQ(found[0].bus, 7);
    EXPECT_EQ(found[1].id, QStringLiteral("card0-HDMI-A-1"));
    EXPECT_EQ(found[1].bus, 3);
    // The folder has no device node for bus 7, so a bus can be found and still fail to open. The
    // error names the likely cause for the user.
    const auto missing = bus.read(found[0], 11);
    ASSERT_FALSE(missing);
    EXPECT_EQ(
        missing.error(),
        QStringLiteral("The monitor's control bus is missing: the i2c-dev kernel module is not loaded."));
}

} // namespace
} // namespace talvorn
