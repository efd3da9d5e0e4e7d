/*
 * Runs a FileToolRunner through whole jobs, from run() to the settled state, with a small QObject
 * that owns the runner and records what it is told. Worker threads report progress and resolve a
 * QPromise, and the tests wait for the task and process events before they read the message,
 * output and runtime state. A shared counter holds a worker at a chosen step, so a test can cancel
 * or look around while the work is known to be unfinished. The last test lets a job write a real
 * file, to show what is on disk before and after it is published.
 */
#include "TALVORN/output/FileToolRunner.h"

#include "TALVORN/output/HiddenOutputFile.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace talvorn {
namespace {

// The error half of Outcome. It keeps the ArchiveError whole beside a copy of its message, so the
// sentence, the question whether it was a cancel and the error's details can each be read from it.
struct TestFailure {
    ArchiveError error;
    QString message;

    // Not explicit, so an ArchiveError converts to a TestFailure wherever one is expected.
    TestFailure(ArchiveError e) // NOLINT(google-explicit-constructor)
        : error(e)
        , message(e.message)
    {
    }
    bool isCancellation() const { return error.isCancellation(); }
    // Points into this object, so it is never null but is good only as long as the failure itself
    // lives.
    const ArchiveError* archiveError() const { return &error; }
};

using Outcome = std::expected<ArchiveOutput, TestFailure>;
using Runner = FileToolRunner<Outcome>;

// A tool's controller as the runner sees it: it counts what the runner told it, in order.
class Owner : public QObject, public Runner {
    Q_OBJECT

public:
    // QObject is listed before Runner, so it is already built when the runner receives this. The
    // callbacks touch members that are built after both bases, so they may run only once those
    // members exist.
    Owner()
        : Runner(this, {.cancelling = QStringLiteral("Cancelling the test job.")},
                 {.applied =
                      [this](const ArchiveOutput& output, bool cancelled) {
                          appliedCancelled = cancelled;
                          complete(output, QStringLiteral("Written."));
                      },
                  .dropped = [] {},
                  .cleared = [this] { ++cleared; }})
    {
        // The signal and the plain callback append to the same list, so a test can check which of
        // the two came first, not just that both came.
        connect(this, &Owner::stateChanged, this, [this] { events.append(QStringLiteral("published")); });
        // Records what progress() shows at the moment of the signal, not the report as the worker
        // sent it.
        connect(this, &Owner::progressChanged, this, [this] { reports.append(progress().completedItems); });
        onStateChanged = [this] { events.append(QStringLiteral("runtime")); };
        // Comes after the hooks are in place, so what enabling announces can land in events too. A
        // test that compares the list clears it first.
        setEnabled(true);
    }

    using Runner::canBegin;
    using Runner::run;
    using Runner::startExportTracking;

    std::function<void()> onStateChanged;
    QStringList events;
    QList<qint64> reports;
    // Empty until a value is applied, then the cancelled flag that came with it. This tells
    // "applied, not cancelled" from "never applied".
    std::optional<bool> appliedCancelled;
    int cleared = 0;

Q_SIGNALS:
    void stateChanged();
    void progressChanged();
};

// A job on its own thread whose steps the test releases one at a time.
struct SteppedJob {
    std::shared_ptr<QPromise<Outcome>> promise = std::make_shared<QPromise<Outcome>>();
    // The highest step that may run. At 0 the worker waits before step 1; setting it to 3 lets
    // steps 1 to 3 go at once.
    std::atomic_int allowed{0};
    std::atomic_bool sawCancel{false};
    std::thread thread;

    // Also covers a test that returns early on a failed assertion: 1000 is above every step used
    // here, so a waiting worker moves on and can be joined. Destroying a thread that is still
    // joinable would end the process, and the worker uses this object's members until it is done.
    ~SteppedJob()
    {
        allowed = 1000;
        if (thread.joinable())
            thread.join();
    }

    // Waits (bounded) until step `n` may run; false once cancelled or after ten seconds.
    bool await(int n, const ArchiveCancellation& cancellation)
    {
        for (int i = 0; i < 1000 && allowed.load() < n; ++i) {
            // Checked before every 10 ms sleep, so a waiting worker notices a cancel within about
            // one round.
            if (cancellation()) {
                sawCancel = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Asks once more, because a cancel may arrive together with the release of the step.
        // sawCancel is set only by a cancel met while waiting.
        return !cancellation();
    }
};

// A fatal assertion in here returns from this helper only, so the calling test goes on to its own
// checks.
void settle(const std::optional<Runner::Task>& task)
{
    ASSERT_TRUE(task.has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return task->isFinished(); }, 10000)) << "the test job to settle";
    // A finished task may still have events queued for the owner; they must run before the caller
    // looks at its state.
    QCoreApplication::processEvents();
}

// Only describes an output. No file is made, so a path such as /nowhere/out will do.
ArchiveOutput outputAt(const QString& path)
{
    ArchiveOutput output;
    output.url = QUrl::fromLocalFile(path);
    output.fileCount = 1;
    return output;
}

TEST(FileToolRunnerTest, ProgressArrivesInOrderAndNoneAfterTheJobSettled)
{
    Owner owner;
    SteppedJob job;
    // Keeps a copy of the progress callback past the end of the job, to be called by hand once
    // everything has settled.
    Runner::Job::Progress late;
    const auto task = owner.run(QStringLiteral("Counting"), [&](const ArchiveCancellation& cancellation,
                                                                    const Runner::Job::Progress& progress) {
        late = progress;
        // The cancellation and progress parameters are references that may end with this call, so
        // the thread takes copies. The job outlives the thread and can be captured by reference.
        job.thread = std::thread([&job, cancellation, progress] {
            for (int step = 1; step <= 3; ++step) {
                if (!job.await(step, cancellation))
                    break;
                ArchiveProgress report;
                report.phase = QStringLiteral("Counting");
                report.completedItems = step;
                report.totalItems = 3;
                progress(report);
            }
            // Reached after a cancelled wait as well, so the future finishes either way. The
            // result has to be added before finish(), since a finished promise takes no more.
            job.promise->start();
            job.promise->addResult(Outcome(outputAt(QStringLiteral("/nowhere/out"))));
            job.promise->finish();
        });
        return job.promise->future();
    });
    ASSERT_TRUE(task);
    // Certain to hold here: allowed is still 0, so the worker cannot get past step 1.
    EXPECT_TRUE(owner.isBusy());
    EXPECT_EQ(owner.progress().phase, QStringLiteral("Counting"));
    EXPECT_FALSE(owner.run(QStringLiteral("Second"), {})) << "one job at a time";
    job.allowed = 3;
    settle(task);
    EXPECT_EQ(owner.reports, (QList<qint64>{0, 1, 2, 3})) << "the begin's empty progress, then each report in order";
    EXPECT_EQ(owner.message(), QStringLiteral("Written."));
    EXPECT_EQ(owner.runtimeState(), ModuleRuntimeState::ready);

    // A report that crosses after the job settled changes nothing.
    ArchiveProgress stale;
    stale.completedItems = 99;
    late(stale);
    // Gives a report that was queued rather than applied at once its chance to arrive, so the
    // checks below would catch it.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.reports.last(), 3);
    EXPECT_EQ(owner.progress().completedItems, 3);
}

// No step is ever released here, so the worker sits in await() until the cancel reaches it and
// then resolves with a cancelled error instead of an output.
TEST(FileToolRunnerTest, CancelMidJobStopsTheWorkAndSaysSo)
{
    Owner owner;
    SteppedJob job;
    const auto task = owner.run(QStringLiteral("Waiting"), [&](const ArchiveCancellation& cancellation,
                                                                   const Runner::Job::Progress&) {
        job.thread = std::thread([&job, cancellation] {
            job.promise->start();
            if (job.await(1, cancellation))
                job.promise->addResult(Outcome(outputAt(QStringLiteral("/nowhere/out"))));
            else
                job.promise->addResult(Outcome(std::unexpected(TestFailure(ArchiveError::cancelled()))));
            job.promise->finish();
        });
        return job.promise->future();
    });
    ASSERT_TRUE(task);
    // Drops what enabling and starting announced, so the comparison below sees only what cancel()
    // itself causes.
    owner.events.clear();
    // The checks that follow run before any events are processed: the new message and both
    // notifications must come from the call itself, not from the worker's answer.
    owner.cancel();
    EXPECT_TRUE(owner.isCancelling());
    EXPECT_EQ(owner.message(), QStringLiteral("Cancelling the test job."));
    EXPECT_EQ(owner.events, (QStringList{QStringLiteral("published"), QStringLiteral("runtime")}));
    settle(task);
    EXPECT_TRUE(job.sawCancel) << "the work saw the cancel at its next check";
    EXPECT_FALSE(owner.appliedCancelled.has_value()) << "a cancelled job applies no value";
    EXPECT_FALSE(owner.isBusy());
    EXPECT_FALSE(owner.failed()) << "a cancel is not a failure";
    EXPECT_EQ(owner.message(),
              QStringLiteral("Cancelled. Any unfinished output created by this operation was removed."));
    EXPECT_FALSE(owner.output());
    EXPECT_EQ(owner.runtimeState(), ModuleRuntimeState::ready);
}

TEST(FileToolRunnerTest, AFailingJobShowsItsOwnSentenceAndAnUnfinishedCleanupHoldsTheTool)
{
    struct Case {
        ArchiveError error;
        // True when the error leaves a cleanup notice behind, which keeps canBegin() false until
        // it is dismissed.
        bool holds;
    };
    for (const Case& c : {Case{ArchiveError::writeFailed(), false}, Case{ArchiveError::cleanupIncomplete("/tmp/left"), true}}) {
        SCOPED_TRACE(c.error.message.toStdString());
        Owner owner;
        const auto task = owner.run(QStringLiteral("Failing"), [&](const ArchiveCancellation&, const Runner::Job::Progress&) {
            return QtFuture::makeReadyFuture(Outcome(std::unexpected(TestFailure(c.error))));
        });
        settle(task);
        EXPECT_TRUE(owner.failed());
        EXPECT_EQ(owner.message(), c.error.message);
        // Without this, the comparison above could pass for an error that has no sentence at all.
        EXPECT_FALSE(c.error.message.isEmpty());
        EXPECT_EQ(owner.runtimeState(), ModuleRuntimeState::failed);
        EXPECT_EQ(owner.cleanupIssue().has_value(), c.holds);
        EXPECT_EQ(owner.canBegin(), !c.holds);
        // A reset keeps a waiting notice and its sentence; dismissing it lets the tool work again.
        owner.reset();
        EXPECT_EQ(owner.message().has_value(), c.holds);
        // Called in both cases. After the plain write failure no notice is waiting, and the tool
        // must still end up ready and without a message.
        owner.dismissCleanupIssue();
        EXPECT_TRUE(owner.canBegin());
        EXPECT_FALSE(owner.failed());
        EXPECT_FALSE(owner.message());
    }
}

TEST(FileToolRunnerTest, WorkThatEndedBeforeItsStartReturnedSettlesAfterTheJobWasRecordedAndTracked)
{
    // An engine that answers at once is what a busy machine makes of any job: its work ends before the
    // controller is back from starting it, and the exporting tools track the job only after that.
    Owner owner;
    QList<ExportEnd> ends;
    const auto task = owner.run(QStringLiteral("Exporting"), [](const ArchiveCancellation&, const Runner::Job::Progress&) {
        return QtFuture::makeReadyFuture(Outcome(outputAt(QStringLiteral("/nowhere/out"))));
    });
    ASSERT_TRUE(task);
    // No events have been processed since run() returned, so even a result that was ready at once
    // must still be waiting to be handled.
    EXPECT_TRUE(owner.isBusy()) << "the job settled inside the call that started it";
    // The outer function opens the tracking and hands back the one to call when the export ends.
    // Here neither step fails, and the end is noted in ends.
    owner.startExportTracking([&ends]() -> std::expected<ExportFinish, QString> {
        return [&ends](ExportEnd end) -> std::optional<QString> {
            ends.append(end);
            return std::nullopt;
        };
    });
    settle(task);
    EXPECT_FALSE(owner.isBusy());
    EXPECT_FALSE(owner.task()) << "a settled job is kept as the running one";
    // Comparing the whole list also shows that the end is reported once, not twice.
    EXPECT_EQ(ends, QList<ExportEnd>{ExportEnd::finished}) << "the export's task never hears that it ended";
    EXPECT_EQ(owner.message(), QStringLiteral("Written."));
}

TEST(FileToolRunnerTest, OutputIsWrittenUnderAWorkingNameUntilTheJobPublishesIt)
{
    const QString folder = testing::temporaryFolder();
    const QString finalPath = folder + QStringLiteral("/Result.txt");
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        // Set after workingPath, so once the test reads true here it can read the path from its
        // own thread. Both are declared before job, whose destructor joins the worker that writes
        // to them.
        std::atomic_bool written{false};
        QString workingPath;
        Owner owner;
        SteppedJob job;
        const auto task = owner.run(QStringLiteral("Writing"), [&](const ArchiveCancellation& cancellation,
                                                                       const Runner::Job::Progress&) {
            job.thread = std::thread([&, cancellation] {
                job.promise->start();
                // The outcome starts as a write failure and is replaced as the job gets further:
                // cancelled once the bytes are written, then the output or a collision once the
                // step is released.
                Outcome outcome = std::unexpected(TestFailure(ArchiveError::writeFailed()));
                {
                    // Lives in an inner block so that it is dropped before the result is added. By
                    // the time the task has finished, an unpublished working file is already gone.
                    auto file = HiddenOutputFile::create(folder, QStringLiteral("Result.txt"));
                    if (file && file->write("made by the job")) {
                        workingPath = file->path();
                        written = true;
                        outcome = std::unexpected(TestFailure(ArchiveError::cancelled()));
                        if (job.await(1, cancellation)) {
                            // One attempt, and the name ignores the attempt number: if Result.txt
                            // is taken, the job reports a collision and does not pick another
                            // name.
                            if (auto published = file->publish([](int) { return QStringLiteral("Result.txt"); }, 1))
                                outcome = outputAt(*published);
                            else
                                outcome = std::unexpected(TestFailure(ArchiveError::collision(finalPath)));
                        }
                    }
                    // Dropping a file that was not published removes it.
                }
                job.promise->addResult(outcome);
                job.promise->finish();
            });
            return job.promise->future();
        });
        ASSERT_TRUE(task);
        // From here the worker waits in await(), so the working file stays put while the next
        // checks look at it.
        ASSERT_TRUE(testing::waitUntil([&] { return written.load(); }, 10000)) << "the job to write its working file";
        EXPECT_TRUE(QFileInfo::exists(workingPath));
        EXPECT_NE(QFileInfo(workingPath).fileName(), QStringLiteral("Result.txt"));
        EXPECT_FALSE(QFileInfo::exists(finalPath)) << "no final name while the job runs";
        if (cancelled)
            owner.cancel();
        else
            job.allowed = 1;
        settle(task);
        EXPECT_FALSE(QFileInfo::exists(workingPath));
        EXPECT_EQ(QFileInfo::exists(finalPath), !cancelled);
        EXPECT_EQ(owner.output().has_value(), !cancelled);
        if (!cancelled) {
            EXPECT_EQ(owner.output()->url.toLocalFile(), finalPath);
            // An empty optional does not equal false, so this also shows that the output was
            // applied.
            EXPECT_EQ(owner.appliedCancelled, false);
            // Both rounds share the folder, and the cancelled one expects the final name to be
            // absent.
            QFile::remove(finalPath);
        }
    }
}

} // namespace
} // namespace talvorn

#include "FileToolRunnerTest.moc"
