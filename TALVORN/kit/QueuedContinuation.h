#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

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
            // What the watch held goes when this returns, not when the watcher is deleted later: a
            // result that owns something (a device watch, an open file) must not outlive the
            // receiver's own hold on it, and a caller may let go of it in the next line it runs.
            const std::shared_ptr<Ending> held = std::move(ending);
            auto call = std::move(function);
            const QFuture<T> ended = watcher->future();
            QObject::disconnect(watcher, nullptr, nullptr, nullptr);
            watcher->setFuture(QFuture<T>());
            watcher->deleteLater();
            bool lost = ended.isCanceled();
            if constexpr (!std::is_void_v<T> && !std::is_invocable_v<Function&, QFuture<T>>)
                lost = lost || ended.resultCount() == 0;
            if (lost)
                return held->end();
            held->ended = true;
            if constexpr (std::is_void_v<R>)
                detail::queuedCall<T>(call, ended);
            else
                held->promise->addResult(detail::queuedCall<T>(call, ended));
            held->promise->finish();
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

namespace detail {

// The thread that follows work for the maps below: one of its own, so that a map never waits for the
// main thread's event loop (which a caller may be blocking on the map's answer) and never holds a pool
// thread while the work runs. Made on first use and left to the process's end, as Qt's own pool is.
inline QObject* followerContext() {
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("work follower"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return context;
}

} // namespace detail

// What `future` ends with, mapped by `function`, for work that may end on any thread. Qt 6.4's own
// then() cannot be used for this: attached just as the work ends on another thread it may run the
// continuation twice, and the second run crashes. `function` runs on a thread of its own, so it must be
// quick; it takes what thenQueued's does, and is never run when the work was cancelled.
template <typename T, typename Function>
QFuture<detail::QueuedResult<T, Function>> thenMapped(QFuture<T> future, Function function) {
    return thenQueued(std::move(future), detail::followerContext(), std::move(function));
}

namespace detail {

// A task that ends cancelled wherever its last hold goes, unless it was answered first.
template <typename R> struct PendingAnswer {
    QPromise<R> promise;
    bool answered = false;
    PendingAnswer() { promise.start(); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    ~PendingAnswer() {
        if (answered)
            return;
        promise.future().cancel();
        promise.finish();
    }
    void answerWith(const auto& ended) {
        if constexpr (!std::is_void_v<R>) {
            if (ended.resultCount() > 0)
                promise.addResult(ended.result());
        }
        answered = true;
        promise.finish();
    }
};

} // namespace detail

// The same for a map that takes time (decoding a picture): `function` runs on Qt's global pool.
template <typename T, typename Function>
QFuture<detail::QueuedResult<T, Function>> thenPooled(QFuture<T> future, Function function) {
    using R = detail::QueuedResult<T, Function>;
    auto answer = std::make_shared<detail::PendingAnswer<R>>();
    QFuture<R> done = answer->promise.future();
    thenMapped(std::move(future), [answer, function = std::move(function)](QFuture<T> ended) mutable {
        if constexpr (!std::is_void_v<T> && !std::is_invocable_v<Function&, QFuture<T>>) {
            if (ended.resultCount() == 0)
                return;
        }
        QThreadPool::globalInstance()->start([answer = std::move(answer), ended, function = std::move(function)]() mutable {
            if constexpr (std::is_void_v<R>)
                detail::queuedCall<T>(function, ended);
            else
                answer->promise.addResult(detail::queuedCall<T>(function, ended));
            answer->answered = true;
            answer->promise.finish();
        });
    });
    return done;
}

// The work that `future`'s work answered with, once that has ended: Qt's own unwrap() attaches to the
// inner work as it may be ending, as then() does.
template <typename T> QFuture<T> thenUnwrapped(QFuture<QFuture<T>> future) {
    auto answer = std::make_shared<detail::PendingAnswer<T>>();
    QFuture<T> done = answer->promise.future();
    thenMapped(std::move(future), [answer](QFuture<T> inner) {
        thenMapped(std::move(inner), [answer](QFuture<T> ended) { answer->answerWith(ended); });
    });
    return done;
}

// Ends, never cancelled, once `future` has ended or was cancelled: for a step that follows a job
// whichever way it went.
template <typename T> QFuture<void> whenEnded(QFuture<T> future) {
    struct Ending {
        QPromise<void> promise;
        Ending() { promise.start(); }
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;
        ~Ending() { promise.finish(); }
    };
    // The map runs, or is dropped unrun for cancelled work; either way its hold goes with it.
    auto ending = std::make_shared<Ending>();
    QFuture<void> done = ending->promise.future();
    thenMapped(QFuture<void>(std::move(future)), [ending](QFuture<void>) {});
    return done;
}

} // namespace talvorn
