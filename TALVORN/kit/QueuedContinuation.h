#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace talvorn {

namespace detail {

// What `function` answers when handed what `future` ended with: its result, the ended future itself,
// or nothing for work without a result.
template <typename T, typename Function> auto queuedCall(Function& function, const QFuture<T>& ended) {
    if constexpr (std::is_invocable_v<Function&, QFuture<T>>)
        return function(ended);
    else if constexpr (std::is_void_v<T>)
        return function();
    else
        return function(ended.result());
}

template <typename T, typename Function>
using QueuedResult = decltype(queuedCall<T>(std::declval<Function&>(), std::declval<const QFuture<T>&>()));

} // namespace detail

// Continues `future` on `context`'s thread, always through its event loop, never inside the caller.
// Qt's own then(context, f) calls f at once, inside the call that attaches it, when the work has
// already ended, which a busy machine makes happen: a controller that records "the job now running"
// after attaching the continuation would then record a job that has already been published and ended,
// and a caller that returns its own hand-off task would return one already cleared. `function` takes
// the work's result, the ended future, or nothing for work without a result; the returned future holds
// what it answers and ends after it ran. It is cancelled, and `function` never runs, when `future` was
// cancelled or the context has gone.
//
// The work is followed by a future watcher in the context's thread, not by a continuation: Qt 6.4
// runs a continuation twice, with its promise already moved out, when the work ends on the pool just
// as then() attaches to it, and the second run crashes. A watcher's word comes as posted events.
template <typename T, typename Function>
QFuture<detail::QueuedResult<T, Function>> thenQueued(QFuture<T> future, QObject* context, Function function) {
    using R = detail::QueuedResult<T, Function>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> done = promise->future();
    QPointer<QObject> target(context);
    // A task that ends without the continuation ends cancelled, on the context's thread while it lives
    // (so what a caller chains on the returned future hears of it there, as of Qt's own); with the
    // context gone there is no such thread, and it ends where it is. So it does while the application
    // closes: the posted calls it drops unrun end their tasks while it holds the queue, which a post
    // would wait for forever.
    struct Ending {
        Ending(std::shared_ptr<QPromise<R>> promise, QPointer<QObject> target)
            : promise(std::move(promise))
            , target(std::move(target)) {}
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;
        std::shared_ptr<QPromise<R>> promise;
        QPointer<QObject> target;
        bool ended = false;
        void end() {
            ended = true;
            promise->future().cancel();
            promise->finish();
        }
        ~Ending() {
            if (ended)
                return;
            if (target && !QCoreApplication::closingDown())
                QMetaObject::invokeMethod(target.data(), [promise = promise] {
                    promise->future().cancel();
                    promise->finish();
                }, Qt::QueuedConnection);
            else {
                promise->future().cancel();
                promise->finish();
            }
        }
    };
    // Whatever drops the watch unfinished (the context going, which takes the watcher with it, or the
    // setting-up never run) lets go of the last hold on this, which then ends the task.
    auto ending = std::make_shared<Ending>(promise, target);
    auto watch = [ending, future, target, function = std::move(function)]() mutable {
        if (!target)
            return;
        auto* watcher = new QFutureWatcher<T>(target.data());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, ending, function = std::move(function)]() mutable {
            const QFuture<T> ended = watcher->future();
            watcher->deleteLater();
            bool lost = ended.isCanceled();
            if constexpr (!std::is_void_v<T> && !std::is_invocable_v<Function&, QFuture<T>>)
                lost = lost || ended.resultCount() == 0;
            if (lost)
                return ending->end();
            ending->ended = true;
            if constexpr (std::is_void_v<R>)
                detail::queuedCall<T>(function, ended);
            else
                ending->promise->addResult(detail::queuedCall<T>(function, ended));
            ending->promise->finish();
        });
        // Ended already or not, the watcher tells of it through the context's event loop.
        watcher->setFuture(future);
    };
    // The watcher is made in the context's thread, which alone may hand it the work.
    if (target && target->thread() == QThread::currentThread())
        watch();
    else if (target)
        QMetaObject::invokeMethod(target.data(), std::move(watch), Qt::QueuedConnection);
    return done;
}

} // namespace talvorn
