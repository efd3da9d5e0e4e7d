/*
 * Drives the capture tile against a coordinator built on fakes: a click on the area chip must ask
 * for one area selection and switch the Screenshots module on. The same tile is then narrowed
 * until its title gives way to the symbol, and a second tile built with a null coordinator must
 * keep its chip disabled.
 */
#include "TALVORN/shell/tiles/CaptureTile.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/kit/DSChip.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureTileTest, TheAreaChipStartsAnAreaScreenshotAndNarrowsToItsSymbol) {
    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screen;
    QList<CaptureTarget> asked;
    // The selection callback records the target and answers at once with no selection, so nothing
    // waits for a user to drag. The delay callback drops the work it is handed, so no postponed
    // step runs.
    CaptureCoordinator capture(CaptureCoordinator::Dependencies{
        defaults, screen, nullptr, nullptr, [](std::chrono::milliseconds, std::function<void()>) {},
        [&asked](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
            asked.append(target);
            done(std::nullopt);
        }});
    QList<TalvornModule> enabled;
    // Reporting screenshots as off is what leads the click below to ask for the module.
    capture.screenshotsEnabled = [] {
        return false;
    };
    capture.enable = [&enabled](TalvornModule module) {
        enabled.append(module);
    };

    CaptureTile tile(&capture);
    tile.resize(300, 90);
    tile.show();
    ASSERT_TRUE(tile.areaChip());
    EXPECT_EQ(tile.areaChip()->accessibleName(), QStringLiteral("Capture an area"));
    EXPECT_EQ(tile.areaChip()->toolTip(), QStringLiteral("Drag over an area to capture it"));
    EXPECT_TRUE(tile.showsTitles());
    EXPECT_EQ(tile.areaChip()->text(), QStringLiteral("Area"));
    testing::writeShot(tile, QStringLiteral("tiles/capture-full"));

    tile.areaChip()->click();
    EXPECT_EQ(asked, QList<CaptureTarget>{CaptureTarget::area});
    // A fresh user who starts a screenshot here switches the Screenshots module on.
    EXPECT_EQ(enabled, QList<TalvornModule>{TalvornModule::screenshots});

    tile.resize(40, 90);
    EXPECT_FALSE(tile.showsTitles());
    EXPECT_TRUE(tile.areaChip()->text().isEmpty());
    testing::writeShot(tile, QStringLiteral("tiles/capture-compact"));

    CaptureTile orphan(nullptr);
    EXPECT_FALSE(orphan.areaChip()->isEnabled());
}

} // namespace
} // namespace talvorn
