#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <optional>

namespace talvorn {

// Calls `done` on the owner's thread when the future finishes, with its result, or nothing when it was
// cancelled without one. Nothing is called once the owner is gone (QFuture::then with a context asserts
// on a context destroyed before the future ends).
template <typename T, typename Done> void continueArchiveWork(QFuture<T> future, QObject* owner, Done done) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> finished = watcher->future();
                         if constexpr (std::is_void_v<T>) {
                             done(!finished.isCanceled());
                         } else {
                             if (finished.isCanceled() || finished.resultCount() == 0)
                                 done(std::optional<T>());
                             else
                                 done(std::optional<T>(finished.result()));
                         }
                     });
    watcher->setFuture(std::move(future));
}

} // namespace talvorn
