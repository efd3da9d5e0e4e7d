#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace talvorn {
namespace {

bool waitFor(const QFuture<void>& future) {
    for (int i = 0; i < 500 && !future.isFinished(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return future.isFinished();
}

TEST(QueuedContinuationTest, AnEndedJobIsContinuedThroughTheEventLoopNeverInsideTheCaller) {
    // The case Qt's own then(context, f) runs at once: the work ended before the continuation was attached.
    QObject context;
    std::optional<int> seen;
    const QFuture<void> done = thenQueued(QtFuture::makeReadyFuture(7), &context, [&](int value) { seen = value; });
    EXPECT_FALSE(seen) << "the continuation ran inside the call that attached it";
    EXPECT_FALSE(done.isFinished());
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(done.isCanceled());

    // Work that ends later on another thread is continued on the context's thread.
    Qt::HANDLE thread = nullptr;
    QPromise<void> work;
    work.start();
    const QFuture<void> later = thenQueued(work.future(), &context, [&] { thread = QThread::currentThreadId(); });
    std::thread worker([&] {
        QThread::msleep(20);
        work.finish();
    });
    const bool ended = waitFor(later);
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(thread, QThread::currentThreadId());
}

TEST(QueuedContinuationTest, TheContinuationsAnswerOrTheEndedWorkIsCarriedOn) {
    QObject context;
    // What the continuation answers is the returned future's result, so chains keep their values.
    const QFuture<QString> named = thenQueued(QtFuture::makeReadyFuture(3), &context,
                                              [](int value) { return QString::number(value * 2); });
    EXPECT_FALSE(named.isFinished()) << "the continuation ran inside the call that attached it";
    ASSERT_TRUE(waitFor(QFuture<void>(named)));
    ASSERT_EQ(named.resultCount(), 1);
    EXPECT_EQ(named.result(), QStringLiteral("6"));

    // A continuation may take the ended work itself, as Qt's own may.
    const QFuture<int> counted =
        thenQueued(QtFuture::makeReadyFuture(QList<int>{4, 5}), &context,
                   [](const QFuture<QList<int>>& ended) { return int(ended.result().size()); });
    ASSERT_TRUE(waitFor(QFuture<void>(counted)));
    EXPECT_EQ(counted.result(), 2);
}

TEST(QueuedContinuationTest, ACancelledJobOrAGoneContextEndsTheTaskWithoutTheContinuation) {
    bool ran = false;
    QObject context;
    QPromise<int> cancelled;
    cancelled.start();
    const QFuture<void> afterCancel = thenQueued(cancelled.future(), &context, [&](int) { ran = true; });
    cancelled.future().cancel();
    cancelled.finish();
    ASSERT_TRUE(waitFor(afterCancel));
    EXPECT_TRUE(afterCancel.isCanceled());

    // Work cancelled on another thread is heard of on the context's, as Qt's own then(context, f) tells
    // it: a handler chained without a context runs where the task is cancelled.
    QPromise<int> elsewhere;
    elsewhere.start();
    std::optional<Qt::HANDLE> heardOn;
    QFuture<void> afterElsewhere = thenQueued(elsewhere.future(), &context, [&](int) { ran = true; });
    afterElsewhere.onCanceled([&] { heardOn = QThread::currentThreadId(); });
    std::thread canceller([&] {
        elsewhere.future().cancel();
        elsewhere.finish();
    });
    canceller.join();
    EXPECT_FALSE(afterElsewhere.isCanceled()) << "cancelled on the worker's thread";
    ASSERT_TRUE(waitFor(afterElsewhere));
    EXPECT_TRUE(afterElsewhere.isCanceled());
    EXPECT_EQ(heardOn, QThread::currentThreadId());

    auto gone = std::make_unique<QObject>();
    const QFuture<void> afterGone = thenQueued(QtFuture::makeReadyFuture(1), gone.get(), [&](int) { ran = true; });
    gone.reset();
    ASSERT_TRUE(waitFor(afterGone));
    EXPECT_TRUE(afterGone.isCanceled());
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace talvorn
