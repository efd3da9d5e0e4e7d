/*
 * Drives the PDF tools page as a user would, with clicks, typing and drops, against a real
 * controller, engine and files in a temporary folder. Only the two pickers are replaced, by
 * functions that answer with prepared paths. Jobs run in the background, so a step that starts one
 * is followed by a wait on the controller before the page is inspected. Screenshots are written
 * along the way at the main states.
 */
#include "TALVORN/files/pdf/PDFToolsView.h"

#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Events are processed once more after the condition holds, so that updates still queued reach the
// page before the test reads it. The ASSERT ends only this helper, not the calling test, which is
// why callers assert the outcome themselves where it matters.
void await(const std::function<bool()>& condition, const char* what)
{
    ASSERT_TRUE(talvorn::testing::waitUntil(condition, 30000)) << what;
    QCoreApplication::processEvents();
}

class PDFToolsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        // The digit in the name is needed by the search test, which looks for "3". With three
        // pages here and one in the photo file, reading both gives four.
        QFile letters(base + QStringLiteral("/Letters 3.pdf"));
        ASSERT_TRUE(letters.open(QIODevice::WriteOnly));
        letters.write(talvorn::testing::textPDF({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
        QFile photo(base + QStringLiteral("/Photo.pdf"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write(talvorn::testing::picturePDF(1, talvorn::testing::photograph(QSize(900, 600)), QSizeF(300, 200)));
        controller->setEnabled(true);
        // The first function returns the member at the time of the click, so a test can change the
        // chosen files after the page is built.
        view = std::make_unique<PDFToolsView>(PDFToolsView::Dependencies{
            *controller, [this](QWidget*) { return chosen; },
            [this](QWidget*) -> std::optional<QString> { return base + QStringLiteral("/out"); }});
        view->resize(900, 1400);
        view->show();
    }

    // Finds the button by the title it shows at that moment. It must be enabled first: a click on
    // a disabled button does nothing, and the test would fail later at a less telling place.
    void click(const QString& title)
    {
        KitBorderedButton* button = view->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        ASSERT_TRUE(button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void readBoth()
    {
        chosen = {base + QStringLiteral("/Letters 3.pdf"), base + QStringLiteral("/Photo.pdf")};
        click(QStringLiteral("Choose PDFs…"));
        await([&] { return !controller->isBusy() && controller->pages().size() == 4; }, "the PDFs to be read");
    }

    std::shared_ptr<PDFToolEngine> engine =
        std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>());
    // Declared before the view, so it is destroyed after the view that was built on it.
    std::unique_ptr<PDFToolController> controller = std::make_unique<PDFToolController>(PDFToolController::Dependencies{engine});
    std::unique_ptr<PDFToolsView> view;
    QString base;
    QStringList chosen;
};

TEST_F(PDFToolsViewTest, ChoosesArrangesPreviewsAndExports)
{
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Choose PDFs to Begin")));
    EXPECT_FALSE(view->button(QStringLiteral("Clear"))->isEnabled());
    EXPECT_FALSE(view->button(QStringLiteral("Prepare Preview"))->isEnabled());
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-empty"));

    readBoth();
    EXPECT_EQ(view->table()->rowCount(), 4);
    EXPECT_EQ(view->table()->item(3, 1)->text(), QStringLiteral("Photo.pdf"));
    // "3" finds the page numbered 3 and the source whose name holds a 3; " 3" only the name.
    view->searchField()->setText(QStringLiteral("3"));
    // All three pages of "Letters 3.pdf" match through the name. The photo page, fourth in the
    // order, matches neither way.
    EXPECT_EQ(view->visiblePages().size(), 3);
    view->searchField()->setText(QStringLiteral("Photo"));
    EXPECT_EQ(view->visiblePages().size(), 1);
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Showing 1 of 4.")));
    view->searchField()->clear();

    // The selection follows the page, not the row: after Move Down the page is at index 1, and
    // that is the one Rotate Right turns.
    view->select(controller->pages().at(0).id);
    click(QStringLiteral("Move Down"));
    click(QStringLiteral("Rotate Right"));
    EXPECT_EQ(controller->pages().at(1).turn, 90);
    EXPECT_EQ(view->table()->item(1, 3)->text(), QStringLiteral("90°"));
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-pages"));

    click(QStringLiteral("Prepare Preview"));
    await([&] { return !controller->isBusy(); }, "the preview");
    ASSERT_TRUE(controller->preview()) << controller->message().value_or(QString()).toStdString();
    EXPECT_TRUE(view->previewSummary().startsWith(QStringLiteral("4 pages · ")));
    EXPECT_EQ(view->previewBlockTitle(), QStringLiteral("Output Preview"));
    EXPECT_TRUE(view->button(QStringLiteral("Review Full PDF…"))->isEnabled());
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-preview"));

    click(QStringLiteral("Review Full PDF…"));
    ASSERT_NE(view->review(), nullptr);
    EXPECT_EQ(view->review()->pageCount(), 4);
    view->review()->zoomIn();
    EXPECT_DOUBLE_EQ(view->review()->zoom(), 1.25);
    // Forty steps are far more than needed, to show that zooming out stops at the minimum.
    for (int i = 0; i < 40; ++i)
        view->review()->zoomOut();
    EXPECT_DOUBLE_EQ(view->review()->zoom(), PDFOutputPreview::minimumZoom);
    view->review()->fitPage();
    // Gives the event loop time to lay out and paint the fitted page before the screenshot.
    QTest::qWait(50);
    talvorn::testing::writeShot(*view->review(), QStringLiteral("pdf-output-preview"));
    view->review()->close();

    // A quality change leaves the preview shown but stale.
    view->qualityBox()->setCurrentIndex(1);
    EXPECT_EQ(controller->options().quality, PDFToolQuality::jpeg);
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Pages or quality settings changed.")));
    EXPECT_EQ(view->previewBlockTitle(), QStringLiteral("Previous Preview"));
    EXPECT_FALSE(view->button(QStringLiteral("Review Full PDF…"))->isEnabled());
    // Returns to the quality the preview was made with. The export below then goes through without
    // preparing a second preview.
    view->qualityBox()->setCurrentIndex(0);

    click(QStringLiteral("Choose Destination…"));
    await([&] { return !controller->isBusy() && controller->destination(); }, "the destination");
    // Typed keys are added to what the field already holds, so it is emptied first.
    view->nameField()->clear();
    // The trailing period makes the name invalid, which must both block the export and show the
    // reason.
    QTest::keyClicks(view->nameField(), QStringLiteral("Bad."));
    EXPECT_FALSE(view->button(QStringLiteral("Export PDF"))->isEnabled());
    EXPECT_TRUE(view->shownText().contains(PDFToolError::name().message));
    view->nameField()->clear();
    QTest::keyClicks(view->nameField(), QStringLiteral("Bundle"));
    // The ending was not typed; the page shows the full name that will be written.
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("New output: ") + base + QStringLiteral("/out/Bundle.pdf")));
    click(QStringLiteral("Export PDF"));
    await([&] { return !controller->isBusy(); }, "the export");
    ASSERT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/out/Bundle.pdf")));
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Last Completed Export")));
    view->openLimits(true);
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-export"));

    click(QStringLiteral("Clear"));
    EXPECT_TRUE(controller->pages().isEmpty());
    EXPECT_FALSE(view->button(QStringLiteral("Clear"))->isEnabled());
}

TEST_F(PDFToolsViewTest, ShowsTheBusyRowThePartialNoticeAndTheOffPlaceholder)
{
    // A total of zero means the amount is unknown, so the line ends in an ellipsis instead of a
    // count.
    EXPECT_EQ(PDFToolsView::progressLine(QStringLiteral("Reading PDFs"), 0, 0), QStringLiteral("Reading PDFs…"));
    EXPECT_EQ(PDFToolsView::progressLine(QStringLiteral("Reading PDF Pages"), 2, 5), QStringLiteral("Reading PDF Pages · 2 of 5"));
    // This job does nothing but wait for cancellation, so the busy row stays up until the test has
    // looked at it. It then fails as an export would that could not remove its partial file. The
    // path is only text for the notice; no such file is created.
    const auto running = controller->runJob(QStringLiteral("Exporting PDF"), true, [](const ArchiveCancellation& cancellation, const PDFToolProgress&) {
        // The cancellation is captured by value, so the worker thread keeps its own handle after
        // this function has returned.
        return QtConcurrent::run([cancellation]() -> PDFToolController::Outcome {
            while (!isCancelled(cancellation))
                QThread::msleep(5);
            return std::unexpected(PDFToolFailure(ArchiveError::cleanupIncomplete(QStringLiteral("/home/user/Out/.Combined.pdf.partial"))));
        });
    });
    ASSERT_TRUE(running);
    EXPECT_EQ(view->progressText(), QStringLiteral("Exporting PDF…"));
    click(QStringLiteral("Cancel"));
    // A reader hears the title it shows.
    ASSERT_NE(view->button(QStringLiteral("Cancelling…")), nullptr);
    EXPECT_FALSE(view->button(QStringLiteral("Cancelling…"))->isEnabled());
    await([&] { return running->isFinished(); }, "the cancelled job");
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("Partial PDF Output Needs Review")));
    // Choosing files stays blocked until the notice is dismissed, even though the job is over.
    EXPECT_FALSE(view->button(QStringLiteral("Choose PDFs…"))->isEnabled());
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-partial"));
    click(QStringLiteral("Keep Partial Output and Dismiss Notice"));
    EXPECT_TRUE(view->button(QStringLiteral("Choose PDFs…"))->isEnabled());

    controller->setEnabled(false);
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("PDF Tools Is Off")));
    // Asks whether the button would show within the page, whatever the state of the window itself.
    EXPECT_FALSE(view->button(QStringLiteral("Choose PDFs…"))->isVisibleTo(view.get()));
    talvorn::testing::writeShot(*view, QStringLiteral("pdf-tools-off"));
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

// Drags the data over the page and drops it, as the desktop would; answers whether the page took it.
bool dropOn(QWidget& target, QMimeData& data)
{
    // Both events are sent directly, so the answer is known on return. The drop follows only an
    // accepted enter, because Qt delivers no drop to a widget that refused the drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST_F(PDFToolsViewTest, DroppedFilesAreReadAsChosenOnesAndRefusedWhileAJobRuns)
{
    readBoth();
    QMimeData letters;
    // One web address and one local file: the drop is taken for the sake of the local one, and the
    // address is left out.
    letters.setUrls({QUrl(QStringLiteral("https://example.org/a.pdf")),
                     QUrl::fromLocalFile(base + QStringLiteral("/Letters 3.pdf"))});
    ASSERT_TRUE(dropOn(*view, letters));
    // The reading runs now, so a second drop is not taken.
    EXPECT_TRUE(controller->isBusy());
    QMimeData photo;
    photo.setUrls({QUrl::fromLocalFile(base + QStringLiteral("/Photo.pdf"))});
    EXPECT_FALSE(dropOn(*view, photo));
    await([&] { return !controller->isBusy(); }, "the dropped PDF to be read");
    // Only the local file was read, and it replaced the four pages.
    ASSERT_EQ(controller->sources().size(), 1);
    // The source is listed by its bare filename, without the folder.
    EXPECT_EQ(controller->sources().first().entry.archivePath, QStringLiteral("Letters 3.pdf"));
    EXPECT_EQ(controller->pages().size(), 3);

    QMimeData remote;
    // With no local file among the addresses there is nothing to read, so the page refuses the
    // drag.
    remote.setUrls({QUrl(QStringLiteral("https://example.org/b.pdf"))});
    EXPECT_FALSE(dropOn(*view, remote));
    controller->setEnabled(false);
    // The same data was refused above because a job was running. Now nothing runs, so the refusal
    // comes from the tools being off, and no job may start.
    EXPECT_FALSE(dropOn(*view, photo));
    EXPECT_FALSE(controller->isBusy());
}

} // namespace
} // namespace talvorn
