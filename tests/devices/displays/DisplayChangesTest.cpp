#include "DisplayFixtures.h"
#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDisplayServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::output;
using testing::timing;

platform::DisplayTopology oneDisplay() {
    platform::DisplayTopology topology;
    topology.modes = {timing(1, 1920, 1080, 60.0), timing(2, 1280, 720, 60.0)};
    topology.outputs = {output(70, QStringLiteral("DP-1"), {1, 2}, 1, QRect(0, 0, 1920, 1080), 100)};
    return topology;
}

DisplayInventoryRecord readRecord(platform::DisplayServer& server) {
    DisplayInventoryReader::Desktop desktop;
    desktop.insert(70, DisplayDesktopContext{QStringLiteral("Office"), QRectF(0, 0, 1920, 1080),
                                             QRectF(0, 0, 1920, 1050), 1, true});
    return DisplayInventoryReader(server).readNow(desktop, {})->displays.first();
}

class DisplayModeSwitcherTest : public ::testing::Test {
protected:
    DisplayModeSwitcherTest() {
        server.setTopology(oneDisplay());
        record = readRecord(server);
        smaller = *std::find_if(record.modes.cbegin(), record.modes.cend(),
                                [](const DisplayModeRecord& m) { return m.width == 1280; });
        switcher.onChange = [this] {
            ++changes;
        };
    }

    quint32 currentMode() const { return server.topology().outputs.first().currentMode; }

    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    DisplayModeSwitcher switcher{server, clock};
    DisplayInventoryRecord record;
    DisplayModeRecord smaller;
    int changes = 0;
};

TEST_F(DisplayModeSwitcherTest, AnAppliedModeGoesBackAfterFifteenTicksUnlessKept) {
    switcher.apply(smaller, record);
    ASSERT_TRUE(switcher.pending());
    EXPECT_EQ(switcher.pending()->label, QStringLiteral("1280 × 720 at 60 Hz"));
    EXPECT_EQ(switcher.pending()->displayName, QStringLiteral("Office"));
    EXPECT_EQ(currentMode(), 2u);
    EXPECT_EQ(switcher.secondsLeft(), 15);
    EXPECT_EQ(changes, 1);

    switcher.apply(smaller, record);
    EXPECT_EQ(switcher.message(),
              QStringLiteral("That setting isn't available right now. Refresh and try again."));
    clock.advance(14s);
    EXPECT_EQ(switcher.secondsLeft(), 1) << "a second apply neither restarts nor shortens the countdown";
    EXPECT_EQ(currentMode(), 2u);
    clock.advance(1s);
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(switcher.secondsLeft(), 0);
    EXPECT_EQ(currentMode(), 1u) << "the previous mode is back";
    EXPECT_EQ(changes, 2);

    switcher.apply(smaller, readRecord(server));
    clock.advance(3s);
    switcher.keep();
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(switcher.message(),
              QStringLiteral("The new setting works for now, but the desktop didn't save it."));
    clock.advance(20s);
    EXPECT_EQ(currentMode(), 2u) << "a kept mode stays";
}

TEST_F(DisplayModeSwitcherTest, AFailedRevertSaysSoAndKeepsThePrompt) {
    switcher.apply(smaller, record);
    server.setSetModeFails(true);
    clock.advance(15s);
    ASSERT_TRUE(switcher.pending()) << "an unusable mode never stays silently";
    EXPECT_EQ(
        switcher.message(),
        QStringLiteral(
            "The previous setting couldn't be restored. Choose Go Back to try again, or Keep this one."));
    server.setSetModeFails(false);
    switcher.revert();
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(currentMode(), 1u);
}

TEST_F(DisplayModeSwitcherTest, RefusedOrUnknownModesChangeNothing) {
    server.setSetModeFails(true);
    switcher.apply(smaller, record);
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(switcher.message(), QStringLiteral("The X server didn't accept that setting."));
    DisplayModeRecord unknown = smaller;
    unknown.modeID = 99;
    switcher.apply(unknown, record);
    EXPECT_EQ(switcher.message(),
              QStringLiteral("That setting isn't available right now. Refresh and try again."));
    EXPECT_EQ(changes, 0);
}

// The fake server, noting at each mode write whether the change was already in the journal.
class JournalCheckingServer final : public platform::DisplayServer {
public:
    JournalCheckingServer(platform::FakeDisplayServer& server, platform::Defaults& journal)
        : m_server(server)
        , m_journal(journal) {}
    std::expected<platform::DisplayTopology, platform::DisplayServerError> readTopology() const override {
        return m_server.readTopology();
    }
    std::expected<void, platform::DisplayServerError> setMode(quint32 output, quint32 mode) override {
        notedAtWrite << m_journal.data(DisplayModeSwitcher::pendingKey).has_value();
        return m_server.setMode(output, mode);
    }
    std::expected<void, platform::DisplayServerError> addVirtualMonitor(const QString& name, QSize pixels,
                                                                        QSize millimetres) override {
        return m_server.addVirtualMonitor(name, pixels, millimetres);
    }
    std::expected<void, platform::DisplayServerError> removeVirtualMonitor(const QString& name) override {
        return m_server.removeVirtualMonitor(name);
    }
    QStringList virtualMonitors() const override { return m_server.virtualMonitors(); }

    QList<bool> notedAtWrite;

private:
    platform::FakeDisplayServer& m_server;
    platform::Defaults& m_journal;
};

// A kill between the mode's write and its note would leave the mode for good: the note comes first,
// and a write the server refused leaves none.
TEST_F(DisplayModeSwitcherTest, AModeChangeIsNotedBeforeItIsWrittenAndARefusedOneLeavesNoNote) {
    platform::FakeDefaults journal;
    JournalCheckingServer checking(server, journal);
    {
        DisplayModeSwitcher run(checking, clock, &journal);
        run.apply(smaller, record);
        ASSERT_TRUE(run.pending());
        ASSERT_EQ(checking.notedAtWrite, QList<bool>{true});
        run.keep();
        EXPECT_FALSE(journal.data(DisplayModeSwitcher::pendingKey)) << "kept: nothing to put back";
    }
    server.setTopology(oneDisplay());
    server.setSetModeFails(true);
    DisplayModeSwitcher refused(checking, clock, &journal);
    refused.apply(smaller, readRecord(server));
    EXPECT_FALSE(refused.pending());
    EXPECT_FALSE(journal.data(DisplayModeSwitcher::pendingKey)) << "refused: nothing to put back";
}

// The start after a run killed in the countdown puts the mode back before the owner can listen; it is
// told afterwards all the same, so the displays it read meanwhile are read again.
TEST_F(DisplayModeSwitcherTest, AModeAKilledRunLeftIsPutBackAtTheStartAndTheOwnerIsToldOnceItListens) {
    platform::FakeDefaults journal;
    ASSERT_TRUE(journal.setValue(DisplayModeSwitcher::pendingKey,
                                 QByteArrayLiteral(R"({"output":70,"connector":"DP-1","previous":1,"target":2})")));
    ASSERT_TRUE(server.setMode(70, 2));
    DisplayModeSwitcher next(server, clock, &journal);
    EXPECT_EQ(currentMode(), 1u) << "put back at the start";
    EXPECT_FALSE(journal.data(DisplayModeSwitcher::pendingKey));
    int told = 0;
    next.onChange = [&] { ++told; };
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return told == 1; })) << "the owner told of it";
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1) << "once";

    DisplayModeSwitcher nothingLeft(server, clock, &journal);
    int toldAgain = 0;
    nothingLeft.onChange = [&] { ++toldAgain; };
    QCoreApplication::processEvents();
    EXPECT_EQ(toldAgain, 0) << "nothing put back, nothing told";
}

class RecordingRenderer final : public SoftwareDimmingRendering {
public:
    std::expected<void, SoftwareDimmingError> apply(int percent,
                                                    const SoftwareDimmingTarget& target) override {
        if (fails)
            return std::unexpected(SoftwareDimmingError{SoftwareDimmingError::Kind::unavailable});
        if (percent == 0)
            shown.remove(target.id);
        else
            shown.insert(target.id, percent);
        return {};
    }
    void hide(quint32 id) override { shown.remove(id); }
    void hideAll() override { shown.clear(); }

    QHash<quint32, int> shown;
    bool fails = false;
};

class SoftwareDimmingControllerTest : public ::testing::Test {
protected:
    SoftwareDimmingControllerTest() {
        record.displayID = 70;
        record.identity = QStringLiteral("ID-70");
        record.stableIdentityReported = true;
        record.active = true;
        record.name = QStringLiteral("Office");
        record.desktopFrame = QRectF(0, 0, 1920, 1080);
        other = record;
        other.displayID = 80;
        other.identity = QStringLiteral("ID-80");
        other.desktopFrame = QRectF(1920, 0, 1920, 1080);
        targets = {{70, QStringLiteral("ID-70"), QStringLiteral("Office"), QRectF(0, 0, 1920, 1080),
                    QRectF(0, 0, 1920, 1080), true},
                   {80, QStringLiteral("ID-80"), QStringLiteral("Side"), QRectF(1920, 0, 1920, 1080),
                    QRectF(1920, 0, 1920, 1080), true}};
        dimming.setEnabled(true);
    }

    RecordingRenderer renderer;
    platform::FakeContinuousClock clock;
    QList<SoftwareDimmingTarget> targets;
    SoftwareDimmingController dimming{{renderer, [this] { return targets; }, clock}};
    DisplayInventoryRecord record;
    DisplayInventoryRecord other;
};

TEST_F(SoftwareDimmingControllerTest, APreviewCountsDownAndRevertsUnlessKept) {
    dimming.startPreview(record, 40, false);
    ASSERT_TRUE(dimming.preview());
    EXPECT_EQ(renderer.shown.value(70), 40);
    EXPECT_EQ(dimming.message(), QStringLiteral("Previewing 40% software dimming on Office. Keep it, or the "
                                                "previous amount returns in 15 seconds."));
    clock.advance(1s);
    EXPECT_EQ(dimming.secondsRemaining(), 14);
    clock.advance(13s);
    EXPECT_EQ(dimming.secondsRemaining(), 1) << "never 0 while pending";
    clock.advance(1s);
    EXPECT_FALSE(dimming.preview());
    EXPECT_FALSE(renderer.shown.contains(70));
    EXPECT_EQ(dimming.message(),
              QStringLiteral("Preview ended. The previous software dimming amount is restored."));

    dimming.startPreview(record, 60, false);
    dimming.keepPreview(dimming.preview()->id);
    EXPECT_EQ(dimming.levels().value(70).percent, 60);
    EXPECT_EQ(dimming.message(),
              QStringLiteral("Software dimming kept for this session. Hardware brightness is unchanged."));

    // A new preview elsewhere first restores the pending one's previous amount.
    dimming.startPreview(record, 20, false);
    dimming.startPreview(other, 80, false);
    EXPECT_EQ(renderer.shown.value(70), 60);
    EXPECT_EQ(renderer.shown.value(80), 80);
    EXPECT_TRUE(dimming.message()->startsWith(QStringLiteral("Previewing 80%")));
}

TEST_F(SoftwareDimmingControllerTest, RefusesBadAmountsStaleOrChangedDisplaysAndUnshownOverlays) {
    struct Case {
        int percent;
        bool stale;
        QString message;
    };
    const QString changed = SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message();
    for (const Case& c :
         {Case{81, false, QStringLiteral("Choose a software dimming amount between 0 and 80%.")},
          Case{-1, false, QStringLiteral("Choose a software dimming amount between 0 and 80%.")},
          Case{40, true, changed}}) {
        dimming.startPreview(record, c.percent, c.stale);
        EXPECT_FALSE(dimming.preview());
        EXPECT_TRUE(dimming.failed());
        EXPECT_EQ(dimming.message(), c.message);
    }
    DisplayInventoryRecord moved = record;
    moved.desktopFrame = QRectF(10, 0, 1920, 1080);
    EXPECT_EQ(dimming.availabilityIssue(moved, false), changed);
    targets[0].eligible = false;
    EXPECT_EQ(dimming.availabilityIssue(record, false), changed) << "mirrored or asleep";
    targets[0].eligible = true;
    EXPECT_EQ(dimming.availabilityIssue(record, false), std::nullopt);

    renderer.fails = true;
    dimming.startPreview(record, 40, false);
    EXPECT_TRUE(dimming.failed());
    EXPECT_EQ(dimming.message(),
              QStringLiteral(
                  "The software dimming overlay could not be shown. All TALVORN dimming has been cleared."));

    dimming.setEnabled(false);
    EXPECT_EQ(dimming.availabilityIssue(record, false), QStringLiteral("Enable Display Inventory first."));
}

TEST_F(SoftwareDimmingControllerTest, SleepOrALayoutChangeClearsEverything) {
    dimming.startPreview(record, 40, false);
    dimming.keepPreview(dimming.preview()->id);
    dimming.startPreview(other, 20, false);
    dimming.sessionBecameInactive();
    EXPECT_TRUE(renderer.shown.isEmpty());
    EXPECT_TRUE(dimming.levels().isEmpty());
    EXPECT_FALSE(dimming.preview());
    EXPECT_TRUE(dimming.message()->startsWith(QStringLiteral("The session became inactive.")));

    dimming.startPreview(record, 40, false);
    targets[0].desktopFrame = QRectF(0, 0, 1280, 720);
    clock.advance(1s);
    EXPECT_FALSE(dimming.preview());
    EXPECT_EQ(dimming.message(), SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST(VirtualDisplayControllerTest, MakesFourAtMostAndRemovesOnlyItsOwn) {
    platform::FakeDisplayServer server;
    (void)server.addVirtualMonitor(QStringLiteral("TALVORN 1920×1080 1"), QSize(1920, 1080), {});
    (void)server.addVirtualMonitor(QStringLiteral("HDMI-virtual"), QSize(800, 600), {});
    auto controller = std::make_unique<VirtualDisplayController>(server);
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")})
        << "a killed run's displays go at start";

    for (int i = 0; i < 4; ++i)
        controller->add(VirtualDisplayController::presets[4]);
    controller->add(VirtualDisplayController::presets[0]);
    EXPECT_EQ(controller->message(), QStringLiteral("Four virtual displays at most."));
    ASSERT_EQ(controller->screens().size(), 4);
    EXPECT_EQ(server.virtualMonitors().size(), 5);
    EXPECT_EQ(controller->screens()[0].name.toLatin1().at(12), char(0xD7))
        << "the server keeps names in Latin-1";

    const QUuid second = controller->screens()[1].id;
    const QString secondName = controller->screens()[1].name;
    controller->remove(second);
    EXPECT_EQ(controller->screens().size(), 3);
    EXPECT_FALSE(server.virtualMonitors().contains(secondName));
    controller->add(VirtualDisplayController::presets[0]);
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(server.virtualMonitors().size(), 5);

    server.setVirtualFails(true);
    controller->removeAll();
    controller->add(VirtualDisplayController::presets[3]);
    EXPECT_TRUE(controller->screens().isEmpty());
    EXPECT_TRUE(controller->message()->startsWith(QStringLiteral("The X server didn't make the display.")));
    controller.reset();
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")});
}

TEST(VirtualDisplayControllerTest, PresetsDoubleThePixelsForHiDPIAndKeepTheSize) {
    const VirtualDisplayController::Preset hiDPI = VirtualDisplayController::presets[0];
    const VirtualDisplayController::Preset plain = VirtualDisplayController::presets[4];
    EXPECT_EQ(hiDPI.id(), QStringLiteral("1920x1080@2x"));
    EXPECT_EQ(hiDPI.label(), QStringLiteral("1920 × 1080 HiDPI"));
    EXPECT_EQ(hiDPI.pixels(), QSize(3840, 2160));
    EXPECT_EQ(plain.pixels(), QSize(1920, 1080));
    EXPECT_EQ(hiDPI.millimetres(), plain.millimetres());
    EXPECT_EQ(plain.millimetres(), QSize(443, 249));
}

} // namespace
} // namespace talvorn
