/*
 * Drives the model data view as a user would, over a real controller and scanner working on a
 * temporary home folder. Clicks and key presses go into the view, the controller starts checks and
 * scans in the background, and the tests wait until it is no longer busy before reading labels,
 * rows and messages. The folder picker and the export picker are replaced by callbacks that read
 * members of the test class, so a test sets its answer before it triggers the action. Revealed and
 * copied paths end up in lists held by the fixture.
 */
#include "TALVORN/automation/modeldata/ModelDataView.h"

#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornMetric.h"
#include "TALVORN/kit/V2Empty.h"
#include "tests/automation/modeldata/ModelDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The order of the members matters. They are destroyed from last to first, so the view goes before
// the controller it was given, and the controller before the fixture, whose destructor waits for
// work still running on the pool.
class ModelDataViewTest : public ::testing::Test {
protected:
    // Call this once in a test, before anything else: a second call would replace the controller
    // while the old view still stands on it. The callbacks capture this and read chosen and
    // exportPath when they are called, so later changes to those members take effect.
    void make() {
        controller = fixture.make();
        view = std::make_unique<ModelDataView>(ModelDataView::Dependencies{
            *controller, [this] { return chosen; }, [this] { return std::optional<QString>(exportPath); }});
        view->resize(980, 1400);
        view->show();
    }

    testing::ModelDataFixture fixture;
    std::unique_ptr<ModelDataController> controller;
    std::unique_ptr<ModelDataView> view;
    std::optional<QString> chosen;
    QTemporaryDir out;
    // Built from out, which therefore has to be declared above it.
    QString exportPath = out.filePath(QStringLiteral("TALVORN-Model-Data.json"));
};

TEST_F(ModelDataViewTest, fromTheStoresToARankedFilteredReportAndItsExport) {
    make();
    EXPECT_FALSE(view->offView()->isHidden());
    testing::writeShot(*view, QStringLiteral("model-data-off"));
    controller->setEnabled(true);
    EXPECT_TRUE(view->offView()->isHidden());
    EXPECT_FALSE(view->emptyView()->isHidden());

    // The busy text is read right after the click, with no wait between, because it describes a
    // check that is still under way.
    view->button(QStringLiteral("Check Locations"))->click();
    EXPECT_EQ(view->busyText()->text(), QStringLiteral("Checking three locations…"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isBusy(); }, 10'000));
    // The fixture creates an Ollama and a Hugging Face store but no LM Studio folder, so this
    // store is missing and its scan button stays disabled.
    EXPECT_TRUE(view->locationStatus(ModelStoreKind::lmStudio)->text().startsWith(QStringLiteral("Not found at this location")));
    EXPECT_TRUE(view->button(QStringLiteral("Scan Ollama"))->isEnabled());
    EXPECT_FALSE(view->button(QStringLiteral("Scan LM Studio"))->isEnabled());
    testing::writeShot(*view, QStringLiteral("model-data-locations"));

    // The Ollama store is picked by hand here, not through its Scan button. The view must still
    // recognise the location and mark it as scanned, while the manager's name is shown as
    // probable.
    chosen = QDir(fixture.home.path()).filePath(QStringLiteral(".ollama/models"));
    view->chooseFolder();
    EXPECT_TRUE(controller->isBusy());
    EXPECT_FALSE(view->button(QStringLiteral("Cancel"))->isHidden());
    testing::writeShot(*view, QStringLiteral("model-data-scanning"));
    // Both conditions are needed: before the scan starts the controller is idle but has no report.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->report().has_value() && !controller->isBusy(); }, 10'000));
    EXPECT_EQ(view->ownerText()->text(), QStringLiteral("Probable Manager: Ollama"));
    EXPECT_TRUE(view->locationStatus(ModelStoreKind::ollama)->text().startsWith(QStringLiteral("Available · scanned")))
        << view->locationStatus(ModelStoreKind::ollama)->text().toStdString();
    // The result of the earlier location check has to survive the scan of another folder.
    EXPECT_TRUE(view->locationStatus(ModelStoreKind::lmStudio)->text().startsWith(QStringLiteral("Not found at this location")));
    EXPECT_EQ(view->logicalTotal()->title()->text(), QStringLiteral("Folder Logical Size"));
    EXPECT_FALSE(view->logicalTotal()->value()->text().isEmpty());
    EXPECT_FALSE(view->allocatedTotal()->value()->text().isEmpty());
    EXPECT_TRUE(view->locationsDisclosure()->isChecked());
    EXPECT_TRUE(view->detailsDisclosure()->text().startsWith(QStringLiteral("Scan Details")));
    EXPECT_TRUE(view->detailsText()->isHidden()) << "the details start closed";
    view->detailsDisclosure()->click();
    EXPECT_FALSE(view->detailsText()->isHidden());
    // The number comes from the limits the fixture gives the scanner, whose first value is
    // 100'000. Changing it there changes this text.
    EXPECT_TRUE(view->detailsText()->text().startsWith(QStringLiteral("Up to 100,000 entries")));
    EXPECT_TRUE(view->statusText()->text().startsWith(QStringLiteral("Scanned ")));
    // The list runs from large to small: the blob has 40,000 bytes, the next model file,
    // small.gguf, 9,000.
    EXPECT_EQ(view->shownPaths().first(), QStringLiteral("blobs/sha256-") + QString(64, QLatin1Char('c')));
    view->selectRow(0);
    testing::writeShot(*view, QStringLiteral("model-data-report"));

    // notes.txt is a plain text file, so the test switches to the list of files before it
    // searches. The uppercase query shows that case is ignored.
    view->setFilter(ModelDataFilter::files);
    view->setQuery(QStringLiteral("NOTES"));
    EXPECT_EQ(view->shownPaths(), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(view->table()->rowCount(), 1);
    testing::writeShot(*view, QStringLiteral("model-data-filtered"));
    // The menu has no parent, so the test owns it. Row 0 means the first row as now filtered, and
    // the second action copies that row's full path without the menu ever being opened.
    std::unique_ptr<QMenu> menu(view->makeRowMenu(0, nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[1]->trigger();
    EXPECT_TRUE(fixture.copied.last().endsWith(QStringLiteral("/.ollama/models/notes.txt")));

    view->button(QStringLiteral("Export Report…"))->click();
    EXPECT_EQ(controller->message(), QStringLiteral("Model data report exported."));
    // The file is read back from disk, since the message alone would not prove that anything was
    // written.
    QFile saved(exportPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(saved.readAll()).object().value(QStringLiteral("format")).toString(),
              QStringLiteral("app.talvorn.model-data"));
}

// The keyboard: Ctrl+F goes to the search; choosing a row leaves it for the table, where Return reveals
// the row; Return in the search reveals nothing.
TEST_F(ModelDataViewTest, ctrlFSearchesAndReturnRevealsTheChosenRow) {
    make();
    controller->setEnabled(true);
    // A widget reports focus only while its window is active, so without this wait the hasFocus
    // checks below could fail for no fault of the view.
    view->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return view->isActiveWindow(); }, 10'000));
    chosen = QDir(fixture.home.path()).filePath(QStringLiteral(".ollama/models"));
    view->chooseFolder();
    ASSERT_TRUE(testing::waitUntil([&] { return controller->report().has_value() && !controller->isBusy(); }, 10'000));

    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(testing::waitUntil([&] { return view->searchField()->hasFocus(); }, 5'000));
    view->selectRow(0);
    EXPECT_TRUE(view->table()->hasFocus()) << "choosing a row leaves the search";
    view->searchField()->setFocus();
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    // The condition is never true, so this simply lets the full 500 ms pass. A reveal may arrive
    // late, and checking at once could miss a wrong one.
    testing::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(fixture.revealed.isEmpty()) << "Return in the search reveals nothing";

    view->table()->setFocus();
    // The row chosen earlier is still selected, and only the focus has moved, so the same key now
    // reveals it.
    QTest::keyClick(view->table(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return !fixture.revealed.isEmpty(); }, 10'000));
    // The revealed path is absolute and the shown one is relative to the scanned folder, hence the
    // comparison of the ending.
    EXPECT_TRUE(fixture.revealed.last().endsWith(view->shownPaths().first()));
}

} // namespace
} // namespace talvorn
