#pragma once

#include <atomic>

namespace quorvel {

// The number of requests the endpoints are serving; the helper never exits for an update while it is above 0.
class HelperActivity final {
public:
    void raise() { ++m_count; }
    void lower() {
        int current = m_count.load();
        while (current > 0 && !m_count.compare_exchange_weak(current, current - 1)) {
        }
    }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

} // namespace quorvel
