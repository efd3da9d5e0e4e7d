/*
 * Drives the controller behind the PDF tool through reading, arranging, previewing, exporting,
 * cancelling and switching off. Real work goes through a PDFToolEngine on a three-page file in a
 * temporary folder, while the cases that hang on timing hand runJob a made-up job that ends
 * exactly when and how the test wants. Jobs settle later than the call that starts them, so a test
 * waits for the returned task before it looks at pages, preview, output or message. The fixture's
 * callbacks record what the controller asks to reveal or copy.
 */
#include "TALVORN/files/pdf/PDFToolController.h"

#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// An empty task means the controller refused the job, which fails here at once. The future may
// finish on a worker thread before this thread has handled the events that follow from it, so
// processEvents gives them a turn before the caller looks at the controller. A failed ASSERT
// leaves only this helper; the calling test goes on.
void await(const std::optional<PDFToolController::Task>& task)
{
    ASSERT_TRUE(task.has_value());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return task->isFinished(); }, 30000)) << "the PDF job to settle";
    QCoreApplication::processEvents();
}

// A job that runs until it is cancelled, then ends with `outcome` (a result computed anyway) or the
// cancellation.
PDFToolController::Work workUntilCancelled(std::optional<PDFToolController::Result> outcome = std::nullopt,
                                           PDFToolProgress* reporter = nullptr)
{
    // The controller's progress callback is copied out through the pointer, so a test can report
    // at moments of its own choosing, even after the job has ended. The pointed-to reporter must
    // still be alive when runJob starts the work.
    return [outcome, reporter](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
        if (reporter)
            *reporter = progress;
        // Both captures are copies, because the worker thread goes on after this lambda has
        // returned.
        return QtConcurrent::run([cancellation, outcome]() -> PDFToolController::Outcome {
            // Nothing but the cancellation ends this loop, so a test that starts such a job has to
            // cancel it or switch the controller off before awaiting it.
            while (!isCancelled(cancellation))
                QThread::msleep(5);
            if (outcome)
                return *outcome;
            return std::unexpected(PDFToolFailure(PDFToolError::cancelled()));
        });
    };
}

// The future is already finished when the controller gets it, so no thread or timing is involved
// and the controller's handling of the outcome is all that is tested.
PDFToolController::Work workEnding(PDFToolController::Outcome outcome)
{
    return [outcome](const ArchiveCancellation&, const PDFToolProgress&) { return QtFuture::makeReadyFuture(outcome); };
}

class PDFToolControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        QFile file(base + QStringLiteral("/Letters.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(talvorn::testing::textPDF({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    }

    // The callbacks write to members of the fixture, so a controller must not outlive the test
    // that made it; each test holds it in a local.
    std::unique_ptr<PDFToolController> makeController(bool enabled = true)
    {
        auto controller = std::make_unique<PDFToolController>(PDFToolController::Dependencies{
            engine, [this](const QString& path) { revealed.append(path); },
            [this](const QString& text) {
                copied = text;
                return true;
            }});
        controller->setEnabled(enabled);
        return controller;
    }

    // Leaves the controller with three fresh, unturned pages and no job running. Called again
    // later, it replaces the pages as a new choice of files would.
    void readLetters(PDFToolController& controller)
    {
        await(controller.readPages({base + QStringLiteral("/Letters.pdf")}));
        ASSERT_EQ(controller.pages().size(), 3) << controller.message().value_or(QString()).toStdString();
    }

    std::shared_ptr<PDFToolEngine> engine =
        std::make_shared<PDFToolEngine>(std::make_shared<FileOpsLinux>(), std::make_shared<BuiltInReencoderSettings>());
    QString base;
    QStringList revealed;
    QString copied;
};

TEST_F(PDFToolControllerTest, PreparesAndExportsOnceAndKeepsThePreviewCurrentAfterwards)
{
    auto controller = makeController();
    readLetters(*controller);
    EXPECT_EQ(controller->message(), QStringLiteral("PDFs selected. Arrange pages and prepare a preview."));
    // Reading alone is not enough for an export: a preview has to be prepared first.
    EXPECT_FALSE(controller->canExport());
    await(controller->preparePreview());
    ASSERT_TRUE(controller->preview()) << controller->message().value_or(QString()).toStdString();
    EXPECT_TRUE(controller->isPreviewCurrent());
    await(controller->checkDestination(base + QStringLiteral("/out")));
    EXPECT_TRUE(controller->isPreviewCurrent()); // a new destination keeps the preview current
    controller->setOutputName(QStringLiteral("Letters copy"));
    // The name was set without an extension, and the planned path adds it: "Letters copy" becomes
    // "Letters copy.pdf".
    EXPECT_EQ(controller->plannedOutputPath(), base + QStringLiteral("/out/Letters copy.pdf"));
    ASSERT_TRUE(controller->canExport());
    await(controller->exportPreview());
    ASSERT_TRUE(controller->output());
    EXPECT_EQ(controller->message(), QStringLiteral("PDF export completed."));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/out/Letters copy.pdf")));
    EXPECT_TRUE(controller->canExport()); // the same reviewed bytes may be written again
    controller->copyOutputPath();
    EXPECT_EQ(copied, base + QStringLiteral("/out/Letters copy.pdf"));
    controller->revealOutput();
    EXPECT_EQ(revealed, QStringList{copied});

    // A name ending in a dot gives no planned path and so blocks the export, but it is not a
    // failure: the runtime state stays ready.
    controller->setOutputName(QStringLiteral("Bad."));
    EXPECT_FALSE(controller->plannedOutputPath());
    EXPECT_FALSE(controller->canExport());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    // An option changed, then restored: the preview is stale, then current again.
    PDFToolOptions options = controller->options();
    options.quality = PDFToolQuality::jpeg;
    controller->setOptions(options);
    EXPECT_FALSE(controller->isPreviewCurrent());
    options.quality = PDFToolQuality::original;
    controller->setOptions(options);
    EXPECT_TRUE(controller->isPreviewCurrent());

    // New PDFs keep the destination and name, and clear the preview, output and history.
    controller->setOutputName(QStringLiteral("Kept.pdf"));
    // Puts a step into the undo history, so that the count of 0 after the second reading shows it
    // was cleared.
    controller->turnPage(controller->pages().first().id, true);
    readLetters(*controller);
    EXPECT_TRUE(controller->destination());
    EXPECT_EQ(controller->outputName(), QStringLiteral("Kept.pdf"));
    EXPECT_FALSE(controller->preview());
    EXPECT_FALSE(controller->output());
    EXPECT_EQ(controller->undoCount(), 0);
}

TEST_F(PDFToolControllerTest, EditsCommitWithTwentyUndoStepsAndJudgeThePreview)
{
    auto controller = makeController();
    readLetters(*controller);
    await(controller->preparePreview());
    ASSERT_TRUE(controller->preview());
    const QList<PDFToolPage> read = controller->pages();

    const QUuid first = read.at(0).id;
    // A move past either end would change nothing, and here it must not use up an undo step
    // either.
    controller->movePage(first, -1); // already first: nothing
    EXPECT_EQ(controller->undoCount(), 0);
    controller->movePage(first, 1);
    EXPECT_EQ(controller->pages().at(1).id, first);
    EXPECT_EQ(controller->message(), QStringLiteral("Page order updated. Prepare a new preview before export."));
    EXPECT_FALSE(controller->isPreviewCurrent());
    controller->movePage(first, -1);
    EXPECT_TRUE(controller->isPreviewCurrent()); // the same ids and turns again
    EXPECT_EQ(controller->undoCount(), 2);

    // Turning back from 0 wraps to 270 instead of going to -90. The four turns forward then run
    // 270, 0, 90, 180, 270, and each is a step of its own: 2 moves + 1 + 4 = 7.
    controller->turnPage(first, false);
    EXPECT_EQ(controller->pages().at(0).turn, 270);
    for (int i = 0; i < 4; ++i)
        controller->turnPage(first, true);
    EXPECT_EQ(controller->pages().at(0).turn, 270);
    EXPECT_EQ(controller->undoCount(), 7);

    // Keep Pages: the typed order, new ids, and a stale preview.
    controller->keepPages(QStringLiteral("3, 1"));
    // The typed numbers count from 1 in the present order, sourcePage from 0 in the file: "3, 1"
    // gives source pages 2 and 0.
    ASSERT_EQ(controller->pages().size(), 2);
    EXPECT_EQ(controller->pages().at(0).sourcePage, 2);
    EXPECT_EQ(controller->pages().at(1).sourcePage, 0);
    EXPECT_NE(controller->pages().at(1).id, first);
    // Only two pages are left, so 5 is out of range. The refusal marks the controller as failed
    // but leaves the pages as they were.
    controller->keepPages(QStringLiteral("5"));
    EXPECT_TRUE(controller->failed());
    EXPECT_EQ(controller->message(), PDFToolError::range().message);
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);
    EXPECT_EQ(controller->pages().size(), 2);

    // The copy goes right behind its original under an id of its own, and this successful edit
    // also clears the failure left by the refused range.
    const auto copy = controller->duplicatePage(controller->pages().at(0).id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(controller->pages().at(1).id, *copy);
    EXPECT_FALSE(controller->failed());

    // Twenty-one more edits keep twenty steps; undoing them all ends after the oldest kept edit.
    for (int i = 0; i < 21; ++i)
        controller->turnPage(*copy, true);
    EXPECT_EQ(controller->undoCount(), 20);
    // Twenty of these calls take back turns and the last five find an empty history. One of the 21
    // turns has lost its step, so the undoing can't reach back to the duplicate.
    for (int i = 0; i < 25; ++i)
        controller->undo();
    EXPECT_EQ(controller->undoCount(), 0);
    EXPECT_EQ(controller->pages().size(), 3); // after the duplicate, not before it
    EXPECT_EQ(controller->message(), QStringLiteral("Last page edit undone."));

    while (!controller->pages().isEmpty())
        controller->removePage(controller->pages().first().id);
    EXPECT_FALSE(controller->canPreparePreview());
    // Each removal is its own step, so one undo brings back just the page removed last.
    controller->undo();
    EXPECT_EQ(controller->pages().size(), 1);
}

TEST_F(PDFToolControllerTest, OneJobAtATimeWithLateProgressDroppedAndCancelledResultsKeptOut)
{
    auto controller = makeController();
    readLetters(*controller);
    const QList<PDFToolPage> before = controller->pages();
    PDFToolProgress reporter;
    // The job will end with an empty workspace, which would wipe the three pages if the controller
    // took it over after the cancel.
    const auto running = controller->runJob(QStringLiteral("Reading PDFs"), false,
                                            workUntilCancelled(PDFToolController::Result(PDFToolWorkspace{}), &reporter));
    ASSERT_TRUE(running);
    EXPECT_FALSE(controller->runJob(QStringLiteral("Second"), false, workEnding(PDFToolController::Result(PDFToolWorkspace{}))));
    controller->turnPage(before.first().id, true); // frozen while a job runs
    EXPECT_EQ(controller->undoCount(), 0);
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    reporter(ArchiveProgress{QStringLiteral("Reading PDF Pages"), QStringLiteral("x"), 1, 3, 0});
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->progress().completedItems == 1; }, 5000));
    controller->cancel();
    EXPECT_TRUE(controller->isCancelling());
    await(running);
    // The reading finished anyway; its workspace is dropped and the old pages stay.
    EXPECT_EQ(controller->pages().size(), before.size());
    EXPECT_EQ(controller->message(), QStringLiteral("Cancelled. Any unfinished output created by this operation was removed."));
    EXPECT_FALSE(controller->failed());
    // The test still holds the reporter of the settled job; a report through it must no longer
    // reach the controller's progress.
    reporter(ArchiveProgress{QStringLiteral("Late"), {}, 9, 9, 0});
    QCoreApplication::processEvents();
    EXPECT_NE(controller->progress().phase, QStringLiteral("Late"));

    // Cancelled during an export that committed anyway: the file exists, so the output stands.
    ArchiveOutput written{QUrl::fromLocalFile(base + QStringLiteral("/out/x.pdf")), false, 1, 10, 10, QDateTime::currentDateTime()};
    // Unlike the workspace above, a finished output is kept despite the cancel. Only its record
    // exists here, so the controller must take it from the job's result.
    const auto exporting = controller->runJob(QStringLiteral("Exporting PDF"), true,
                                              workUntilCancelled(PDFToolController::Result(written)));
    controller->cancel();
    await(exporting);
    EXPECT_EQ(controller->output(), written);
    EXPECT_EQ(controller->message(), QStringLiteral("PDF export completed."));

    // Output that could not be removed blocks the tool until it is kept.
    await(controller->runJob(QStringLiteral("Exporting PDF"), true,
                             workEnding(std::unexpected(PDFToolFailure(ArchiveError::cleanupIncomplete(QStringLiteral("/tmp/left.pdf")))))));
    // No job is running any more, yet the leftover counts as pending work and refuses new jobs
    // until keepPartialOutput is called.
    EXPECT_EQ(controller->cleanupIssue(), QStringLiteral("/tmp/left.pdf"));
    EXPECT_TRUE(controller->hasPendingWork());
    EXPECT_FALSE(controller->runJob(QStringLiteral("Reading PDFs"), false, workEnding(PDFToolController::Result(PDFToolWorkspace{}))));
    EXPECT_FALSE(controller->canPreparePreview());
    controller->keepPartialOutput();
    EXPECT_FALSE(controller->hasPendingWork());

    // Terminating refuses new jobs but keeps the pages: a preview can be prepared again after the
    // resume, which needs at least one page.
    controller->terminate();
    EXPECT_FALSE(controller->preparePreview());
    controller->resumeAfterCancelledQuit();
    EXPECT_TRUE(controller->canPreparePreview());
}

TEST_F(PDFToolControllerTest, SwitchingOffMidJobClearsAtOnceAndResetsWhenTheJobSettles)
{
    auto controller = makeController();
    readLetters(*controller);
    controller->setOutputName(QStringLiteral("Other.pdf"));
    const auto running = controller->runJob(QStringLiteral("Exporting PDF"), true, workUntilCancelled());
    // The job ends only when cancelled, so switching off has to cancel it; otherwise the await
    // below would run into its 30 seconds.
    controller->setEnabled(false);
    EXPECT_TRUE(controller->pages().isEmpty());
    controller->setEnabled(true); // on again before it settles: still reset when it does
    await(running);
    // Back to the default name, and with no message about the cancellation: the reset wins over
    // the usual report of a cancelled job.
    EXPECT_EQ(controller->outputName(), QStringLiteral("Combined.pdf"));
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    auto off = makeController(false);
    EXPECT_FALSE(off->readPages({base + QStringLiteral("/Letters.pdf")}));
    EXPECT_EQ(off->runtimeState(), ModuleRuntimeState::disabled);
}

} // namespace
} // namespace talvorn
