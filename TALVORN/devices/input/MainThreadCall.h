#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

// Runs `work` on the main thread for a caller on another one (the journal's worker putting back a
// change made through an X connection the main thread owns), and answers what it answered; on the main
// thread it runs at once. The caller waits at most `limit` for the work to begin: a main thread that
// does not come to it (busy, or waiting for the caller) gets nothing, and the work is then dropped
// unrun. Work that began is waited for to its end, so it never outlives what it refers to.
template <typename Result>
std::optional<Result> onMainThread(std::function<Result()> work, std::chrono::milliseconds limit) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return work();
    struct Call {
        std::mutex mutex;
        std::condition_variable ended;
        bool begun = false;
        bool dropped = false;
        std::optional<Result> result;
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        application,
        [call, work] {
            {
                std::lock_guard lock(call->mutex);
                if (call->dropped)
                    return;
                call->begun = true;
            }
            call->ended.notify_all();
            Result result = work();
            std::lock_guard lock(call->mutex);
            call->result = std::move(result);
            call->ended.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    if (!call->ended.wait_for(lock, limit, [&] { return call->begun; })) {
        call->dropped = true;
        return std::nullopt;
    }
    call->ended.wait(lock, [&] { return call->result.has_value(); });
    return std::move(call->result);
}

} // namespace talvorn
