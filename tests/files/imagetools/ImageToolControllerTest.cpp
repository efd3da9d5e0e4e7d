/*
 * Tests the controller that runs the image tool's jobs one at a time: reading pictures, preparing
 * a preview, checking a destination and exporting. Some tests use the real engine on a small JPEG
 * in a temporary folder; others hand runJob a made-up piece of work, one that lasts until it is
 * cancelled or one that has already ended, to reach states that real files would reach only by
 * chance. A started job returns a task and a refused one returns nothing. Outcomes are applied on
 * the main thread, so the tests await the task before they look at messages, state or results.
 */
#include "TALVORN/files/imagetools/ImageToolController.h"

#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Serves the main thread's events until the job's outcome was applied and it settled.
void await(const std::optional<ImageToolController::Task>& task)
{
    // An empty task means that the controller refused to start the job.
    ASSERT_TRUE(task.has_value());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return task->isFinished(); }, 30000)) << "the image job to settle";
    QCoreApplication::processEvents();
}

void writePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QImageWriter(&file, "jpeg").write(image);
}

// A job whose work runs until it is cancelled, then ends as the engine's operations do.
ImageToolController::Work workUntilCancelled()
{
    // The work runs on a pool thread and keeps its own copy of the cancellation, because the
    // reference is good only for the length of this call. Whoever starts it must cancel it before
    // awaiting it, or the wait runs into its 30 second limit.
    return [](const ArchiveCancellation& cancellation, const ImageToolProgress&) {
        return QtConcurrent::run([cancellation]() -> ImageToolController::Outcome {
            while (!isCancelled(cancellation))
                QThread::msleep(5);
            return std::unexpected(ImageToolFailure(ImageToolError::cancelled()));
        });
    };
}

ImageToolController::Work workEnding(ImageToolController::Outcome outcome)
{
    // The future is finished before the controller receives it, so the job ends with the given
    // outcome and no thread is involved.
    return [outcome](const ArchiveCancellation&, const ImageToolProgress&) { return QtFuture::makeReadyFuture(outcome); };
}

class ImageToolControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        writePicture(base + QStringLiteral("/Beach.jpg"), 900, 600);
    }

    std::unique_ptr<ImageToolController> makeController(bool enabled = true)
    {
        // The two callbacks stand for the file manager and the clipboard. They record what they
        // are given, and the returned true reports the copy as successful.
        auto controller = std::make_unique<ImageToolController>(ImageToolController::Dependencies{
            defaults, engine, [this](const QString& path) { revealed.append(path); },
            [this](const QString& text) {
                copied = text;
                return true;
            }});
        controller->setEnabled(enabled);
        return controller;
    }

    // Reads Beach.jpg, prepares its preview and chooses the destination.
    void prepareAll(ImageToolController& controller)
    {
        // Each step is awaited before the next begins, since a controller that is busy refuses
        // another job. A failed ASSERT leaves this helper only, not the test that called it.
        await(controller.load({base + QStringLiteral("/Beach.jpg")}));
        ASSERT_EQ(controller.inputs().size(), 1) << controller.message().value_or(QString()).toStdString();
        await(controller.preparePreview());
        ASSERT_TRUE(controller.preview()) << controller.message().value_or(QString()).toStdString();
        await(controller.chooseDestination(base + QStringLiteral("/out")));
        ASSERT_TRUE(controller.destination());
    }

    // Controllers made within one test share these defaults, so a second controller can read what
    // the first one saved.
    platform::FakeDefaults defaults;
    std::shared_ptr<ImageToolEngine> engine = std::make_shared<ImageToolEngine>(std::make_shared<FileOpsLinux>());
    QString base;
    QStringList revealed;
    QString copied;
};

TEST_F(ImageToolControllerTest, TheRoadFromPicturesToAnExportedFolder)
{
    auto controller = makeController();
    prepareAll(*controller);
    EXPECT_EQ(controller->message(), QStringLiteral("Destination selected. Export creates a new folder."));
    // The "out" folder is still empty, so the default name is free and gets no number.
    EXPECT_EQ(controller->plannedOutputPath(), base + QStringLiteral("/out/Converted Images"));
    ASSERT_TRUE(controller->canExport());

    // Another option makes the preview stale; the same values again make it current without preparing.
    ImageToolOptions changed = controller->options();
    changed.quality = 60;
    controller->setOptions(changed);
    EXPECT_FALSE(controller->canExport());
    // 85 is the default quality that the preview was prepared with. Currency is judged by
    // comparing values, not by whether a setter was called.
    changed.quality = 85;
    controller->setOptions(changed);
    EXPECT_TRUE(controller->canExport());

    await(controller->exportPreview());
    ASSERT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
    EXPECT_EQ(controller->message(), QStringLiteral("Export completed: 1 image."));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/out/Converted Images/Beach.jpg")));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    controller->copyOutputPath();
    EXPECT_EQ(copied, base + QStringLiteral("/out/Converted Images"));
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("Output path copied."));
    // The export is moved away behind the controller's back, so the path it remembers no longer
    // exists.
    QDir(base + QStringLiteral("/out")).rename(QStringLiteral("Converted Images"), QStringLiteral("Moved"));
    controller->revealOutput();
    // The path is checked before the file manager is asked, so the callback never ran.
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("The completed output is no longer at its original path."));
}

TEST_F(ImageToolControllerTest, ASourceSwappedAfterThePreviewStopsTheExportLeavingNothing)
{
    auto controller = makeController();
    prepareAll(*controller);
    QFile::remove(base + QStringLiteral("/Beach.jpg"));
    // The new file has the same name, size and pixels as the old one. The export must notice that
    // the file itself was replaced, not that its content differs.
    writePicture(base + QStringLiteral("/Beach.jpg"), 900, 600);
    await(controller->exportPreview());
    EXPECT_FALSE(controller->output());
    EXPECT_TRUE(controller->failed());
    // The message begins with the name of the picture that stopped the export, so the user can
    // find it in a large batch.
    EXPECT_TRUE(controller->message()->startsWith(QStringLiteral("Beach.jpg: "))) << controller->message()->toStdString();
    // Hidden entries are listed too, so a leftover working folder with a dotted name would also be
    // caught.
    EXPECT_TRUE(QDir(base + QStringLiteral("/out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);
}

TEST_F(ImageToolControllerTest, OneJobAtATimeAndNoneWhileOffQuittingOrAwaitingCleanUp)
{
    auto off = makeController(false);
    // A refusal shows as an empty task, here because the module is off.
    EXPECT_FALSE(off->runJob(QStringLiteral("Reading Images"), workUntilCancelled()));

    auto controller = makeController();
    // This job cannot end by itself, so the controller is certain to be busy for the checks that
    // follow.
    const auto running = controller->runJob(QStringLiteral("Reading Images"), workUntilCancelled());
    ASSERT_TRUE(running);
    EXPECT_TRUE(controller->isBusy());
    EXPECT_EQ(controller->progress().phase, QStringLiteral("Reading Images"));
    EXPECT_FALSE(controller->runJob(QStringLiteral("Checking Destination"), workUntilCancelled()));
    controller->cancel();
    // Cancelling is a request: the message changes at once while the job is still running, and it
    // changes again when the job has settled.
    EXPECT_EQ(controller->message(),
              QStringLiteral("Cancelling. Waiting for the current image and any output cleanup to finish."));
    await(running);
    EXPECT_FALSE(controller->isBusy());
    // A job ended by the user counts as cancelled, not as failed.
    EXPECT_FALSE(controller->failed());
    EXPECT_EQ(controller->message(), QStringLiteral("Cancelled. Any unfinished output created by this operation was removed."));

    // After terminate no job may start, until a quit that was called off is reported with
    // resumeAfterCancelledQuit. Without that call the next job below would be refused too.
    controller->terminate();
    EXPECT_FALSE(controller->runJob(QStringLiteral("Reading Images"), workUntilCancelled()));
    controller->resumeAfterCancelledQuit();

    // Output that could not be removed blocks the tool until the user keeps it; a reset does not clear it.
    await(controller->runJob(QStringLiteral("Exporting Images"),
                             workEnding(std::unexpected(ImageToolFailure(ArchiveError::cleanupIncomplete(QStringLiteral("/x/Converted Images")))))));
    // The issue holds the path of the output left behind, taken from the error that ended the job.
    EXPECT_EQ(controller->cleanupIssue(), QStringLiteral("/x/Converted Images"));
    EXPECT_FALSE(controller->runJob(QStringLiteral("Reading Images"), workUntilCancelled()));
    // Switching off and on resets the tool, yet the issue has to survive, because the files it
    // names are still on disk.
    controller->setEnabled(false);
    controller->setEnabled(true);
    EXPECT_TRUE(controller->cleanupIssue());
    EXPECT_TRUE(controller->failed());
    controller->dismissCleanupIssue();
    EXPECT_FALSE(controller->failed());
    // That a new job starts shows that the dismissal lifted the block. It is cancelled and awaited
    // so that no work outlives the test.
    auto again = controller->runJob(QStringLiteral("Reading Images"), workUntilCancelled());
    ASSERT_TRUE(again);
    controller->cancel();
    await(again);
}

TEST_F(ImageToolControllerTest, LateProgressOfAnEndedJobIsDropped)
{
    auto controller = makeController();
    // This shared slot keeps the first job's progress callback after the job has ended, so the
    // test can call it late.
    std::shared_ptr<ImageToolProgress> kept = std::make_shared<ImageToolProgress>();
    await(controller->runJob(QStringLiteral("Reading Images"),
                             [kept](const ArchiveCancellation&, const ImageToolProgress& progress) {
                                 *kept = progress;
                                 // The result is an empty destination; the test needs only that
                                 // the job ends successfully and at once.
                                 return QtFuture::makeReadyFuture(ImageToolController::Outcome(
                                     ImageToolController::Result(ArchiveDestination{})));
                             }));
    // A second job is running when the late report arrives, so there is a progress value that the
    // report could wrongly overwrite.
    const auto idle = controller->runJob(QStringLiteral("Checking Destination"), workUntilCancelled());
    ASSERT_TRUE(idle);
    (*kept)(ArchiveProgress{QStringLiteral("Reading Images"), QStringLiteral("late.jpg"), 3, 4, 0});
    // A report may be delivered through the event loop. Without this turn the check below could
    // pass merely because the report had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->progress().phase, QStringLiteral("Checking Destination"));
    controller->cancel();
    await(idle);
}

TEST_F(ImageToolControllerTest, SwitchingOffDuringAJobEmptiesTheToolAndResetsWhenItSettles)
{
    auto controller = makeController();
    await(controller->load({base + QStringLiteral("/Beach.jpg")}));
    ASSERT_EQ(controller->inputs().size(), 1);
    const auto running = controller->runJob(QStringLiteral("Preparing Preview"), workUntilCancelled());
    ASSERT_TRUE(running);
    // The pictures are gone at once, but the job can only be asked to stop, so the tool is still
    // cancelling until it settles.
    controller->setEnabled(false);
    EXPECT_TRUE(controller->inputs().isEmpty());
    EXPECT_TRUE(controller->isCancelling());
    await(running);
    // The usual message about a cancelled job must not remain on a tool that is switched off.
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
}

TEST_F(ImageToolControllerTest, OptionsAreRestoredSavedAndAnUnreadableRecordIsKeptAside)
{
    const QString key = QString::fromLatin1(ImageToolController::optionsKey);
    // Unreadable, too large or invalid: the defaults, and the stored value is left as it was.
    for (const QByteArray& stored : {QByteArray("{not json"), QByteArray(3000, ' '),
                                     QByteArray(R"({"format":"JPEG","quality":5,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":10240})")}) {
        defaults.setValue(key, stored);
        EXPECT_EQ(makeController()->options(), ImageToolOptions{});
        // Loading must not replace a record it could not use; the value is still there for the
        // user, or for a version that can read it.
        EXPECT_EQ(defaults.value(key)->toByteArray(), stored);
    }

    defaults.setValue(key, QByteArray("{not json"));
    auto controller = makeController();
    ImageToolOptions options;
    options.format = ImageToolFormat::png;
    options.maximumEdge = 1200;
    controller->setOptions(options);
    controller->saveOptions();
    // Saving is the moment at which the unusable record would be lost, so it is first copied to a
    // second key with the suffix ".recovery".
    EXPECT_EQ(defaults.value(key + QStringLiteral(".recovery"))->toByteArray(), QByteArray("{not json"));
    // A new controller over the same defaults reads the options back, which shows that they were
    // really stored.
    EXPECT_EQ(makeController()->options(), options);

    // Invalid options are never stored.
    options.quality = 5;
    controller->setOptions(options);
    controller->saveOptions();
    // The refused save left the earlier record in place, so its quality of 85 comes back instead
    // of 5.
    EXPECT_EQ(makeController()->options().quality, 85);
}

TEST_F(ImageToolControllerTest, AnUnusableOutputNameDisablesExport)
{
    auto controller = makeController();
    prepareAll(*controller);
    // The three names fail for different reasons: a slash, a trailing period and no name at all.
    for (const QString& name : {QStringLiteral("a/b"), QStringLiteral("Trailing."), QString()}) {
        controller->setOutputName(name);
        EXPECT_EQ(controller->outputNameIssue(),
                  QStringLiteral("Use one new folder name without slashes, reserved names, or a trailing space or period."))
            << name.toStdString();
        EXPECT_FALSE(controller->canExport());
        EXPECT_FALSE(controller->plannedOutputPath());
    }
    controller->setOutputName(QStringLiteral("Holiday"));
    // A usable name is enough to allow the export again; the preview and the destination stayed
    // valid all along.
    EXPECT_TRUE(controller->canExport());

    // Removing the last input drops the preview and leaves nothing to prepare.
    controller->removeInput(controller->inputs().first().id());
    EXPECT_FALSE(controller->preview());
    EXPECT_FALSE(controller->canPreparePreview());
}

TEST_F(ImageToolControllerTest, TheAutomaticPreviewChecksThePicturesFolderThenPreviewsOnceAndNeverRepeatsAFailure)
{
    // With the default name taken in `base`, the first free one is "Converted Images 2".
    QDir(base).mkpath(QStringLiteral("Converted Images"));
    EXPECT_EQ(ImageToolController::freeOutputName(base), QStringLiteral("Converted Images 2"));

    auto controller = makeController();
    await(controller->load({base + QStringLiteral("/Beach.jpg")}));
    controller->scheduleAutomaticPreview();
    // With no destination chosen yet, the picture's own folder is checked first, and that job
    // starts within the call.
    EXPECT_EQ(controller->progress().phase, QStringLiteral("Checking Destination"));
    await(controller->task());
    ASSERT_TRUE(controller->destination());
    EXPECT_EQ(controller->destination()->path, base);

    // A burst of changes starts one preview, after the last.
    int previews = 0;
    // Progress changes several times during one preview. The report without an item is the one
    // made at the start, before a picture is named, so counting it counts previews and not
    // pictures.
    QObject::connect(controller.get(), &ImageToolController::progressChanged, controller.get(), [&] {
        if (controller->isBusy() && controller->progress().phase == QStringLiteral("Preparing Preview")
            && controller->progress().item.isEmpty())
            ++previews;
    });
    for (qint64 quality : {70, 71, 72}) {
        ImageToolOptions options = controller->options();
        options.quality = quality;
        controller->setOptions(options);
        controller->scheduleAutomaticPreview();
    }
    // The calls above only schedule: the preview waits for a short pause, and each further call
    // within it postpones the start.
    EXPECT_FALSE(controller->isBusy());
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->isPreviewCurrent(); }, 20000)) << "the automatic preview";
    EXPECT_EQ(previews, 1);
    // The one preview was made with the last of the three values, not with the first.
    EXPECT_EQ(controller->preview()->results.first().quality, 72);

    // A preview that failed is not tried again for the same pictures and options.
    QFile::remove(base + QStringLiteral("/Beach.jpg"));
    ImageToolOptions options = controller->options();
    // A quality not tried before makes this a new combination, so the automatic preview gets one
    // attempt, which fails because the file is gone.
    options.quality = 60;
    controller->setOptions(options);
    controller->scheduleAutomaticPreview();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return controller->failed(); }, 20000)) << "the failing preview";
    controller->scheduleAutomaticPreview();
    // Neither the pictures nor the options changed since the failure, so nothing is scheduled.
    // Otherwise a view that schedules after each change could repeat the same failure endlessly.
    EXPECT_FALSE(controller->isPreviewScheduled());
    EXPECT_FALSE(controller->isBusy());
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

TEST_F(ImageToolControllerTest, OnlyTheExportJobIsTrackedAndItsEndOrARefusalIsShown)
{
    auto controller = makeController();
    QList<ExportEnd> ends;
    int starts = 0;
    // The controller calls this when an export starts and keeps the returned function to report
    // how it ended. That function may answer with a problem text; here it always does, which is
    // what trackingIssue shows below.
    controller->trackExport = [&]() -> std::expected<ExportFinish, QString> {
        ++starts;
        return ExportFinish{[&](ExportEnd end) -> std::optional<QString> {
            ends.push_back(end);
            return QStringLiteral("The export result could not be reported to Task Monitor. Review the result in Image Tools.");
        }};
    };
    prepareAll(*controller);
    EXPECT_EQ(starts, 0) << "reading, previewing and choosing a destination are not tracked";
    await(controller->exportPreview());
    ASSERT_TRUE(controller->output());
    EXPECT_EQ(starts, 1);
    // The end is reported exactly once, and a problem with reporting it does not turn the finished
    // export into a failed one.
    EXPECT_EQ(ends, QList<ExportEnd>{ExportEnd::finished});
    EXPECT_EQ(controller->trackingIssue(),
              QStringLiteral("The export result could not be reported to Task Monitor. Review the result in Image Tools."));

    // A refused start is said, and the export still runs.
    controller->trackExport = []() -> std::expected<ExportFinish, QString> {
        return std::unexpected(QStringLiteral("Task Monitor already has 32 active tasks. Stop tracking a task before adding another."));
    };
    controller->reset();
    prepareAll(*controller);
    EXPECT_EQ(controller->trackingIssue(), std::nullopt) << "cleared when a job starts";
    // The first export left "Converted Images" in the "out" folder, so the second needs a name of
    // its own.
    controller->setOutputName(QStringLiteral("Second Batch"));
    auto task = controller->exportPreview();
    // Read before the job is awaited: the refusal is known as soon as the export starts. The
    // tracker's own text follows a sentence saying that this export is not tracked.
    EXPECT_EQ(controller->trackingIssue(), QStringLiteral("This export is not tracked. Task Monitor already has 32 active "
                                                          "tasks. Stop tracking a task before adding another."));
    await(task);
    EXPECT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
}

} // namespace
} // namespace talvorn
