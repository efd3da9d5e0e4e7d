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
#include <type_traits>
#include <utility>

namespace talvorn {

// Unwinds a piece of clipboard work whose wait found it no longer wanted; thrown by ClipboardStill's
// awaiter inside the work's body and caught by the work's own promise, never anywhere else.
struct ClipboardStop {};

// A piece of clipboard work on the main thread that waits (co_await) for a store or processor
// future, a delay or another piece of work, and resumes on the main thread's event loop after each
// wait. It starts when awaited, or when handed to startClipboardWork. Nothing about it is thread-safe:
// it is made, awaited and resumed on the main thread only.
//
// The work keeps running while the object that started it may be gone: every wait that can outlast
// its owner goes through a ClipboardStill (below), which ends the work there when the owner is gone or
// the job is no longer current.
//
// Await named objects only (`auto reading = clipboardWait(...); co_await owned(reading);`): GCC 12
// destroys a temporary with captures or copies inside a co_await operand twice, which frees shared
// data early. ClipboardStill's awaiter holds only references, so it is safe as a temporary.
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
        // A wait that found its work no longer wanted set the result and unwound the body with
        // ClipboardStop; the work then ends like any other and its awaiting work resumes.
        void unhandled_exception() noexcept {
            try {
                throw;
            } catch (const ClipboardStop&) {
            } catch (...) {
                std::terminate();
            }
        }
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

// What a piece of work requires after each of its waits, and what it gives when that no longer holds:
// `co_await owned(reading)` awaits the named awaitable `reading`, then goes on only while `wanted()`
// holds; otherwise the work ends at that wait with `stopped()` as its result and none of its later
// lines run (its locals are destroyed as at a co_return). Each work states its own checks, one guard
// per check (its owner still there; its job still the current one), and each wait names the guard
// it needs.
template <typename Wanted, typename Stopped>
class ClipboardStill final {
public:
    using Result = std::invoke_result_t<Stopped>;
    using Promise = typename ClipboardAsync<Result>::promise_type;

    ClipboardStill(Wanted wanted, Stopped stopped)
        : m_wanted(std::move(wanted))
        , m_stopped(std::move(stopped)) {}

    template <typename Step>
    struct Awaiter {
        const ClipboardStill& still;
        Step& step;
        Promise* promise = nullptr;

        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> work) {
            promise = &work.promise();
            if (step.await_ready())
                return work;
            using Suspended = decltype(step.await_suspend(work));
            if constexpr (std::is_void_v<Suspended>) {
                step.await_suspend(work);
                return std::noop_coroutine();
            } else if constexpr (std::is_same_v<Suspended, bool>) {
                return step.await_suspend(work) ? std::noop_coroutine() : std::coroutine_handle<>(work);
            } else {
                return step.await_suspend(work);
            }
        }
        decltype(auto) await_resume() {
            if (!still.m_wanted()) {
                promise->value.emplace(still.m_stopped());
                throw ClipboardStop{};
            }
            return step.await_resume();
        }
    };

    template <typename Step>
    Awaiter<Step> operator()(Step& step) const {
        return Awaiter<Step>{*this, step};
    }

private:
    Wanted m_wanted;
    Stopped m_stopped;
};

} // namespace talvorn
