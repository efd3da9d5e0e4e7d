#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace talvorn {

// Runs blocking work (an accessibility read of another application, a recognition request: a library
// call that cannot be interrupted halfway) on a thread of its own under a time limit, so the caller
// never waits longer than the limit. The caller is answered by whichever comes first: the work's
// result, the limit, or the caller's stop request. Work whose caller was answered early keeps its
// thread and is counted as stuck against its gate until it really returns; a gate with as many stuck
// calls as its limit refuses new ones, so a hung peer cannot pile up threads.
struct BlockingCall {
    // The caller's stop request answers `cancelled`, which callers report in their own words.
    enum class Failure { timedOut, busy, cancelled };

    // The sentence a user reads for a failure.
    static QString message(Failure failure);

    // Shared by reference by every call counted against it; lives for the process.
    class Gate {
    public:
        explicit Gate(int limit) : m_limit(limit) {}
        int limit() const { return m_limit; }
        // Calls whose caller was answered (by the limit or a stop) while their work still runs.
        int stuck() const { return m_stuck.load(); }

    private:
        friend struct BlockingCall;
        const int m_limit;
        std::atomic<int> m_stuck{0};
    };

    // The one gate of every recognition path (text recognition, the capture library's text reading),
    // with room for two stuck calls; made on first use.
    static Gate& visionGate();
    static constexpr const char* threadName = "TALVORN blocking call";

    // Runs `work` and answers its value. `stop` is called once, with no lock held, when the caller is
    // answered before the work returned; it may be empty. The gate is only read before the work starts,
    // so calls admitted at the same moment may pass it together. An exception the work throws reaches
    // the caller unchanged and counts nothing. Any thread except the one the work would need.
    template <typename T>
    static std::expected<T, Failure> run(std::chrono::milliseconds timeout, Gate& gate, std::function<void()> stop,
                                         std::function<T()> work, std::stop_token caller = {}) {
        if (caller.stop_requested())
            return std::unexpected(Failure::cancelled);
        if (gate.m_stuck.load() >= gate.m_limit)
            return std::unexpected(Failure::busy);
        struct Shared {
            std::mutex mutex;
            std::condition_variable_any done;
            std::optional<T> result;
            std::exception_ptr thrown;
            bool finished = false;
            bool answered = false;
        };
        auto shared = std::make_shared<Shared>();
        std::thread([shared, &gate, work = std::move(work)]() mutable {
            nameThisThread();
            std::optional<T> value;
            std::exception_ptr thrown;
            try {
                value.emplace(work());
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(value);
            shared->thrown = thrown;
            shared->finished = true;
            if (shared->answered)
                gate.m_stuck.fetch_sub(1);
            shared->done.notify_all();
        }).detach();
        std::unique_lock lock(shared->mutex);
        const bool finished =
            shared->done.wait_for(lock, caller, timeout, [&shared] { return shared->finished; });
        if (finished) {
            if (shared->thrown)
                std::rethrow_exception(shared->thrown);
            return std::move(*shared->result);
        }
        // Counted before the lock is let go, so the work's end always finds the count it undoes.
        shared->answered = true;
        gate.m_stuck.fetch_add(1);
        lock.unlock();
        if (stop)
            stop();
        return std::unexpected(caller.stop_requested() ? Failure::cancelled : Failure::timedOut);
    }

private:
    static void nameThisThread();
};

} // namespace talvorn
