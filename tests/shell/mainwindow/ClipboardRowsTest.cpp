#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/ClipboardDetail.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// The clipboard's rows in the application's tables: its page, its sidebar badge, the panel's detail.
TEST(ClipboardRowsTest, theClipboardHasItsPageBadgeAndPanelDetail) {
    SceneTestModel app({}, {}, [](platform::Platform& platform) {
        platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    });
    ASSERT_NE(app.model->clipboard(), nullptr);
    EXPECT_TRUE(hasDestinationPage(TalvornDestination::clipboard));
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::clipboard);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*app.model, app.model->router()));
    ASSERT_NE(dynamic_cast<ClipboardPageV2*>(page.get()), nullptr);

    std::unique_ptr<QWidget> badge(SidebarBadge::make(*app.model, TalvornDestination::clipboard));
    EXPECT_NE(badge, nullptr);
    EXPECT_TRUE(PanelDetailView::hasDetail(ControlTile::clipboard));
    PanelDetailView detail(*app.model, ControlTile::clipboard, {});
    EXPECT_NE(dynamic_cast<ClipboardDetail*>(detail.detail()), nullptr);
}

} // namespace
} // namespace talvorn
