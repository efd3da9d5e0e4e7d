/*
 * Holds one current reading and pushes it to callbacks. A new watch gets the reading before
 * watch() returns, and set() stores a new one before passing it on. The caller owns each watch,
 * whose destructor takes it off the shared list, so the network must outlive its watches.
 */
#pragma once

#include "platform/network/NetworkPath.h"

#include <vector>

namespace talvorn::platform {

// The network in memory: tests change the reading, and every watch hears of it at once.
class FakeNetworkPath final : public NetworkPath {
public:
    std::unique_ptr<Watch> watch(std::function<void(const Reading&)> changed) override {
        auto watch = std::make_unique<FakeWatch>(this, std::move(changed));
        m_watches.push_back(watch.get());
        watch->changed(m_reading);
        return watch;
    }
    void set(const Reading& reading) {
        m_reading = reading;
        // Walks a copy, since a callback that makes a watch changes m_watches mid-loop.
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->changed(reading);
    }
    int watches() const { return int(m_watches.size()); }

private:
    struct FakeWatch final : Watch {
        FakeWatch(FakeNetworkPath* owner, std::function<void(const Reading&)> changed)
            : owner(owner)
            , changed(std::move(changed)) {}
        ~FakeWatch() override { std::erase(owner->m_watches, this); }
        FakeNetworkPath* owner;
        std::function<void(const Reading&)> changed;
    };
    Reading m_reading;
    std::vector<FakeWatch*> m_watches;
};

} // namespace talvorn::platform
