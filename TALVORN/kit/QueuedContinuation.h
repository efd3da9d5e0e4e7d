#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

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
template <typename T, typename Function>
QFuture<detail::QueuedResult<T, Function>> thenQueued(QFuture<T> future, QObject* context, Function function) {
    using R = detail::QueuedResult<T, Function>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> done = promise->future();
    QPointer<QObject> target(context);
    // A task that ends without the continuation ends cancelled on the context's thread too, so what a
    // caller chains on the returned future hears of it there, as of Qt's own; with the context gone
    // there is no such thread, and it ends where it is. So it does while the application closes: the
    // posted calls it drops unrun end their tasks while it holds the queue, which a post would wait
    // for forever.
    const auto lose = [promise, target] {
        const auto end = [promise] {
            promise->future().cancel();
            promise->finish();
        };
        if (target && !QCoreApplication::closingDown())
            QMetaObject::invokeMethod(target.data(), end, Qt::QueuedConnection);
        else
            end();
    };
    auto finish = [promise, target, lose, function = std::move(function)](QFuture<T> ended) mutable {
        bool lost = !target || ended.isCanceled();
        if constexpr (!std::is_void_v<T> && !std::is_invocable_v<Function&, QFuture<T>>)
            lost = lost || ended.resultCount() == 0;
        if (lost) {
            lose();
            return;
        }
        QMetaObject::invokeMethod(
            target.data(),
            [promise, ended, function = std::move(function)]() mutable {
                if constexpr (std::is_void_v<R>)
                    detail::queuedCall<T>(function, ended);
                else
                    promise->addResult(detail::queuedCall<T>(function, ended));
                promise->finish();
            },
            Qt::QueuedConnection);
    };
    // Sync: the hop onto the context is the queued call itself; the continuation only posts it. Qt drops
    // a continuation unrun when the work was cancelled, and tells the handler after it instead.
    QFuture<T>(future).then(QtFuture::Launch::Sync, std::move(finish)).onCanceled(lose);
    return done;
}

} // namespace talvorn
