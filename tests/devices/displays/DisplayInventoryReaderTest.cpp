/*
 * Checks how connected displays become inventory records, and how a controller runs those reads
 * and reports on them. The first tests call the reader directly and get the result or the error
 * back at once. The fixture's tests start a read through the controller, wait for it to end and
 * then look at the snapshot, the message and the runtime state. Both work on a fake display server
 * whose topology, after-read hook and read error are set before the read that should meet them.
 */
#include "TALVORN/devices/displays/DisplayInventoryReader.h"

#include "DisplayFixtures.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "platform/displays/Edid.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDisplayServer.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::output;
using testing::timing;

// Accepts every target and draws nothing: the inventory controller needs a dimming controller, and
// that one needs a renderer, but these tests look at neither.
class NoRenderer final : public SoftwareDimmingRendering {
public:
    std::expected<void, SoftwareDimmingError> apply(int, const SoftwareDimmingTarget&) override { return {}; }
    void hide(quint32) override {}
    void hideAll() override {}
};

// Outputs refer to modes by id. Mode 4 has no width and is listed by output 70, so that display
// must drop it and carry a note; mode 5 is listed by neither output. The primary output is the
// second in the list and has the larger id, so neither order alone would put it first.
platform::DisplayTopology twoDisplays() {
    platform::DisplayTopology topology;
    topology.configTimestamp = 10;
    topology.primaryOutput = 80;
    topology.modes = {timing(1, 1920, 1080, 60.0), timing(2, 1280, 720, 60.0), timing(3, 2560, 1440, 59.95),
                      platform::DisplayModeTiming{4, 0, 1080}, platform::DisplayModeTiming{5, 1024, 768}};
    topology.outputs = {output(70, QStringLiteral("eDP-1"), {1, 2, 4}, 1, QRect(0, 0, 1920, 1080), 100),
                        output(80, QStringLiteral("DP-2"), {3, 1}, 3, QRect(1920, 0, 2560, 1440), 101)};
    topology.outputs[1].edid = testing::edidBlock("DEL", 7, 99, QStringLiteral("DELL U2720Q"));
    return topology;
}

TEST(DisplayInventoryReaderTest, ReadsEveryDisplayWithItsModesIdentityAndNotes) {
    platform::FakeDisplayServer server;
    server.setTopology(twoDisplays());
    DisplayInventoryReader reader(server);
    DisplayInventoryReader::Desktop desktop;
    // Context is keyed by display id. Output 70 gets none, which is why its record below has the
    // general built-in name and no desktop frame.
    desktop.insert(80, DisplayDesktopContext{QStringLiteral("DELL U2720Q"), QRectF(1920, 0, 2560, 1440),
                                             QRectF(1920, 0, 2560, 1400), 1, false});

    const DisplayInventoryReader::Result result = reader.readNow(desktop, {});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->displays.size(), 2);
    const DisplayInventoryRecord& main = result->displays[0];
    EXPECT_EQ(main.displayID, 80u) << "the primary output comes first although its id is larger";
    EXPECT_TRUE(main.main);
    EXPECT_FALSE(main.builtIn);
    EXPECT_EQ(main.name, QStringLiteral("DELL U2720Q"));
    EXPECT_EQ(main.identity,
              platform::Edid::identityText(twoDisplays().outputs[1].edid, QStringLiteral("DP-2")));
    EXPECT_TRUE(main.stableIdentityReported);
    ASSERT_TRUE(main.currentMode);
    // timing() makes the clock 2720 × 1470 × 59.95 = 239,704,080, and dividing by the same totals
    // gives the rate back.
    EXPECT_NEAR(*main.currentMode->refreshRate, 59.95, 0.001);
    EXPECT_EQ(main.maximumFramesPerSecond, 60);
    EXPECT_EQ(main.modes.first().width, 2560) << "the widest mode first";
    EXPECT_TRUE(main.issues.isEmpty());

    const DisplayInventoryRecord& panel = result->displays[1];
    EXPECT_TRUE(panel.builtIn);
    EXPECT_EQ(panel.name, QStringLiteral("Built-in Display")) << "no desktop context";
    EXPECT_FALSE(panel.desktopFrame);
    EXPECT_EQ(panel.modes.size(), 2);
    EXPECT_EQ(panel.issues, QStringList{QStringLiteral("A mode with invalid dimensions was omitted.")});
    EXPECT_TRUE(panel.modes.first().ioFlags & DisplayModeRecord::preferredFlag);
}

TEST(DisplayInventoryReaderTest, LimitsDisplaysAndModesAndKeepsTheCurrentMode) {
    platform::DisplayTopology topology;
    // Widths run from 641 to 1740, so the last mode, 1100, is the widest and lies beyond the first
    // 1,024.
    for (quint32 id = 1; id <= 1100; ++id)
        topology.modes.append(timing(id, 640 + int(id), 480, 60.0));
    for (quint32 id = 1; id <= 65; ++id)
        topology.outputs.append(output(1000 + id, QStringLiteral("DP-%1").arg(id), {}, 0, {}, 0));
    QList<quint32> many;
    for (quint32 id = 1; id <= 1100; ++id)
        many.append(id);
    topology.outputs[0].modes = many;
    topology.outputs[0].currentMode = 1100;
    topology.outputs[0].crtc = 5;
    platform::FakeDisplayServer server;
    server.setTopology(topology);

    const DisplayInventoryReader::Result result = DisplayInventoryReader(server).readNow({}, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->displays.size(), 64);
    EXPECT_EQ(result->issues,
              QStringList{QStringLiteral("The online display list reached its limit during the read.")});
    const DisplayInventoryRecord& first = *result->display(1001);
    EXPECT_EQ(first.modes.size(), 1025) << "1,024 modes read and the current one added";
    // Put in past the limit, mode 1100 still takes its place by width: 1740 is above the 1664 of
    // mode 1024.
    EXPECT_EQ(first.modes.first().modeID, 1100);
    EXPECT_TRUE(first.issues.contains(QStringLiteral("Only the first 1,024 modes are included.")));
    EXPECT_EQ(result->display(1002)->issues,
              (QStringList{QStringLiteral("No available display modes were reported."),
                           QStringLiteral("The current display mode was not reported.")}));
}

TEST(DisplayInventoryReaderTest, FailsWhenDisplaysComeOrGoDuringTheReadOrTheServerFails) {
    platform::FakeDisplayServer server;
    server.setTopology(twoDisplays());
    bool once = false;
    // The hook runs after a read of the fake server. After the first it takes DP-2 away, so the
    // reader's next look at the server finds one display fewer; exchange returns the old value, so
    // later calls change nothing.
    server.setAfterRead([&server, &once] {
        if (std::exchange(once, true))
            return;
        platform::DisplayTopology fewer = twoDisplays();
        fewer.outputs.removeLast();
        server.setTopology(fewer);
    });
    DisplayInventoryReader reader(server);
    DisplayInventoryReader::Result result = reader.readNow({}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error().message(),
        QStringLiteral("The display configuration changed while it was being read. Try Refresh again."));

    server.setAfterRead({});
    server.setReadError(platform::DisplayServerError{2, QStringLiteral("down")});
    result = reader.readNow({}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              QStringLiteral(
                  "The X server could not provide the connected display list (error 2). Try Refresh again."));

    server.setReadError({});
    // The token is set before the read begins, and the server works again, so only the
    // cancellation can end it.
    auto cancel = std::make_shared<std::atomic_bool>(true);
    EXPECT_EQ(reader.readNow({}, cancel).error().kind, DisplayInventoryError::Kind::cancelled);
}

class DisplayInventoryControllerTest : public ::testing::Test {
protected:
    DisplayInventoryControllerTest() { server.setTopology(twoDisplays()); }

    // Only tells that the read has ended; whether it worked is for the test to check.
    bool waitForRead() {
        return talvorn::testing::waitUntil([this] { return !controller.isReading(); }, 5000);
    }

    // Members are built from the top down and destroyed from the bottom up: the controller must
    // come last, as it is given the reader and the dimming controller, and those are given the
    // server, renderer and clock.
    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    NoRenderer renderer;
    SoftwareDimmingController dimming{{renderer, [] { return QList<SoftwareDimmingTarget>{}; }, clock}};
    DisplayInventoryReader reader{server};
    DisplayInventoryController controller{
        {reader, [] { return DisplayInventoryReader::Desktop{}; }, dimming, false}};
};

TEST_F(DisplayInventoryControllerTest, ReadsOnlyWhileOnAndMarksTheSnapshotStaleOnAChange) {
    int calls = 0;
    controller.onStateChanged = [&calls] {
        ++calls;
    };
    EXPECT_FALSE(controller.refresh()) << "off";
    EXPECT_EQ(calls, 0);
    controller.setEnabled(true);
    ASSERT_TRUE(controller.refresh());
    EXPECT_FALSE(controller.refresh()) << "a read runs";
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::active);
    ASSERT_TRUE(waitForRead()) << "the read did not land";
    ASSERT_TRUE(controller.snapshot());
    // The read worked, yet the panel's zero-width mode left a note, so the message is the one for
    // missing details.
    EXPECT_EQ(controller.message(),
              QStringLiteral(
                  "Display information refreshed with some details unavailable. Review the notes below."));
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::ready);

    controller.displayConfigurationChanged();
    EXPECT_TRUE(controller.isStale());
    EXPECT_EQ(controller.message(),
              QStringLiteral("Display configuration changed. Refresh to read its current settings."));

    server.setReadError(platform::DisplayServerError{3, {}});
    ASSERT_TRUE(controller.refresh());
    ASSERT_TRUE(waitForRead());
    EXPECT_TRUE(controller.failed());
    EXPECT_TRUE(controller.snapshot()) << "the last snapshot stays";
    EXPECT_EQ(controller.message(),
              QStringLiteral("Refresh failed. The X server could not provide the connected display list "
                             "(error 3). Try Refresh again. The last snapshot is unchanged."));
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::failed);

    controller.setEnabled(false);
    EXPECT_FALSE(controller.snapshot());
    EXPECT_FALSE(controller.message());
    EXPECT_EQ(controller.runtimeState(), ModuleRuntimeState::disabled);
}

TEST_F(DisplayInventoryControllerTest, AChangeDuringAReadLandsTheSnapshotAsStale) {
    controller.setEnabled(true);
    ASSERT_TRUE(controller.refresh());
    // No wait comes between the start and this call, so the controller still counts the read as
    // running. The new snapshot is kept but may predate the change, hence stale.
    controller.displayConfigurationChanged();
    ASSERT_TRUE(waitForRead());
    EXPECT_TRUE(controller.isStale());
    EXPECT_EQ(
        controller.message(),
        QStringLiteral("Display configuration changed during the read. Refresh to update this snapshot."));
}

} // namespace
} // namespace talvorn
