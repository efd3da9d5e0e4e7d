#pragma once

#include "platform/testing/FakeDefaults.h"

#include <functional>
#include <utility>

namespace talvorn::testing {

// In-memory defaults whose next whole-domain write first runs `sabotage` on what is written (or on
// anything around it), as a store that loses part of a write would.
class SabotagedDefaults final : public platform::Defaults {
public:
    explicit SabotagedDefaults(const QVariantMap& initial)
        : m_inner(initial) {}

    std::function<void(QVariantMap&)> sabotage;

    std::optional<QVariant> value(const QString& key) const override { return m_inner.value(key); }
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        return m_inner.setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override { return m_inner.remove(key); }
    QVariantMap persistentDomain() const override { return m_inner.persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        QVariantMap written = domain;
        if (auto once = std::exchange(sabotage, nullptr))
            once(written);
        return m_inner.setPersistentDomain(written);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner.synchronize(); }

private:
    platform::FakeDefaults m_inner;
};

} // namespace talvorn::testing
