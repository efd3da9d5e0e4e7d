/*
 * Runs a fake tool's job through the quit component and checks that ending it on a worker thread,
 * normally or after a cancel, calls the finish callback once, on the thread that runs the test.
 */
#include "TALVORN/shell/model/ToolJobQuitComponent.h"
#include "tests/support/TestSupport.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace talvorn {
namespace {

// A file tool with one job whose end the test decides.
struct JobTool : QObject {
    std::optional<QFuture<void>> running;
    // Only records the request; the job runs on, so the test can check that nothing is told before
    // it ends.
    bool terminated = false;
    bool isBusy() const { return running && !running->isFinished(); }
    std::optional<QFuture<void>> task() const { return running; }
    void terminate() { terminated = true; }
    void resumeAfterCancelledQuit() {}
    std::optional<QString> cleanupIssue() const { return std::nullopt; }
};

TEST(ToolJobQuitComponentTest, AJobEndedOrCancelledOnItsWorkerTellsTheQuitRoutineOnceOnTheMainThread) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "ended");
        JobTool tool;
        QPromise<void> job;
        job.start();
        tool.running = job.future();
        const QuitComponent component = toolJobQuitComponent(&tool, QuitFinding::Concern::partialImageOutput);
        ASSERT_TRUE(component.hasPendingWork());

        // Atomic because a wrong callback could arrive on the worker while this thread reads them.
        std::atomic<int> told = 0;
        std::atomic<QThread*> toldOn = nullptr;
        component.finishForQuit([&] {
            // Stored before the count rises, so a wait that sees told > 0 also finds the thread
            // set.
            toldOn = QThread::currentThread();
            ++told;
        });
        EXPECT_TRUE(tool.terminated);
        EXPECT_EQ(told, 0) << "told before the job ended";
        std::thread worker([&] {
            if (cancelled)
                job.future().cancel();
            // Needed after a cancel too: cancelling alone does not make the future finished.
            job.finish();
        });
        worker.join();
        ASSERT_TRUE(testing::waitUntil([&] { return told > 0; }));
        EXPECT_EQ(toldOn.load(), QThread::currentThread());
        EXPECT_FALSE(testing::waitUntil([&] { return told > 1; }, 100)) << "told twice";
    }
}

} // namespace
} // namespace talvorn
