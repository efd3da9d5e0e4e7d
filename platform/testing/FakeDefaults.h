#pragma once

#include "platform/defaults/Defaults.h"

#include <mutex>

namespace talvorn::platform {

// An in-memory defaults domain with the same kinds as the real one (Defaults::normalized), safe from
// any thread. Scriptable: failWrites makes every later write leave the values as they are and answer
// the sentence, and synchronize() report it, as a full disk would; unsavedChanges() then answers it
// until saveUnsavedChanges() is called with writes let through again.
class FakeDefaults final : public Defaults {
public:
    FakeDefaults() = default;
    explicit FakeDefaults(const QVariantMap& initial);

    std::optional<QVariant> value(const QString& key) const override;
    std::expected<void, PlatformError> setValue(const QString& key, const QVariant& value) override;
    std::expected<void, PlatformError> remove(const QString& key) override;
    QVariantMap persistentDomain() const override;
    std::expected<void, PlatformError> setPersistentDomain(const QVariantMap& domain) override;
    std::expected<void, PlatformError> synchronize() override;
    QStringList notices() const override;
    std::optional<PlatformError> unsavedChanges() const override;
    std::expected<void, PlatformError> saveUnsavedChanges() override;
    void setSaveObserver(std::function<void()> observer) override;

    // What notices() answers, as a store that had to recover would.
    void setNotices(QStringList notices);

    // Nothing lets writes through again.
    void failWrites(std::optional<PlatformError> error);
    // How many writes were applied or refused (setValue, remove, setPersistentDomain).
    int writeCount() const;
    int synchronizeCount() const;

private:
    // The refusal a failing store answers with; nothing while writes go through.
    std::optional<PlatformError> admitWriteLocked();

    mutable std::mutex m_mutex;
    QVariantMap m_values;
    std::optional<PlatformError> m_writeError;
    std::optional<PlatformError> m_pendingFailure;
    int m_writeCount = 0;
    int m_synchronizeCount = 0;
    QStringList m_notices;
    std::optional<PlatformError> m_unsaved;
    std::function<void()> m_observer;
};

} // namespace talvorn::platform
