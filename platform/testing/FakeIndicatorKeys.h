#pragma once

#include "platform/indicatorkeys/IndicatorKeys.h"

#include <vector>

namespace talvorn::platform {

// Keys in memory: tests see which keys are held, make another program hold them, and press them.
class FakeIndicatorKeys final : public IndicatorKeys {
public:
    bool isSupported() const override { return true; }
    std::expected<std::unique_ptr<Grab>, PlatformError> grab(const QList<Key>& keys,
                                                             std::function<void(const Press&)> pressed) override {
        ++m_grabCalls;
        bool held = false;
        for (Key key : keys)
            held = held || m_refusedKeys.contains(key);
        if (m_refused || held)
            return std::unexpected(PlatformError{QStringLiteral("Another program already uses the volume and brightness keys."),
                                                 PlatformError::Reason::refused});
        auto grab = std::make_unique<FakeGrab>(this, keys, std::move(pressed));
        m_grabs.push_back(grab.get());
        return grab;
    }

    // The keys held now, by every grab.
    QList<Key> held() const {
        QList<Key> keys;
        for (const FakeGrab* grab : m_grabs)
            keys += grab->keys;
        return keys;
    }
    void setRefused(bool refused) { m_refused = refused; }
    // Another program holds these keys only.
    void setRefusedKeys(QList<Key> keys) { m_refusedKeys = std::move(keys); }
    int grabCalls() const { return m_grabCalls; }
    // A press of a held key reaches its grab; any other goes elsewhere (false).
    bool press(const Press& press) {
        for (FakeGrab* grab : std::vector<FakeGrab*>(m_grabs)) {
            if (grab->keys.contains(press.key)) {
                grab->pressed(press);
                return true;
            }
        }
        return false;
    }

private:
    struct FakeGrab final : Grab {
        FakeGrab(FakeIndicatorKeys* owner, QList<Key> keys, std::function<void(const Press&)> pressed)
            : owner(owner)
            , keys(std::move(keys))
            , pressed(std::move(pressed)) {}
        ~FakeGrab() override { std::erase(owner->m_grabs, this); }
        FakeIndicatorKeys* owner;
        QList<Key> keys;
        std::function<void(const Press&)> pressed;
    };

    std::vector<FakeGrab*> m_grabs;
    bool m_refused = false;
    QList<Key> m_refusedKeys;
    int m_grabCalls = 0;
};

} // namespace talvorn::platform
