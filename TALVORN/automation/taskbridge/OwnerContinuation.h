#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace talvorn {

// Runs `done` with the future's result on the owner's thread once it finishes, and never once the
// owner is gone: QFuture::then with a context asserts when that context is destroyed before the
// future ends, which is just what happens to a worker or a page torn down mid-call.
template <typename T, typename Done> void whenFinishedOnOwner(QFuture<T> future, QObject* owner, Done done) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> finished = watcher->future();
                         if (!finished.isCanceled() && finished.resultCount() > 0)
                             done(finished.result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace talvorn
