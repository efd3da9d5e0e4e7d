/*
 * Tests display changes that must not outlive their welcome: a new mode that goes back after a
 * countdown, software dimming with its preview, and virtual displays. Each controller works on a
 * fake server or renderer, and a hand-moved clock drives the countdowns, so fifteen seconds pass
 * in one call. Mode and virtual display changes are also noted in a journal kept in the defaults.
 * Tests play a killed run by writing its note and its change by hand, then start a new journal on
 * the same defaults; a quit has the journal undo what is still noted.
 */
#include "DisplayFixtures.h"
#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/devices/displays/DisplayModeChange.h"
#include "TALVORN/devices/displays/VirtualDisplayChange.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeDisplayServer.h"
#include "tests/support/JournalPasses.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::output;
using testing::timing;

// Output 70 on DP-1 with two modes, 1 being 1920 × 1080 and current, 2 being 1280 × 720. The tests
// below rely on these numbers.
platform::DisplayTopology oneDisplay() {
    platform::DisplayTopology topology;
    topology.modes = {timing(1, 1920, 1080, 60.0), timing(2, 1280, 720, 60.0)};
    topology.outputs = {output(70, QStringLiteral("DP-1"), {1, 2}, 1, QRect(0, 0, 1920, 1080), 100)};
    return topology;
}

// Reads the topology the way the app does and returns its first display. The desktop context is
// keyed by output 70, so the record gets the name Office only while the topology has that output.
// The read must succeed and find a display: neither is checked here.
DisplayInventoryRecord readRecord(platform::DisplayServer& server) {
    DisplayInventoryReader::Desktop desktop;
    desktop.insert(70, DisplayDesktopContext{QStringLiteral("Office"), QRectF(0, 0, 1920, 1080),
                                             QRectF(0, 0, 1920, 1050), 1, true});
    return DisplayInventoryReader(server).readNow(desktop, {})->displays.first();
}

// The leading :: is needed, since inside talvorn a plain testing means the project's own helpers.
// The switcher here has no journal; tests that need one make their own switcher on the same server
// and clock.
class DisplayModeSwitcherTest : public ::testing::Test {
protected:
    DisplayModeSwitcherTest() {
        // The topology has to be in place before the record is read from it.
        server.setTopology(oneDisplay());
        record = readRecord(server);
        // Finds mode 2. The search result is used unchecked, so the topology must keep a mode 1280
        // wide.
        smaller = *std::find_if(record.modes.cbegin(), record.modes.cend(),
                                [](const DisplayModeRecord& m) { return m.width == 1280; });
        switcher.onChange = [this] {
            ++changes;
        };
    }

    quint32 currentMode() const { return server.topology().outputs.first().currentMode; }

    // The server and clock stand above the switcher, which refers to them, and so outlive it.
    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    DisplayModeSwitcher switcher{server, clock};
    DisplayInventoryRecord record;
    DisplayModeRecord smaller;
    int changes = 0;
};

TEST_F(DisplayModeSwitcherTest, AnAppliedModeGoesBackAfterFifteenTicksUnlessKept) {
    // Applying writes the mode at once and starts the countdown; the prompt's label and display
    // name come from the record.
    switcher.apply(smaller, record);
    ASSERT_TRUE(switcher.pending());
    EXPECT_EQ(switcher.pending()->label, QStringLiteral("1280 × 720 at 60 Hz"));
    EXPECT_EQ(switcher.pending()->displayName, QStringLiteral("Office"));
    EXPECT_EQ(currentMode(), 2u);
    EXPECT_EQ(switcher.secondsLeft(), 15);
    EXPECT_EQ(changes, 1);

    // While a change is pending a second apply is turned down, even for the same mode.
    switcher.apply(smaller, record);
    EXPECT_EQ(switcher.message(),
              QStringLiteral("That setting isn't available right now. Refresh and try again."));
    clock.advance(14s);
    EXPECT_EQ(switcher.secondsLeft(), 1) << "a second apply neither restarts nor shortens the countdown";
    EXPECT_EQ(currentMode(), 2u);
    // The fifteenth second puts mode 1 back without any call from the user.
    clock.advance(1s);
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(switcher.secondsLeft(), 0);
    EXPECT_EQ(currentMode(), 1u) << "the previous mode is back";
    // One change for the apply and one for the return. The refused apply and the passing seconds
    // are not reported through onChange.
    EXPECT_EQ(changes, 2);

    switcher.apply(smaller, readRecord(server));
    clock.advance(3s);
    // Keeping ends the countdown without writing a mode. The 20 seconds that follow go past the 15
    // after which the mode would have gone back.
    switcher.keep();
    EXPECT_FALSE(switcher.pending());
    EXPECT_EQ(switcher.message(),
              QStringLiteral("The new setting works for now, but the desktop didn't save it."));
    clock.advance(20s);
    EXPECT_EQ(currentMode(), 2u) << "a kept mode stays";
}

TEST_F(DisplayModeSwitcherTest, AFailedRevertSaysSoAndKeepsThePrompt) {
    switcher.apply(smaller, record);
    // Set after the apply, so that the new mode is accepted and only the way back fails.
    server.setSetModeFails(true);
    clock.advance(15s);
    ASSERT_TRUE(switcher.pending()) << "an unusable mode never stays silently";
    EXPECT_EQ(
        switcher.message(),
        QStringLiteral(
            "The previous setting couldn't be restored. Choose Go Back to try again, or Keep this one."));
    server.setSetModeFails(false);
    // The change is still pending after the failed return, so Go Back can be tried again once the
    // server accepts modes.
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
    // The server still refuses writes here, so the different message shows that an unlisted mode
    // is turned down before one is tried.
    unknown.modeID = 99;
    switcher.apply(unknown, record);
    EXPECT_EQ(switcher.message(),
              QStringLiteral("That setting isn't available right now. Refresh and try again."));
    // Neither a refused nor an unknown mode counts as a change for the owner.
    EXPECT_EQ(changes, 0);
}

// The fake server, noting at each mode write whether the change was already in the journal, and how
// many times the defaults had been made durable.
class JournalCheckingServer final : public platform::DisplayServer {
public:
    JournalCheckingServer(platform::FakeDisplayServer& server, PeerChangeJournal& journal)
        : m_server(server)
        , m_journal(journal) {}
    std::expected<platform::DisplayTopology, platform::DisplayServerError> readTopology() const override {
        return m_server.readTopology();
    }
    std::expected<void, platform::DisplayServerError> setMode(quint32 output, quint32 mode) override {
        // Looks before it forwards the call: noted after the write, the entry would be there in
        // either case and the order would go unchecked. Entries are found by kind and connector.
        notedAtWrite << m_journal.entry(DisplayModeChange::kindName, QStringLiteral("DP-1")).has_value();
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
    // Neither is owned. Both must outlive this wrapper, which passes the calls on to the same fake
    // the fixture reads.
    platform::FakeDisplayServer& m_server;
    PeerChangeJournal& m_journal;
};

// A kill between the mode's write and its note would leave the mode for good: the note comes first,
// durably, and a write the server refused leaves none.
TEST_F(DisplayModeSwitcherTest, AModeChangeIsNotedDurablyBeforeItIsWrittenAndARefusedOneLeavesNoNote) {
    platform::FakeDefaults defaults;
    PeerChangeJournal journal(&defaults);
    JournalCheckingServer checking(server, journal);
    {
        // Its own block, so that this switcher is gone before the next one uses the same journal.
        DisplayModeSwitcher run(checking, clock, &journal);
        run.apply(smaller, record);
        ASSERT_TRUE(run.pending());
        // One element means one write, and true means the note was there before it.
        ASSERT_EQ(checking.notedAtWrite, QList<bool>{true});
        const auto noted = journal.entry(DisplayModeChange::kindName, QStringLiteral("DP-1"));
        ASSERT_TRUE(noted);
        EXPECT_TRUE(noted->durableFirst);
        // The entry moves on to applied once the server has taken the mode.
        EXPECT_EQ(noted->state, PeerChange::State::applied);
        run.keep();
        EXPECT_TRUE(journal.entries().isEmpty()) << "kept: nothing to put back";
    }
    // The kept mode 2 is still set, so the display is put back to mode 1 before the refused
    // attempt.
    server.setTopology(oneDisplay());
    // The note is written before the server is asked, so a refusal has to take it out again. Left
    // behind, it would make a later start try to undo a change that did not happen.
    server.setSetModeFails(true);
    DisplayModeSwitcher refused(checking, clock, &journal);
    refused.apply(smaller, readRecord(server));
    EXPECT_FALSE(refused.pending());
    EXPECT_TRUE(journal.entries().isEmpty()) << "refused: nothing to put back";
}

// What a run left in the journal (killed in the countdown, or a build before the journal under its own
// key) is put back at the next start only where that display still shows the mode we set; the owner
// is told once it did. One row per way the display can be found at the start.
TEST(DisplayModeLeftoverTest, TheNextStartPutsTheModeBackOnlyWhereTheDisplayStillShowsOurs) {
    struct Case {
        const char* name;
        bool legacy = false;
        // What happened to the display between the runs.
        std::function<void(platform::FakeDisplayServer&)> meanwhile;
        // The mode the display must show after the start. The defaults describe the plain case:
        // mode 1 is back, the entry is gone and the owner has been told once.
        quint32 modeAfter = 1;
        bool entryKept = false;
        int told = 1;
    };
    // Three outcomes: mode 1 comes back; the display no longer shows our change, so it is left
    // alone and the note dropped; or the server can't be asked or refuses, and the note stays for
    // another try without the owner being told.
    const Case cases[] = {
        {"still showing ours", false, {}, 1, false, 1},
        {"kept under the old key by a build before", true, {}, 1, false, 1},
        {"the user chose another mode since", false,
         [](platform::FakeDisplayServer& s) {
             // The current mode is 3, neither our target 2 nor the earlier 1, so going back to 1
             // would undo the user's choice.
             platform::DisplayTopology chosen = oneDisplay();
             chosen.modes.append(timing(3, 1600, 900, 60.0));
             chosen.outputs.first().modes.append(3);
             chosen.outputs.first().currentMode = 3;
             s.setTopology(chosen);
         },
         3, false, 1},
        {"another display on that connector now", false,
         [](platform::FakeDisplayServer& s) {
             // The connector and the mode number match the note, but the output is 71 and not 70.
             // Comparing the connector and mode alone would change the wrong display.
             platform::DisplayTopology other = oneDisplay();
             other.outputs.first().id = 71;
             other.outputs.first().currentMode = 2;
             s.setTopology(other);
         },
         2, false, 1},
        {"a later server gave the mode's number to another size", false,
         [](platform::FakeDisplayServer& s) {
             // Output, connector and mode number all match, but mode 2 is now 1024 × 768. The size
             // has to be compared as well, as the number alone does not name a mode.
             platform::DisplayTopology later = oneDisplay();
             later.modes = {timing(1, 1920, 1080, 60.0), timing(2, 1024, 768, 60.0)};
             later.outputs.first().currentMode = 2;
             s.setTopology(later);
         },
         2, false, 1},
        {"the server does not answer", false,
         [](platform::FakeDisplayServer& s) { s.setReadError(platform::DisplayServerError{0, QStringLiteral("gone")}); },
         2, true, 0},
        {"the server refuses the mode back", false, [](platform::FakeDisplayServer& s) { s.setSetModeFails(true); },
         2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeDisplayServer server;
        server.setTopology(oneDisplay());
        platform::FakeContinuousClock clock;
        platform::FakeDefaults defaults;
        // Both branches end alike, with mode 2 on output 70; they differ in where the trace of it
        // is kept. The old form has no sizes, just the two mode numbers and the output.
        if (c.legacy) {
            ASSERT_TRUE(defaults.setValue(DisplayModeChange::legacyKey,
                                          QByteArrayLiteral(R"({"output":70,"connector":"DP-1","previous":1,"target":2})")));
            ASSERT_TRUE(server.setMode(70, 2));
        } else {
            // What a run killed in the countdown leaves: the note, and the mode written.
            PeerChangeJournal killed(&defaults);
            // Recorded against the topology with mode 1 current, as it was before the change.
            ASSERT_OK(killed.record(DisplayModeChange::change(70, QStringLiteral("DP-1"), 1, 2, oneDisplay())));
            ASSERT_TRUE(server.setMode(70, 2));
        }
        // Runs after mode 2 is written. A server set to refuse modes earlier would have stopped
        // the setup itself, and a new topology would have been changed by it.
        if (c.meanwhile)
            c.meanwhile(server);
        // A new journal on the same defaults stands for the next start; the defaults are all that
        // the two runs share.
        PeerChangeJournal journal(&defaults);
        DisplayModeSwitcher next(server, clock, &journal);
        int told = 0;
        // Set before the journal starts, so that a put-back during the start is counted.
        next.onChange = [&told] { ++told; };
        ASSERT_TRUE(talvorn::testing::startJournal(journal)) << "the journal's start";
        // Lets calls still waiting in the event loop run before the result is looked at.
        QCoreApplication::processEvents();
        server.setReadError(std::nullopt);
        EXPECT_EQ(server.topology().outputs.first().currentMode, c.modeAfter);
        EXPECT_EQ(!journal.entries().isEmpty(), c.entryKept);
        EXPECT_EQ(told, c.told);
        // Holds for each case, also where the change itself could not be undone yet.
        EXPECT_FALSE(defaults.value(DisplayModeChange::legacyKey)) << "the old key is read once";
    }
}

// Quitting in the countdown puts the mode back through the journal, once: the switcher that goes
// afterwards finds nothing of ours left to revert.
TEST_F(DisplayModeSwitcherTest, QuittingInTheCountdownPutsTheModeBackOnce) {
    platform::FakeDefaults defaults;
    PeerChangeJournal journal(&defaults);
    // Held by pointer so that the test decides when the switcher goes, after the quit and the
    // user's own change.
    auto run = std::make_unique<DisplayModeSwitcher>(server, clock, &journal);
    run->apply(smaller, record);
    ASSERT_TRUE(run->pending());
    ASSERT_TRUE(talvorn::testing::quitJournal(journal)) << "the quit's put-back";
    EXPECT_EQ(currentMode(), 1u);
    EXPECT_TRUE(journal.entries().isEmpty());
    ASSERT_TRUE(server.setMode(70, 2)) << "the user's own choice, after the quit";
    // The switcher goes after the journal has undone its change. A second return here would show
    // as mode 1 over the user's 2.
    run.reset();
    EXPECT_EQ(currentMode(), 2u) << "not ours to revert";
}

// Stands in for the overlays: shown maps a display's id to the percent on it, and 0 percent
// removes the entry, so a missing id means no dimming. With fails set, apply returns an error and
// leaves shown as it was.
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
        // The record is what the page knows and the targets are what the desktop reports. Dimming
        // is allowed while the two agree, so identity and frame are the same in both.
        record.displayID = 70;
        record.identity = QStringLiteral("ID-70");
        record.stableIdentityReported = true;
        record.active = true;
        record.name = QStringLiteral("Office");
        record.desktopFrame = QRectF(0, 0, 1920, 1080);
        // A copy, so it keeps the name Office although its target is called Side; the tests on
        // this display do not check the name.
        other = record;
        other.displayID = 80;
        other.identity = QStringLiteral("ID-80");
        other.desktopFrame = QRectF(1920, 0, 1920, 1080);
        targets = {{70, QStringLiteral("ID-70"), QStringLiteral("Office"), QRectF(0, 0, 1920, 1080),
                    QRectF(0, 0, 1920, 1080), true},
                   {80, QStringLiteral("ID-80"), QStringLiteral("Side"), QRectF(1920, 0, 1920, 1080),
                    QRectF(1920, 0, 1920, 1080), true}};
        // Without this, dimming is refused with the request to enable Display Inventory.
        dimming.setEnabled(true);
    }

    RecordingRenderer renderer;
    platform::FakeContinuousClock clock;
    QList<SoftwareDimmingTarget> targets;
    // The targets are asked for through a function that returns the current list, so a test can
    // change targets and the controller sees it at its next look.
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
    // 15 goes to 14 after one second and to 1 after fourteen. The fifteenth ends the preview
    // instead of showing 0.
    clock.advance(1s);
    EXPECT_EQ(dimming.secondsRemaining(), 14);
    clock.advance(13s);
    EXPECT_EQ(dimming.secondsRemaining(), 1) << "never 0 while pending";
    clock.advance(1s);
    EXPECT_FALSE(dimming.preview());
    // Nothing had been kept before, so the previous amount is 0 and the overlay is removed.
    EXPECT_FALSE(renderer.shown.contains(70));
    EXPECT_EQ(dimming.message(),
              QStringLiteral("Preview ended. The previous software dimming amount is restored."));

    dimming.startPreview(record, 60, false);
    // A preview is kept by its id, and the amount then moves into levels() under the display's id.
    dimming.keepPreview(dimming.preview()->id);
    EXPECT_EQ(dimming.levels().value(70).percent, 60);
    EXPECT_EQ(dimming.message(),
              QStringLiteral("Software dimming kept for this session. Hardware brightness is unchanged."));

    // A new preview elsewhere first restores the pending one's previous amount.
    dimming.startPreview(record, 20, false);
    dimming.startPreview(other, 80, false);
    // Display 70 had 60 kept and 20 in preview, so it goes back to 60, not to 0. Then display 80
    // gets its preview of 80 percent.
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
    // Ten pixels to the side are enough: the record no longer fits the target's frame.
    moved.desktopFrame = QRectF(10, 0, 1920, 1080);
    EXPECT_EQ(dimming.availabilityIssue(moved, false), changed);
    targets[0].eligible = false;
    EXPECT_EQ(dimming.availabilityIssue(record, false), changed) << "mirrored or asleep";
    targets[0].eligible = true;
    // No issue once the target is eligible again, so the refusals above came from the changed
    // values alone.
    EXPECT_EQ(dimming.availabilityIssue(record, false), std::nullopt);

    // The request itself is in order here; it is showing the overlay that fails, and the message
    // covers the dimming on all displays.
    renderer.fails = true;
    dimming.startPreview(record, 40, false);
    EXPECT_TRUE(dimming.failed());
    EXPECT_EQ(dimming.message(),
              QStringLiteral(
                  "The software dimming overlay could not be shown. All TALVORN dimming has been cleared."));

    // Being off is reported ahead of the other reasons, for a display that was fine a moment ago.
    dimming.setEnabled(false);
    EXPECT_EQ(dimming.availabilityIssue(record, false), QStringLiteral("Enable Display Inventory first."));
}

TEST_F(SoftwareDimmingControllerTest, SleepOrALayoutChangeClearsEverything) {
    dimming.startPreview(record, 40, false);
    dimming.keepPreview(dimming.preview()->id);
    // Now display 70 has a kept amount and display 80 a running preview, so both kinds have to go.
    dimming.startPreview(other, 20, false);
    dimming.sessionBecameInactive();
    // Here the preview's earlier amount is not restored, unlike at the end of a countdown: nothing
    // stays dimmed.
    EXPECT_TRUE(renderer.shown.isEmpty());
    EXPECT_TRUE(dimming.levels().isEmpty());
    EXPECT_FALSE(dimming.preview());
    EXPECT_TRUE(dimming.message()->startsWith(QStringLiteral("The session became inactive.")));

    dimming.startPreview(record, 40, false);
    // The layout changes without a call to the controller, which notices at the next second of the
    // countdown, long before the 15 are over.
    targets[0].desktopFrame = QRectF(0, 0, 1280, 720);
    clock.advance(1s);
    EXPECT_FALSE(dimming.preview());
    EXPECT_EQ(dimming.message(), SoftwareDimmingError{SoftwareDimmingError::Kind::changed}.message());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Walks through the limit, a removal, a free place used again, a refusing server and the end of
// the controller. HDMI-virtual is a display of someone else's and has to survive all of it.
TEST(VirtualDisplayControllerTest, MakesFourAtMostAndRemovesOnlyItsOwn) {
    platform::FakeDisplayServer server;
    (void)server.addVirtualMonitor(QStringLiteral("TALVORN 1920×1080 1"), QSize(1920, 1080), {});
    (void)server.addVirtualMonitor(QStringLiteral("HDMI-virtual"), QSize(800, 600), {});
    // Without a journal the constructor clears leftovers at once, telling them by their name. The
    // display called TALVORN goes and the other stays.
    auto controller = std::make_unique<VirtualDisplayController>(server);
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")})
        << "a killed run's displays go at start";

    for (int i = 0; i < 4; ++i)
        controller->add(VirtualDisplayController::presets[4]);
    controller->add(VirtualDisplayController::presets[0]);
    // The fifth add is refused by the controller itself; the server then holds our four and
    // HDMI-virtual, five in all.
    EXPECT_EQ(controller->message(), QStringLiteral("Four virtual displays at most."));
    ASSERT_EQ(controller->screens().size(), 4);
    EXPECT_EQ(server.virtualMonitors().size(), 5);
    // In a name such as TALVORN 1920×1080 1 the multiplication sign is character 12. In Latin-1 it
    // is the single byte 0xD7, where UTF-8 would need two.
    EXPECT_EQ(controller->screens()[0].name.toLatin1().at(12), char(0xD7))
        << "the server keeps names in Latin-1";

    // The id and name are copied first, because the entry they come from is gone after the
    // removal.
    const QUuid second = controller->screens()[1].id;
    const QString secondName = controller->screens()[1].name;
    controller->remove(second);
    EXPECT_EQ(controller->screens().size(), 3);
    EXPECT_FALSE(server.virtualMonitors().contains(secondName));
    controller->add(VirtualDisplayController::presets[0]);
    // A place is free again, so the add succeeds and the message about the limit is cleared.
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(server.virtualMonitors().size(), 5);

    server.setVirtualFails(true);
    controller->removeAll();
    controller->add(VirtualDisplayController::presets[3]);
    // removeAll has emptied the list and the refused display is not entered in it, so the list
    // does not show a display that was not made.
    EXPECT_TRUE(controller->screens().isEmpty());
    EXPECT_TRUE(controller->message()->startsWith(QStringLiteral("The X server didn't make the display.")));
    // The controller's end must leave none of our displays behind, and still not touch the other
    // one.
    controller.reset();
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")});
}

// Each virtual display is in the journal before the server makes it: the start after a killed run
// removes it from there, one a build before the journal left goes by its name, the quit removes
// ours and only ours, and one the journal can't note is not made.
TEST(VirtualDisplayControllerTest, TheJournalRemovesWhatAKilledRunMadeAndTheQuitRemovesOursOnly) {
    platform::FakeDisplayServer server;
    platform::FakeDefaults defaults;
    (void)server.addVirtualMonitor(QStringLiteral("HDMI-virtual"), QSize(800, 600), {});
    {
        // What a killed run leaves: the note, and the display made after it.
        PeerChangeJournal killed(&defaults);
        const QString name = QStringLiteral("TALVORN 1920×1080 1");
        // The note comes before the display, the order a real run keeps, so a run killed between
        // the two leaves a note without a display and not the reverse.
        ASSERT_OK(killed.record(VirtualDisplayChange::change(name, QSize(1920, 1080), QSize(443, 249))));
        (void)server.addVirtualMonitor(name, QSize(1920, 1080), {});
    }
    // And a build before the journal: the display alone.
    (void)server.addVirtualMonitor(QStringLiteral("TALVORN 1280×720 9"), QSize(1280, 720), {});
    PeerChangeJournal journal(&defaults);
    // removeLater puts off the clearing by name, so that the test can tell what the journal
    // removes from what removeLeftovers finds.
    VirtualDisplayController next(server, &journal, VirtualDisplayController::Leftovers::removeLater);
    ASSERT_TRUE(talvorn::testing::startJournal(journal)) << "the journal's start";
    // The 1280×720 display has no note, so the journal's start passes it by.
    EXPECT_EQ(server.virtualMonitors(), (QStringList{QStringLiteral("HDMI-virtual"), QStringLiteral("TALVORN 1280×720 9")}))
        << "the killed run's display is removed from the journal";
    next.removeLeftovers();
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")}) << "an older build's, by its name";

    next.add(VirtualDisplayController::presets[0]);
    next.add(VirtualDisplayController::presets[4]);
    // Our two and HDMI-virtual.
    ASSERT_EQ(server.virtualMonitors().size(), 3);
    // The defaults hold the journal, so a failing write means the note can't be kept. The server
    // would accept the display, yet it must not be made.
    defaults.failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    next.add(VirtualDisplayController::presets[3]);
    EXPECT_EQ(server.virtualMonitors().size(), 3) << "not made without its note";
    ASSERT_TRUE(next.message());
    EXPECT_TRUE(next.message()->startsWith(QStringLiteral("TALVORN could not keep a note")));
    // Writes work again before the quit, as the journal has to clear its entries from the same
    // defaults.
    defaults.failWrites(std::nullopt);

    // The controller is still alive here: it is the journal's quit that removes both displays,
    // before the destructor runs.
    ASSERT_TRUE(talvorn::testing::quitJournal(journal)) << "the quit's put-back";
    EXPECT_EQ(server.virtualMonitors(), QStringList{QStringLiteral("HDMI-virtual")});
    EXPECT_TRUE(journal.entries().isEmpty());
}

// A HiDPI preset covers the same area with twice the pixels each way: 1920 × 2 = 3840 and 1080 × 2
// = 2160, both on 443 × 249 mm. That is about 220 pixels per inch against 110 for the plain one,
// which is how the two differ to a desktop that looks at density.
TEST(VirtualDisplayControllerTest, PresetsDoubleThePixelsForHiDPIAndKeepTheSize) {
    const VirtualDisplayController::Preset hiDPI = VirtualDisplayController::presets[0];
    const VirtualDisplayController::Preset plain = VirtualDisplayController::presets[4];
    // The id is plain ASCII with an x, while the label for the user has the multiplication sign.
    EXPECT_EQ(hiDPI.id(), QStringLiteral("1920x1080@2x"));
    EXPECT_EQ(hiDPI.label(), QStringLiteral("1920 × 1080 HiDPI"));
    EXPECT_EQ(hiDPI.pixels(), QSize(3840, 2160));
    EXPECT_EQ(plain.pixels(), QSize(1920, 1080));
    EXPECT_EQ(hiDPI.millimetres(), plain.millimetres());
    EXPECT_EQ(plain.millimetres(), QSize(443, 249));
}

} // namespace
} // namespace talvorn
