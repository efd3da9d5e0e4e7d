#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <type_traits>

namespace talvorn {

// Continues `future` on `context`'s thread, always through its event loop, never inside the caller.
// Qt's own then(context, f) calls f at once, inside the call that attaches it, when the work has
// already ended, which a busy machine makes happen: a controller that records "the job now running"
// after attaching the continuation would then record a job that has already been published and ended,
// and a caller that returns its own hand-off task would return one already cleared. The returned future
// ends after `function` ran; it is cancelled, and `function` never runs, when `future` was cancelled or
// the context has gone.
template <typename T, typename Function>
QFuture<void> thenQueued(QFuture<T> future, QObject* context, Function function)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QPointer<QObject> target(context);
    const auto finish = [promise, target, function = std::move(function)](QFuture<T> ended) mutable {
        bool lost = !target || ended.isCanceled();
        if constexpr (!std::is_void_v<T>)
            lost = lost || ended.resultCount() == 0;
        if (lost) {
            promise->future().cancel();
            promise->finish();
            return;
        }
        QMetaObject::invokeMethod(
            target.data(),
            [promise, ended, function = std::move(function)]() mutable {
                if constexpr (std::is_void_v<T>)
                    function();
                else
                    function(ended.result());
                promise->finish();
            },
            Qt::QueuedConnection);
    };
    // Sync: the hop onto the context is the queued call itself; the continuation only posts it.
    future.then(QtFuture::Launch::Sync, std::move(finish));
    return done;
}

} // namespace talvorn
