#pragma once

#include <QByteArray>
#include <functional>
#include <mutex>
#include <optional>

namespace talvorn {

// The one-shot end of one Quorvel call: the reply, a transport failure and the time limit may each call
// `finish`, from any thread; the first hands its bytes (or none) to the waiting caller, every later one
// finds nothing waiting. The lock is held only to take the waiter out, never while calling it.
class ChargeReplyGate final {
public:
    using Waiter = std::function<void(std::optional<QByteArray>)>;

    explicit ChargeReplyGate(Waiter waiter) : m_pending(std::move(waiter)) {}

    void finish(std::optional<QByteArray> bytes) {
        std::optional<Waiter> waiter;
        {
            std::lock_guard lock(m_mutex);
            waiter.swap(m_pending);
        }
        if (waiter && *waiter)
            (*waiter)(std::move(bytes));
    }
    bool finished() const {
        std::lock_guard lock(m_mutex);
        return !m_pending.has_value();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Waiter> m_pending;
};

} // namespace talvorn
