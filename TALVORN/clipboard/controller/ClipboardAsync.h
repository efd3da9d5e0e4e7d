#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace talvorn {

// A piece of clipboard work on the main thread that waits (co_await) for a store or processor
// future, a delay or another piece of work, and resumes on the main thread's event loop after each
// wait. It starts when awaited, or when handed to startClipboardWork. Nothing about it is thread-safe:
// it is made, awaited and resumed on the main thread only.
//
// The work keeps running while the object that started it may be gone: code after every co_await
// re-checks its owner through a QPointer before touching it.
//
// Await named objects only (`auto pending = clipboardWait(...); co_await pending;`): GCC 12 destroys a
// temporary with captures or copies inside a co_await operand twice, which frees shared data early.
template <typename T>
class [[nodiscard]] ClipboardAsync final {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::optional<T> value;
        std::coroutine_handle<> continuation;

        ClipboardAsync get_return_object() { return ClipboardAsync(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle handle) noexcept {
                const auto next = handle.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        template <typename U>
        void return_value(U&& result) {
            value.emplace(std::forward<U>(result));
        }
        void unhandled_exception() noexcept { std::terminate(); }
    };

    ClipboardAsync(ClipboardAsync&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {})) {}
    ClipboardAsync& operator=(ClipboardAsync&&) = delete;
    ClipboardAsync(const ClipboardAsync&) = delete;
    ~ClipboardAsync() {
        if (m_handle)
            m_handle.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume() { return std::move(*m_handle.promise().value); }

private:
    explicit ClipboardAsync(Handle handle)
        : m_handle(handle) {}
    Handle m_handle;
};

// The frame of a started piece of work: it runs at once and frees itself when it ends.
struct ClipboardDetached {
    struct promise_type {
        ClipboardDetached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

// Runs `work` now and hands its result to `done` on the main thread when it ends.
template <typename T, typename Done>
ClipboardDetached startClipboardWork(ClipboardAsync<T> work, Done done) {
    done(co_await work);
}

// Waits for a future; the result is nothing when it was cancelled or gave none.
template <typename T>
struct ClipboardFutureWait {
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> resume) {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, resume] {
            watcher->deleteLater();
            resume.resume();
        });
        watcher->setFuture(future);
    }
    std::optional<T> await_resume() {
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    }
};

template <>
struct ClipboardFutureWait<void> {
    QFuture<void> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> resume) {
        auto* watcher = new QFutureWatcher<void>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, resume] {
            watcher->deleteLater();
            resume.resume();
        });
        watcher->setFuture(future);
    }
    // False when it was cancelled.
    bool await_resume() const { return !future.isCanceled(); }
};

template <typename T>
ClipboardFutureWait<T> clipboardWait(QFuture<T> future) {
    return ClipboardFutureWait<T>{std::move(future)};
}

// Waits on the main thread's event loop; a QTimer, so it does not count time asleep.
struct ClipboardDelay {
    std::chrono::milliseconds duration;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> resume) const {
        QTimer::singleShot(duration, QCoreApplication::instance(), [resume] { resume.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace talvorn
