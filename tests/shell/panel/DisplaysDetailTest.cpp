/*
 * Tests the displays detail with real inventory and dimming controllers on top of a fake display
 * server, a fake clock and a recording renderer. The server's topology reaches the view through
 * the reader and the inventory controller; a click on a chip goes to the dimming controller, which
 * calls the renderer. A level other than Off is first a preview and counts as the display's level
 * only once it is kept. Displays must be enabled before the detail can get its first snapshot.
 */
#include "TALVORN/shell/panel/DisplaysDetail.h"

#include "tests/devices/displays/DisplayFixtures.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "platform/displays/Edid.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDisplayServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using testing::output;
using testing::timing;
using testing::waitUntil;

// Keeps the percentage per display id instead of drawing, and reports success for every call.
// Hiding removes the entry, so an empty hash means that no display is dimmed.
class Renderer final : public SoftwareDimmingRendering {
public:
    std::expected<void, SoftwareDimmingError> apply(int percent, const SoftwareDimmingTarget& target) override {
        shown[target.id] = percent;
        return {};
    }
    void hide(quint32 id) override { shown.remove(id); }
    void hideAll() override { shown.clear(); }
    QHash<quint32, int> shown;
};

// Members are declared in the order they depend on each other: server before reader, renderer and
// clock before dimming, and the detail last so that it goes away before the controllers it uses.
class DisplaysDetailTest : public ::testing::Test {
protected:
    // The controllers are already constructed when this body runs. Their callbacks read targets
    // and desktop at call time, so filling both here is early enough.
    DisplaysDetailTest() {
        platform::DisplayTopology topology;
        topology.primaryOutput = 70;
        topology.modes = {timing(1, 2560, 1440, 60.0), timing(5, 1920, 1200, 60.0)};
        // The two outputs stand side by side: the first is 2560 wide, so the second starts at x
        // 2560. Desktop entries and targets use the same ids, 70 and 80.
        topology.outputs = {output(70, QStringLiteral("DP-1"), {1}, 1, QRect(0, 0, 2560, 1440), 100),
                            output(80, QStringLiteral("eDP-1"), {5}, 5, QRect(2560, 0, 1920, 1200), 101)};
        server.setTopology(topology);
        desktop.insert(70, DisplayDesktopContext{QStringLiteral("Office"), QRectF(0, 0, 2560, 1440), QRectF(0, 0, 2560, 1440), 1, true});
        desktop.insert(80, DisplayDesktopContext{QStringLiteral("Built-in Display"), QRectF(2560, 0, 1920, 1200),
                                                 QRectF(2560, 0, 1920, 1200), 1, false});
        for (const platform::DisplayOutput& out : topology.outputs)
            targets.append({out.id, platform::Edid::identityText(out.edid, out.connector), desktop.value(out.id).name,
                            desktop.value(out.id).frame, desktop.value(out.id).frame, true});
    }
    // The detail, shown, once its first read landed.
    DisplaysDetail& open(bool reads = true) {
        // Pass false when displays are off, because no snapshot would arrive and the wait would
        // fail.
        detail = std::make_unique<DisplaysDetail>(displays, dimming);
        detail->resize(340, 320);
        detail->show();
        if (reads) {
            EXPECT_TRUE(waitUntil([&] { return displays.snapshot().has_value(); })) << "the detail's first read";
        }
        // The condition is never met, so this is a short pause that lets pending work finish; its
        // result is ignored on purpose.
        waitUntil([] { return false; }, 30);
        return *detail;
    }

    platform::FakeDisplayServer server;
    platform::FakeContinuousClock clock;
    Renderer renderer;
    QList<SoftwareDimmingTarget> targets;
    DisplayInventoryReader::Desktop desktop;
    SoftwareDimmingController dimming{{renderer, [this] { return targets; }, clock}};
    DisplayInventoryReader reader{server};
    DisplayInventoryController displays{{reader, [this] { return desktop; }, dimming, false}};
    std::unique_ptr<DisplaysDetail> detail;
};

TEST_F(DisplaysDetailTest, APreviewLocksEveryChipUntilKeptAndTheKeptLevelIsSelected) {
    // Comes before open(), which waits for a snapshot.
    displays.setEnabled(true);
    DisplaysDetail& view = open();
    EXPECT_EQ(view.dimmedText(70), QStringLiteral("Dimmed 0%"));
    ASSERT_TRUE(view.chip(70, 0));
    EXPECT_TRUE(view.chip(70, 0)->isChecked()) << "no dimming: Off is selected";
    EXPECT_FALSE(view.chip(70, 80)) << "Off, 20, 40 and 60 only";

    // One click leaves two levels side by side: the renderer already shows 40, while the text
    // still gives the 0% from before.
    view.chip(70, 40)->click();
    ASSERT_TRUE(dimming.preview());
    EXPECT_EQ(renderer.shown.value(70), 40) << "the amount shows at once";
    EXPECT_EQ(view.previewText()->text(), QStringLiteral("Keep 40% on Office? 15 s"));
    EXPECT_TRUE(view.keepButton()->isVisibleTo(&view));
    EXPECT_EQ(view.dimmedText(70), QStringLiteral("Dimmed 0%")) << "the level before the preview until kept";
    // The lock covers the other display too, so no second preview can start from display 80 while
    // the one on 70 is open.
    for (const quint32 id : {70u, 80u})
        for (const int level : DisplaysDetail::levels)
            EXPECT_FALSE(view.chip(id, level)->isEnabled()) << id << " " << level;
    EXPECT_FALSE(view.statusText()->isVisibleTo(&view)) << "the bar takes the status line's place";
    waitUntil([] { return false; }, 30);
    testing::writeShot(view, QStringLiteral("panel-displays-detail"));

    view.keepButton()->click();
    EXPECT_EQ(view.dimmedText(70), QStringLiteral("Dimmed 40%"));
    EXPECT_TRUE(view.chip(70, 40)->isChecked());
    EXPECT_TRUE(view.chip(80, 60)->isEnabled());
    EXPECT_EQ(view.statusText()->text(), QStringLiteral("Software dimming kept for this session. Hardware brightness is unchanged."));
    // Off needs no keeping: the renderer is empty right after the click and the status line
    // reports it without a preview.
    view.chip(70, 0)->click();
    EXPECT_TRUE(renderer.shown.isEmpty());
    EXPECT_EQ(view.statusText()->text(), QStringLiteral("Software dimming cleared for this display."));

    // A stale inventory: only Off stays usable.
    displays.displayConfigurationChanged();
    EXPECT_TRUE(view.chip(70, 0)->isEnabled());
    EXPECT_FALSE(view.chip(70, 20)->isEnabled());
}

// The panel gives its detail 336 points: a preview for a display with a long name still fits them, so
// nothing on the right (the last level, Undo) is cut off.
TEST_F(DisplaysDetailTest, APreviewForALongDisplayNameStillFitsThePanelsWidth) {
    constexpr int panelContentWidth = 336;
    displays.setEnabled(true);
    DisplaysDetail& view = open();
    // Display 80 carries the longer of the two names, which makes its preview line the wider one.
    view.chip(80, 40)->click();
    ASSERT_TRUE(dimming.preview());
    EXPECT_EQ(view.previewText()->text(), QStringLiteral("Keep 40% on Built-in Display? 15 s"));
    // The minimum width is what the layout can shrink to. If it were above 336, the resize below
    // could not make everything fit.
    EXPECT_LE(view.minimumSizeHint().width(), panelContentWidth) << "the detail is wider than the panel";
    view.resize(panelContentWidth, view.heightForWidth(panelContentWidth));
    waitUntil([] { return false; }, 30);
    // The chip's position is mapped into the detail's coordinates before comparing. QRect::right()
    // is left + width - 1, so the last column inside 336 points is 335.
    const QRect lastChip(view.chip(80, 60)->mapTo(&view, QPoint(0, 0)), view.chip(80, 60)->size());
    EXPECT_LE(lastChip.right(), panelContentWidth - 1);
    const QRect undo(view.undoButton()->mapTo(&view, QPoint(0, 0)), view.undoButton()->size());
    EXPECT_LE(undo.right(), panelContentWidth - 1);
    testing::writeShot(view, QStringLiteral("panel-displays-detail-long-name"));
}

TEST_F(DisplaysDetailTest, WithoutDisplaysItSaysWhyAndOpeningWithASnapshotReadsNothing) {
    // Displays were never enabled here, so the detail has a message to show and no chips.
    DisplaysDetail& off = open(false);
    EXPECT_EQ(off.fallbackText()->text(), QStringLiteral("Displays are unavailable."));
    EXPECT_FALSE(off.chip(70, 0));

    displays.setEnabled(true);
    ASSERT_TRUE(displays.refresh());
    // Waiting for the reading to end as well keeps a late read from raising the count taken next.
    ASSERT_TRUE(waitUntil([&] { return displays.snapshot().has_value() && !displays.isReading(); }));
    const int reads = server.reads();
    // A second detail on the same controllers: it must build its chips from the snapshot they
    // already hold.
    DisplaysDetail again(displays, dimming);
    again.show();
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(server.reads(), reads) << "an existing snapshot is not read again";
    EXPECT_TRUE(again.chip(80, 20));
}

} // namespace
} // namespace talvorn
