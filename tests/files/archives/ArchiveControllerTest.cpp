/*
 * Tests the archive controller from stored settings through listing, choosing a destination and
 * writing output, with a real engine on files in a temporary folder. Work runs as jobs, one at a
 * time: a call that starts one returns a task, or an empty optional when the job is refused, and
 * the outcome reaches the controller while the main thread serves events. The tests therefore wait
 * with await() or a loop of their own before reading state. Where timing or a certain error
 * matters, startJob() gets hand-made work instead of the engine's. Trashing and copying go to
 * fixture callbacks that record them.
 */
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/files/archives/ArchiveNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Waits, serving the main thread's events, until the job's value or error was applied and it settled.
void await(const std::optional<ArchiveController::Task>& task)
{
    // An ASSERT returns from this helper only. A refused job is reported as a failure here, but
    // the calling test carries on.
    ASSERT_TRUE(task.has_value());
    QElapsedTimer waited;
    waited.start();
    while (!task->isFinished() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(task->isFinished());
    // One more pass serves events that were still queued when the task finished, so the state read
    // after await() is settled.
    QCoreApplication::processEvents();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the missing parent folders, so "/Photos/deep/b.txt" can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A job whose work waits until it is cancelled, then ends as the engine's operations do.
ArchiveController::Work workUntilCancelled(std::shared_ptr<std::atomic_bool> started = {})
{
    // The flag is shared because the work runs on another thread and may outlive the caller's
    // scope. It may be null when a test does not care whether the work has begun.
    return [started](const ArchiveCancellation& cancellation, const ArchiveProgressHandler&) {
        // The cancellation is captured by value, so the pooled work keeps its own handle after
        // this lambda has returned.
        return QtConcurrent::run([cancellation, started]() -> ArchiveController::Outcome {
            if (started)
                started->store(true);
            while (!isCancelled(cancellation))
                QThread::msleep(5);
            return std::unexpected(ArchiveFailure(ArchiveError::cancelled()));
        });
    };
}

// The future is finished before startJob() even sees it, so a test can feed in any value or error
// without the engine. The outcome still has to be awaited before the controller's state is read.
ArchiveController::Work workEnding(ArchiveController::Outcome outcome)
{
    return [outcome](const ArchiveCancellation&, const ArchiveProgressHandler&) {
        return QtFuture::makeReadyFuture(outcome);
    };
}

class ArchiveControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        writeFile(base + QStringLiteral("/Photos/a.txt"), "alpha");
        // Photos holds two files, one of them in a subfolder: the file count and the nested path
        // are checked later.
        writeFile(base + QStringLiteral("/Photos/deep/b.txt"), QByteArray(5000, 'b'));
    }

    // Trashed paths and copied text land in the fixture, and copyAccepted decides whether a copy
    // reports success. The state callback is attached before setEnabled(), so changes made by
    // switching on are counted too.
    std::unique_ptr<ArchiveController> makeController(bool enabled = true)
    {
        auto controller = std::make_unique<ArchiveController>(ArchiveController::Dependencies{
            defaults, engine, [this](const OtherArchiveListing& listing) { trashed.append(listing.paths); }, {},
            [this](const QString& text) {
                copied = text;
                return copyAccepted;
            }});
        controller->onStateChanged = [this] { ++stateCalls; };
        controller->setEnabled(enabled);
        return controller;
    }

    // Writes a gzip-compressed tar whatever the name says, which lets a test give it a ".ZIP"
    // suffix. Running in the base folder keeps the stored paths relative, so the archive has the
    // given folder as its single top entry. It needs python3 on the path.
    void makeTarGz(const QString& name, const QString& folder)
    {
        QProcess tar;
        tar.setWorkingDirectory(base);
        tar.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import tarfile,sys; t=tarfile.open(sys.argv[1],'w:gz'); t.add(sys.argv[2]); t.close()"), name,
                   folder});
        ASSERT_TRUE(tar.waitForFinished(30000));
        ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    }

    QString base;
    platform::FakeDefaults defaults;
    std::shared_ptr<ArchiveEngine> engine = std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>());
    QStringList trashed;
    QString copied;
    bool copyAccepted = true;
    int stateCalls = 0;
};

TEST(ArchiveNamesTest, CutsTheArchivePartOnceAndNumbersATakenName)
{
    // Volume endings such as ".part1.rar", ".zip.001" and ".r07" go as a whole, and case does not
    // matter. Otherwise just the last archive ending is cut, so "a.b.c.zip" keeps its inner dots.
    // A name with nothing left becomes "Extracted", and an ending that is not an archive's stays.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Photos.tar.gz"), QStringLiteral("Photos")},   {QStringLiteral("Film.part1.rar"), QStringLiteral("Film")},
        {QStringLiteral("Backup.zip.001"), QStringLiteral("Backup")},  {QStringLiteral("Notes.RAR"), QStringLiteral("Notes")},
        {QStringLiteral("a.b.c.zip"), QStringLiteral("a.b.c")},        {QStringLiteral("old.r07"), QStringLiteral("old")},
        {QStringLiteral(".zip"), QStringLiteral("Extracted")},         {QStringLiteral("README"), QStringLiteral("README")},
        {QStringLiteral("disk.toolongext"), QStringLiteral("disk.toolongext")},
    };
    for (const auto& [file, folder] : cases)
        EXPECT_EQ(archiveFolderName(file), folder) << file.toStdString();

    QSet<QString> taken{QStringLiteral("/d/Holiday"), QStringLiteral("/d/Holiday 2")};
    const ArchiveItemExists exists = [&taken](const QString& path) { return taken.contains(path); };
    // "Holiday" and "Holiday 2" are taken, so the first free number is 3. A free name gets no
    // number at all.
    EXPECT_EQ(numberedArchiveName(QStringLiteral("/d"), QStringLiteral("Holiday"), exists), QStringLiteral("Holiday 3"));
    EXPECT_EQ(numberedArchiveName(QStringLiteral("/d/"), QStringLiteral("Free"), exists), QStringLiteral("Free"));
    // When every name is taken the search stops at 999 and returns that name anyway, so a result
    // does not prove that the name is free.
    EXPECT_EQ(numberedArchiveName(QStringLiteral("/d"), QStringLiteral("All"), [](const QString&) { return true; }),
              QStringLiteral("All 999"));
    taken = {QStringLiteral("/d/Archive.zip")};
    // The number goes before the extension. The lambda holds the set by reference, so it already
    // sees the newly assigned content.
    EXPECT_EQ(numberedArchiveFileName(QStringLiteral("/d"), QStringLiteral("Archive"), QStringLiteral("zip"), exists),
              QStringLiteral("Archive 2.zip"));
}

TEST(ArchiveControllerSettingsTest, ReadsTheStoredChoicesOnlyInTheirExactFormAndWritesNothingAtCreation)
{
    struct Case {
        QVariantMap stored;
        ArchiveMode mode;
        QString name;
        ArchiveCompression compression;
        bool alwaysFolder;
    };
    // The first case has nothing stored and shows the defaults. The second uses the exact stored
    // texts. The third differs from it only in letter case and must fall back to the same defaults
    // as the first.
    const std::vector<Case> cases{
        {{}, ArchiveMode::create, QStringLiteral("Archive.zip"), ArchiveCompression::deflate, false},
        {{{QStringLiteral("talvorn.zip.mode"), QStringLiteral("Extract ZIP")},
          {QStringLiteral("talvorn.zip.compression"), QStringLiteral("Store Without Compression")},
          {QStringLiteral("talvorn.archives.alwaysFolder"), true}},
         ArchiveMode::extract, QStringLiteral("Extracted Archive"), ArchiveCompression::store, true},
        {{{QStringLiteral("talvorn.zip.mode"), QStringLiteral("extract zip")},
          {QStringLiteral("talvorn.zip.compression"), QStringLiteral("store without compression")}},
         ArchiveMode::create, QStringLiteral("Archive.zip"), ArchiveCompression::deflate, false},
    };
    for (const Case& c : cases) {
        platform::FakeDefaults defaults(c.stored);
        ArchiveController controller({defaults, std::make_shared<ArchiveEngine>(std::make_shared<FileOpsLinux>())});
        EXPECT_EQ(controller.mode(), c.mode);
        EXPECT_EQ(controller.outputName(), c.name);
        EXPECT_EQ(controller.compression(), c.compression);
        EXPECT_EQ(controller.alwaysFolder(), c.alwaysFolder);
        // Compares the whole store, so neither a default written back nor a corrected value would
        // go unnoticed.
        EXPECT_EQ(defaults.persistentDomain(), c.stored);
    }
}

TEST_F(ArchiveControllerTest, MakesAZipOfAFolderThroughItsJobsAndStoresTheChoices)
{
    auto controller = makeController();
    controller->setCompression(ArchiveCompression::store);
    EXPECT_EQ(defaults.value(QStringLiteral("talvorn.zip.compression")), QVariant(QStringLiteral("Store Without Compression")));

    // Loading sources only builds the plan. Without a destination the controller must still refuse
    // to start.
    await(controller->load({base + QStringLiteral("/Photos")}));
    ASSERT_TRUE(controller->plan());
    EXPECT_EQ(controller->plan()->fileCount(), 2);
    EXPECT_EQ(controller->message(), QStringLiteral("Preview ready. Sources will be checked again when you create the ZIP."));
    EXPECT_FALSE(controller->canStart()); // no destination yet

    await(controller->chooseDestination(base));
    EXPECT_EQ(controller->message(), QStringLiteral("Destination selected. Review the new output name."));
    controller->setOutputName(QStringLiteral("Backup"));
    // The name was given without an ending; the output path adds ".zip".
    EXPECT_EQ(controller->outputPath(), base + QStringLiteral("/Backup.zip"));
    ASSERT_TRUE(controller->canStart());

    // Only growth is checked, because the number of state calls during a job depends on how often
    // it reports.
    const int callsBefore = stateCalls;
    await(controller->start());
    EXPECT_GT(stateCalls, callsBefore);
    ASSERT_TRUE(controller->output());
    EXPECT_EQ(controller->message(), QStringLiteral("Completed: ") + base + QStringLiteral("/Backup.zip"));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Backup.zip")).isFile());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);

    controller->copyOutputPath();
    EXPECT_EQ(copied, base + QStringLiteral("/Backup.zip"));
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("Output path copied."));
    // From here the copy callback reports failure, and the message must change with it even though
    // the output still exists.
    copyAccepted = false;
    controller->copyOutputPath();
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("The output path could not be copied. Try again."));

    // The same name again: the writer refuses to replace what is there, and says so.
    await(controller->start());
    // The refusal is a failure of the job, so the runtime state leaves "ready" as well.
    EXPECT_TRUE(controller->failed());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);
}

TEST_F(ArchiveControllerTest, OpensATarGzNextToItselfUnderAFreeNameAndTrashesItOnlyAfterExtracting)
{
    makeTarGz(QStringLiteral("Photos.tar.gz"), QStringLiteral("Photos"));
    // The archive's single top folder is "Photos", which is taken next to it.
    auto controller = makeController();
    // Set before opening; the trash list must stay empty until the extraction has succeeded.
    controller->setTrashesArchive(true);
    controller->openArchive(base + QStringLiteral("/Photos.tar.gz"));
    EXPECT_EQ(controller->mode(), ArchiveMode::extract);
    EXPECT_EQ(defaults.value(QStringLiteral("talvorn.zip.mode")), QVariant(QStringLiteral("Extract ZIP")));
    ASSERT_TRUE(controller->task());
    // The phase can be read without serving events first, so opening the archive starts the
    // reading job at once.
    EXPECT_EQ(controller->progress().phase, QStringLiteral("Reading GZ"));
    QElapsedTimer waited;
    waited.start();
    // One task is not enough to wait for here: after the listing a destination still has to be
    // chosen. The loop ends when a destination is set and no job is running.
    while ((!controller->destination() || controller->isBusy()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(controller->other());
    ASSERT_TRUE(controller->destination());
    EXPECT_EQ(controller->outputName(), QStringLiteral("Photos 2"));
    EXPECT_EQ(controller->message(), QStringLiteral("Destination selected. Review the new output name."));
    EXPECT_TRUE(trashed.isEmpty());

    await(controller->start());
    ASSERT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
    EXPECT_EQ(controller->output()->url.path(), base + QStringLiteral("/Photos 2"));
    // The new name replaces the archive's top folder instead of wrapping it: the file is at
    // "Photos 2/deep/b.txt", not at "Photos 2/Photos/deep/b.txt".
    QFile extracted(base + QStringLiteral("/Photos 2/deep/b.txt"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray(5000, 'b'));
    EXPECT_EQ(trashed, QStringList{base + QStringLiteral("/Photos.tar.gz")});
}

// A tar.gz that expands past 1,000 times its size stops with nothing kept; choosing Extract again is
// the user's confirmation and extracts it whole.
TEST_F(ArchiveControllerTest, AnArchiveThatExpandsPastAThousandTimesItsSizeStopsUntilExtractIsChosenAgain)
{
    writeFile(base + QStringLiteral("/Zeros/zeros.bin"), QByteArray(40'000'000, '\0'));
    makeTarGz(QStringLiteral("Zeros.tar.gz"), QStringLiteral("Zeros"));
    // Checks the premise of the test: at a ratio of 1,000 the archive has to be smaller than
    // 40,000 bytes for 40,000,000 bytes of zeros to pass the limit. If the compression ever gave
    // less, the test would stop here and not at a confusing later check.
    ASSERT_LT(QFileInfo(base + QStringLiteral("/Zeros.tar.gz")).size() * OtherArchiveListing::expansionRatio, 40'000'000);
    auto controller = makeController();
    controller->openArchive(base + QStringLiteral("/Zeros.tar.gz"));
    QElapsedTimer waited;
    waited.start();
    // Listing succeeds even though the archive expands so far; the limit takes effect only when
    // extraction starts.
    while ((!controller->destination() || controller->isBusy()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(controller->other()) << "the archive was not listed";
    ASSERT_TRUE(controller->destination()) << "no destination was chosen";

    await(controller->start());
    EXPECT_FALSE(controller->output());
    EXPECT_TRUE(controller->message().value_or(QString()).startsWith(QStringLiteral("This archive expands to more than ")))
        << controller->message().value_or(QString()).toStdString();
    // "Zeros" is taken by the source folder, so the output would have been "Zeros 2". It must not
    // be left behind half written.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Zeros 2")));

    // Nothing is called between the two starts, because the repeated start itself is the
    // confirmation.
    await(controller->start());
    ASSERT_TRUE(controller->output()) << controller->message().value_or(QString()).toStdString();
    EXPECT_EQ(QFileInfo(controller->output()->url.path() + QStringLiteral("/zeros.bin")).size(), 40'000'000);
}

TEST_F(ArchiveControllerTest, AZipNamedFileItsReaderRefusesIsListedByTheOtherReader)
{
    // The content is a gzip-compressed tar, so only the name claims to be a ZIP; the capital
    // letters check the suffix without regard to case.
    makeTarGz(QStringLiteral("odd.ZIP"), QStringLiteral("Photos"));
    auto controller = makeController();
    controller->setMode(ArchiveMode::extract);
    // Source folders belong to create mode, so in extract mode load() returns no task.
    EXPECT_FALSE(controller->load({base + QStringLiteral("/Photos")}));
    await(controller->loadArchive(base + QStringLiteral("/odd.ZIP")));
    EXPECT_TRUE(controller->other());
    // The two readers fill different results: contents() stays empty and other() holds the
    // listing. The first reader's refusal must not show as a failure.
    EXPECT_FALSE(controller->contents());
    EXPECT_FALSE(controller->failed());
    EXPECT_EQ(controller->lastArchive(), base + QStringLiteral("/odd.ZIP"));
}

TEST_F(ArchiveControllerTest, RunsOneJobAtATimeAndNoneOnceTerminating)
{
    auto controller = makeController();
    auto started = std::make_shared<std::atomic_bool>(false);
    auto first = controller->startJob(QStringLiteral("Waiting"), QUuid::createUuid(), workUntilCancelled(started));
    ASSERT_TRUE(first);
    // A second job is refused, not queued: the caller gets an empty optional and its work is never
    // called.
    EXPECT_FALSE(controller->startJob(QStringLiteral("Second"), QUuid::createUuid(), workUntilCancelled()));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    controller->setMode(ArchiveMode::extract); // ignored while busy
    EXPECT_EQ(controller->mode(), ArchiveMode::create);

    // Terminating only asks the running work to stop. The controller stays in its cancelling state
    // until that work has ended, which is why the message speaks of waiting.
    controller->terminate();
    EXPECT_TRUE(controller->isCancelling());
    EXPECT_EQ(controller->message(), QStringLiteral("Cancelling. Waiting for the operation and any output cleanup to finish."));
    await(first);
    // A cancelled job settles with its own message and does not count as a failure.
    EXPECT_FALSE(controller->failed());
    EXPECT_EQ(controller->message(), QStringLiteral("Cancelled. Any unfinished output created by this operation was removed."));
    // No job is running any more, so this refusal comes from the termination alone.
    EXPECT_FALSE(controller->startJob(QStringLiteral("Late"), QUuid::createUuid(), workUntilCancelled()));
}

TEST_F(ArchiveControllerTest, SwitchingOffDuringAJobClearsAtOnceAndResetsWhenItSettles)
{
    auto controller = makeController();
    await(controller->chooseDestination(base));
    ASSERT_TRUE(controller->destination());
    auto job = controller->startJob(QStringLiteral("Waiting"), QUuid::createUuid(), workUntilCancelled());
    // Two steps are checked: the destination goes at once, but the state stays active while the
    // cancelled work is still ending. Only when the job settles does it become disabled, with no
    // message left.
    controller->setEnabled(false);
    EXPECT_TRUE(controller->isCancelling());
    EXPECT_FALSE(controller->destination());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    await(job);
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    EXPECT_FALSE(controller->message());
}

TEST_F(ArchiveControllerTest, ACancelledPreviewDropsItsValueAndAPasswordErrorAsksForOne)
{
    auto controller = makeController();
    controller->setMode(ArchiveMode::extract);
    // A value that arrives after its job was cancelled is not applied.
    auto promise = std::make_shared<QPromise<ArchiveController::Outcome>>();
    auto job = controller->startJob(QStringLiteral("Reading ZIP Preview"), QUuid::createUuid(),
                                    [promise](const ArchiveCancellation&, const ArchiveProgressHandler&) {
                                        promise->start();
                                        return promise->future();
                                    });
    controller->cancel();
    // An uncancelled job with this value would have set a destination, so an empty destination()
    // below proves that it was dropped.
    promise->addResult(ArchiveController::Result(ArchiveDestination{}));
    promise->finish();
    await(job);
    EXPECT_FALSE(controller->destination());
    EXPECT_FALSE(controller->failed());

    // No such file exists, so this is an ordinary failure, in contrast to the password error that
    // follows.
    await(controller->loadArchive(base + QStringLiteral("/missing.7z")));
    EXPECT_TRUE(controller->failed());
    await(controller->startJob(QStringLiteral("Reading 7Z"), QUuid::createUuid(),
                               workEnding(std::unexpected(ArchiveFailure(OtherArchiveError::needsPassword())))));
    EXPECT_TRUE(controller->asksPassword());
    EXPECT_EQ(controller->message(), OtherArchiveError::needsPassword().message);
    // The request for a password is not enough; a retry becomes possible once one has been
    // entered.
    EXPECT_FALSE(controller->canRetryWithPassword());
    controller->setPassword(QStringLiteral("secret"));
    EXPECT_TRUE(controller->canRetryWithPassword());
    EXPECT_FALSE(controller->canStart()); // still no destination
    await(controller->chooseDestination(base));
    // There is still no listing, so starting is allowed here on the strength of the password retry
    // and the destination.
    EXPECT_TRUE(controller->canStart());
    const auto retry = controller->start();
    EXPECT_EQ(controller->progress().phase, QStringLiteral("Reading 7Z")); // read again, not extracted
    // The file is still missing, so nothing is expected of the outcome; the wait just keeps the
    // job from running on past the test.
    await(retry);
}

TEST_F(ArchiveControllerTest, AFailedCleanupStaysUntilKeptAndOldProgressIsDropped)
{
    auto controller = makeController();
    const QString partial = base + QStringLiteral("/Half.zip");
    // The error carries the path of the partial output, which the controller must remember until
    // the user deals with it.
    await(controller->startJob(QStringLiteral("Creating ZIP"), QUuid::createUuid(),
                               workEnding(std::unexpected(ArchiveFailure(ArchiveError::cleanupIncomplete(partial))))));
    EXPECT_TRUE(controller->failed());
    EXPECT_EQ(controller->cleanupIssue(), partial);
    const QString sentence = ArchiveError::cleanupIncomplete(partial).message;
    EXPECT_EQ(controller->message(), sentence);
    // A reset normally clears the state, but it must not hide that a partial file is still on
    // disk.
    controller->reset();
    EXPECT_EQ(controller->message(), sentence);

    // Keeps the progress handler beyond the life of its job, so that it can be called once the job
    // is over.
    ArchiveProgressHandler late;
    await(controller->startJob(QStringLiteral("Checking Destination"), QUuid::createUuid(),
                               [&late](const ArchiveCancellation&, const ArchiveProgressHandler& progress) {
                                   late = progress;
                                   return QtFuture::makeReadyFuture(ArchiveController::Outcome(ArchiveDestination{}));
                               }));
    // A later job that succeeds does not clear the issue either; only keepPartialOutput() does so
    // in this test.
    EXPECT_EQ(controller->cleanupIssue(), partial);
    ArchiveProgress report;
    report.phase = QStringLiteral("Stale");
    // The report belongs to a finished job, so it must not change the phase, not even after the
    // queued events have run.
    late(report);
    QCoreApplication::processEvents();
    EXPECT_NE(controller->progress().phase, QStringLiteral("Stale"));

    controller->keepPartialOutput();
    EXPECT_FALSE(controller->cleanupIssue());
    EXPECT_FALSE(controller->message());
    EXPECT_FALSE(controller->failed());
}

TEST_F(ArchiveControllerTest, AControllerThatGoesDuringAJobAppliesNothingAndItsWorkIsCancelled)
{
    auto controller = makeController();
    auto promise = std::make_shared<QPromise<ArchiveController::Outcome>>();
    // Receives a copy of the handle given to the work, which stays usable after the controller is
    // gone.
    ArchiveCancellation seen;
    auto job = controller->startJob(QStringLiteral("Extracting ZIP"), QUuid::createUuid(),
                                    [promise, &seen](const ArchiveCancellation& cancellation, const ArchiveProgressHandler&) {
                                        seen = cancellation;
                                        promise->start();
                                        return promise->future();
                                    });
    ASSERT_TRUE(job);
    // Destroying the controller must cancel the running job at once, with no events served in
    // between.
    controller.reset();
    EXPECT_TRUE(isCancelled(seen));
    // The value now arrives with no controller to take it. The task must still finish, and
    // applying the value to the destroyed object would be a use after free.
    promise->addResult(ArchiveController::Result(ArchiveDestination{}));
    promise->finish();
    QElapsedTimer waited;
    waited.start();
    while (!job->isFinished() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(job->isFinished());
}

TEST_F(ArchiveControllerTest, JudgesTheOutputNameByMode)
{
    auto controller = makeController();
    struct Case {
        ArchiveMode mode;
        QString name;
        bool accepted;
    };
    // Create mode accepts a name that already ends in ".ZIP". Slashes, metadata names such as
    // "._x" and "__MACOSX", and a trailing space or period are turned down.
    const std::vector<Case> cases{
        {ArchiveMode::create, QStringLiteral("Backup"), true},     {ArchiveMode::create, QStringLiteral("Backup.ZIP"), true},
        {ArchiveMode::create, QStringLiteral("a/b"), false},       {ArchiveMode::create, QStringLiteral("._x"), false},
        {ArchiveMode::extract, QStringLiteral("Backup"), true},    {ArchiveMode::extract, QStringLiteral("__MACOSX"), false},
        {ArchiveMode::extract, QStringLiteral("name "), false},    {ArchiveMode::extract, QStringLiteral("name."), false},
    };
    for (const Case& c : cases) {
        // The mode is set before the name, because the name is judged by the current mode and each
        // mode has a default name of its own.
        controller->setMode(c.mode);
        controller->setOutputName(c.name);
        // An empty problem means that the name is accepted, hence the negation.
        EXPECT_EQ(!controller->outputNameProblem(), c.accepted) << c.name.toStdString();
    }
    controller->setMode(ArchiveMode::create);
    controller->setOutputName(QStringLiteral("a/b"));
    EXPECT_EQ(controller->outputNameProblem(),
              QStringLiteral("Use one new name without slashes, reserved metadata names, or a trailing space or period."));
    // No output was made in this test, so revealing it has to end in the message and not in a call
    // with an empty path.
    controller->revealOutput();
    EXPECT_EQ(controller->actionMessage(), QStringLiteral("The completed output is no longer at its original path."));
}

} // namespace
} // namespace talvorn
