/*
 * Checks that the application's tables lead to the clipboard's page, badge and panel detail, and
 * that a Raycast export can be brought in through that page. Both tests build a whole model over a
 * fake pasteboard and make the page from its table row, as the window would. The import test then
 * works through the widgets: the tile opens a sheet, the sheet reads an encrypted file with its
 * passphrase, and Import puts the copies in the controller's library, where the test looks for
 * them.
 */
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/SidebarBadge.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/ClipboardDetail.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/page/ClipboardImportSheet.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/clipboard/importing/RaycastExportFixture.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/FileDialogAnswer.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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
    // The row hands back a plain QWidget, so the cast is what proves that it made the clipboard's
    // page and not some other one.
    ASSERT_NE(dynamic_cast<ClipboardPageV2*>(page.get()), nullptr);

    std::unique_ptr<QWidget> badge(SidebarBadge::make(*app.model, TalvornDestination::clipboard));
    EXPECT_NE(badge, nullptr);
    EXPECT_TRUE(PanelDetailView::hasDetail(ControlTile::clipboard));
    PanelDetailView detail(*app.model, ControlTile::clipboard, {});
    EXPECT_NE(dynamic_cast<ClipboardDetail*>(detail.detail()), nullptr);
}

// The way a user brings a Raycast export over: the page's import tile, Choose Export… in the open
// panel, the passphrase, Read History, Import; the copies land in the history.
TEST(ClipboardRowsTest, aRaycastExportIsImportedFromTheClipboardPage) {
    SceneTestModel app({}, {}, [](platform::Platform& platform) {
        platform.pasteboard = std::make_unique<platform::FakePasteboard>();
    });
    app.model->switchOnModules();
    ClipboardController* clipboard = app.model->clipboard();
    ASSERT_NE(clipboard, nullptr);
    // The import ends in the controller's library, so the test waits for the controller to be
    // ready before it touches the page.
    ASSERT_TRUE(waitUntil([clipboard] { return clipboard->isReady(); }, 20'000));

    const QString exportPath = temporaryFolder() + QStringLiteral("/settings.rayconfig");
    QFile file(exportPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The export holds a single text record, locked with the passphrase typed further down; the
    // two must match for the sheet to read it.
    file.write(containerExport(R"({"builtin_package_clipboardHistory":{"clipboardHistoryRecords":[
        {"text":"copied in Raycast","category":"text"}]}})",
                               QStringLiteral("export pass")));
    // Closing writes out what QFile still buffers, so the sheet finds the whole export on disk.
    file.close();

    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::clipboard);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QWidget> page(row->make(*app.model, app.model->router()));
    page->resize(900, 1200);
    page->show();
    auto* tile = page->findChild<QWidget*>(QStringLiteral("tile-import"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    ClipboardImportSheet* sheet = nullptr;
    // The sheet is looked for under every top-level widget, not just under the page. The search
    // assigns sheet as it goes, so once the wait succeeds it points at the sheet found.
    ASSERT_TRUE(waitUntil([&sheet] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((sheet = top->findChild<ClipboardImportSheet*>()))
                return true;
        return false;
    }));

    // The open panel is modal: answered from the event loop it runs, until it has closed.
    FileDialogAnswer answer(exportPath);
    // This click does not return until the panel has closed, so the answer has to be set up before
    // it.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("choose-export")), Qt::LeftButton);
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(sheet->raycastFile(), exportPath);
    auto* passphrase = sheet->findChild<QLineEdit*>(QStringLiteral("passphrase"));
    ASSERT_NE(passphrase, nullptr);
    passphrase->setText(QStringLiteral("export pass"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("read-raycast")), Qt::LeftButton);
    // Reading goes on after the click returns; the problem and the preview are checked only once
    // it has ended.
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->isReading(); }, 20'000));
    ASSERT_FALSE(sheet->problem()) << qPrintable(*sheet->problem());
    ASSERT_TRUE(sheet->preview());
    ASSERT_EQ(sheet->preview()->items.size(), 1);

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("import")), Qt::LeftButton);
    // The import is also waited for. An entry that has no text gives a null pointer and is passed
    // over.
    ASSERT_TRUE(waitUntil([clipboard] {
        for (const ClipboardEntry& entry : clipboard->library().entries)
            if (const QString* text = entry.payload.asText(); text && *text == QLatin1String("copied in Raycast"))
                return true;
        return false;
    }, 20'000));
}

} // namespace
} // namespace talvorn
