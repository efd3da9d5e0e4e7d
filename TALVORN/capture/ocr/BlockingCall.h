#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace talvorn {

// Runs blocking work (a library call that cannot be interrupted halfway) on a thread of its own under a
// time limit, so the caller never waits longer than the limit. Work that outlives its limit is asked to
// stop and counted against its gate until it really ends; a gate full of such calls refuses new ones,
// so a stuck engine cannot pile up threads.
struct BlockingCall {
    enum class Failure { timedOut, busy, cancelled };

    class Gate {
    public:
        explicit Gate(int limit) : m_limit(limit) {}
        int limit() const { return m_limit; }
        int overdue() const { return m_overdue.load(); }

    private:
        friend struct BlockingCall;
        const int m_limit;
        std::atomic<int> m_overdue{0};
    };

    // The one gate of every text-recognition path, with room for two overdue calls.
    static Gate& recognitionGate();
    static constexpr const char* threadName = "TALVORN blocking call";

    // Runs `work` and answers its result; `stop` is called when the limit passes or the caller stops.
    // Any thread except the one the work would need.
    template <typename T>
    static std::expected<T, Failure> run(std::chrono::milliseconds timeout, Gate& gate, std::function<void()> stop,
                                         std::function<T()> work, std::stop_token caller = {}) {
        if (caller.stop_requested())
            return std::unexpected(Failure::cancelled);
        if (gate.m_overdue.load() >= gate.m_limit)
            return std::unexpected(Failure::busy);
        struct Shared {
            std::mutex mutex;
            std::condition_variable_any done;
            std::optional<T> result;
            bool finished = false;
            bool overdue = false;
        };
        auto shared = std::make_shared<Shared>();
        std::thread([shared, &gate, work = std::move(work)]() mutable {
            nameThisThread();
            T value = work();
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(value);
            shared->finished = true;
            if (shared->overdue)
                gate.m_overdue.fetch_sub(1);
            shared->done.notify_all();
        }).detach();
        std::unique_lock lock(shared->mutex);
        const bool finished =
            shared->done.wait_for(lock, caller, timeout, [&shared] { return shared->finished; });
        if (finished)
            return std::move(*shared->result);
        // Counted before the lock is let go, so the work's end always finds the count it undoes.
        shared->overdue = true;
        gate.m_overdue.fetch_add(1);
        lock.unlock();
        if (stop)
            stop();
        return std::unexpected(caller.stop_requested() ? Failure::cancelled : Failure::timedOut);
    }

private:
    static void nameThisThread();
};

} // namespace talvorn
