#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// Waits without the event loop: the maps must answer while the caller blocks on them.
template <typename T> bool waitBlocked(const QFuture<T>& future) {
    for (int i = 0; i < 500 && !future.isFinished(); ++i)
        QThread::msleep(10);
    return future.isFinished();
}

TEST(QueuedContinuationTest, WhatTheWorkAnsweredIsLetGoWhenTheContinuationReturns) {
    // A result that owns something (a device watch) must go with the receiver's own hold on it, not
    // later, when whatever followed the work is cleaned up.
    QObject context;
    std::weak_ptr<int> answered;
    std::shared_ptr<int> kept;
    auto work = std::make_unique<QPromise<std::shared_ptr<int>>>();
    work->start();
    const QFuture<void> done = thenQueued(work->future(), &context, [&](std::shared_ptr<int> value) { kept = value; });
    work->addResult(std::make_shared<int>(5));
    work->finish();
    work.reset();
    ASSERT_TRUE(waitFor(done));
    ASSERT_TRUE(kept);
    answered = kept;
    kept.reset();
    EXPECT_TRUE(answered.expired()) << "the ended work still holds its answer after the continuation ran";
}

TEST(QueuedContinuationTest, AMapAnswersOffTheCallersThreadWhileTheCallerBlocks) {
    const QFuture<QString> mapped =
        thenMapped(QtConcurrent::run([] { return 21; }), [](int value) { return QString::number(value * 2); });
    ASSERT_TRUE(waitBlocked(mapped)) << "the map waited for the caller's event loop";
    EXPECT_EQ(mapped.result(), QStringLiteral("42"));

    std::atomic<bool> onPool = false;
    const QFuture<int> pooled = thenPooled(QtConcurrent::run([] { return 4; }), [&](int value) {
        onPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        return value + 1;
    });
    ASSERT_TRUE(waitBlocked(pooled));
    EXPECT_EQ(pooled.result(), 5);
    EXPECT_TRUE(onPool) << "a slow map runs on the pool";

    std::atomic<int> ran = 0;
    QPromise<int> cancelled;
    cancelled.start();
    const QFuture<int> mappedCancel = thenMapped(cancelled.future(), [&](int value) { return ++ran, value; });
    const QFuture<int> pooledCancel = thenPooled(cancelled.future(), [&](int value) { return ++ran, value; });
    cancelled.future().cancel();
    cancelled.finish();
    ASSERT_TRUE(waitBlocked(mappedCancel));
    ASSERT_TRUE(waitBlocked(pooledCancel));
    EXPECT_TRUE(mappedCancel.isCanceled());
    EXPECT_TRUE(pooledCancel.isCanceled());
    EXPECT_EQ(ran, 0);
}

TEST(QueuedContinuationTest, WorkEndingJustAsItIsFollowedIsContinuedOnce) {
    // Qt 6.4's then() may run a continuation twice when it is attached just as the work ends on another
    // thread, and the second run crashes on its moved-out task; on a busy machine about one in 20,000.
    // Here the work ends at every moment around the attaching.
    constexpr int rounds = 10'000;
    QObject context;
    std::atomic<int> continued = 0;
    std::atomic<int> maps = 0;
    QList<QFuture<void>> queued;
    QList<QFuture<int>> mapped;
    for (int i = 0; i < rounds; ++i) {
        queued << thenQueued(QtConcurrent::run([i] { return i; }), &context, [&continued](int) { ++continued; });
        mapped << thenMapped(QtConcurrent::run([i] { return i; }), [&maps](int value) { return ++maps, value; });
    }
    for (qsizetype i = 0; i < rounds; ++i) {
        ASSERT_TRUE(waitFor(queued[i]));
        ASSERT_TRUE(waitBlocked(mapped[i]));
        ASSERT_EQ(mapped[i].result(), i);
    }
    EXPECT_EQ(continued, rounds);
    EXPECT_EQ(maps, rounds);
}

} // namespace
} // namespace talvorn
