#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace talvorn {

// Runs `work` on an engine's own pool (one thread: one operation at a time, in the order asked) and
// answers its future. A future of QtConcurrent::run may run a task that has not started yet on
// whichever thread waits for it, the main thread included; a promise's never does.
template <typename Work>
auto runOnExecutor(QThreadPool& pool, Work work) -> QFuture<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// The context through which the file tools' controllers continue their jobs on the main thread, made
// there by the first job. It is never destroyed: Qt asserts when a continuation's context is gone by the
// time the work ends, and a job may end after the application object (a copy torn down mid-job); with
// no event loop left, what it posts is simply never run.
inline QObject* fileJobContinuationContext()
{
    static QObject* const context = new QObject;
    return context;
}

} // namespace talvorn
