/*
 * Keeps settings in a map behind one mutex and sends every change through a single gate,
 * admitWriteLocked(), which counts it and refuses it while a write error is set. A refusal leaves
 * two separate traces: one that the next synchronize() reports and clears, and one that stays
 * until saveUnsavedChanges() succeeds. Lifting the error with failWrites() clears neither.
 */
#include "platform/testing/FakeDefaults.h"

namespace talvorn::platform {

FakeDefaults::FakeDefaults(const QVariantMap& initial) {
    setPersistentDomain(initial);
    // Filling the map went through the counting gate, so the count is put back to zero for tests
    // to see their own writes only.
    m_writeCount = 0;
}

std::optional<QVariant> FakeDefaults::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

std::expected<void, PlatformError> FakeDefaults::setValue(const QString& key, const QVariant& value) {
    const auto normal = Defaults::normalized(value);
    std::lock_guard lock(m_mutex);
    // The gate comes before the kind check, so a value that cannot be stored still counts as a
    // write, and a failing store answers with its own error first.
    if (auto refused = admitWriteLocked())
        return std::unexpected(*refused);
    if (!normal)
        return std::unexpected(PlatformError{QStringLiteral("The setting “%1” was not saved: a value of kind %2 cannot be stored.")
                                                 .arg(key, QString::fromLatin1(value.typeName()))});
    m_values.insert(key, *normal);
    return {};
}

std::expected<void, PlatformError> FakeDefaults::remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    if (auto refused = admitWriteLocked())
        return std::unexpected(*refused);
    m_values.remove(key);
    return {};
}

QVariantMap FakeDefaults::persistentDomain() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

std::expected<void, PlatformError> FakeDefaults::setPersistentDomain(const QVariantMap& domain) {
    QVariantMap normalized;
    for (auto it = domain.cbegin(); it != domain.cend(); ++it) {
        // A value that cannot be normalized is left out without an error, unlike in setValue(),
        // and the rest of the domain is still stored.
        if (const auto normal = Defaults::normalized(it.value()))
            normalized.insert(it.key(), *normal);
    }
    std::lock_guard lock(m_mutex);
    if (auto refused = admitWriteLocked())
        return std::unexpected(*refused);
    m_values = std::move(normalized);
    return {};
}

std::expected<void, PlatformError> FakeDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    ++m_synchronizeCount;
    if (m_pendingFailure) {
        // Reported once: a second synchronize() with no refused write in between succeeds.
        PlatformError failure = *std::move(m_pendingFailure);
        m_pendingFailure.reset();
        return std::unexpected(failure);
    }
    return {};
}

void FakeDefaults::failWrites(std::optional<PlatformError> error) {
    std::lock_guard lock(m_mutex);
    m_writeError = std::move(error);
}

int FakeDefaults::writeCount() const {
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

int FakeDefaults::synchronizeCount() const {
    std::lock_guard lock(m_mutex);
    return m_synchronizeCount;
}

std::optional<PlatformError> FakeDefaults::admitWriteLocked() {
    ++m_writeCount;
    if (!m_writeError)
        return std::nullopt;
    // The first failure since the last synchronize() is kept, while the unsaved mark below takes
    // the latest: after refusals A then B, synchronize() reports A and unsavedChanges() answers B.
    if (!m_pendingFailure)
        m_pendingFailure = m_writeError;
    m_unsaved = m_writeError;
    if (m_observer)
        m_observer();
    return m_writeError;
}

std::optional<PlatformError> FakeDefaults::unsavedChanges() const {
    std::lock_guard lock(m_mutex);
    return m_unsaved;
}

std::expected<void, PlatformError> FakeDefaults::saveUnsavedChanges() {
    std::lock_guard lock(m_mutex);
    if (!m_unsaved)
        return {};
    // Still failing: the mark takes the current error, which may differ from the one that set it,
    // and the observer is not called.
    if (m_writeError) {
        m_unsaved = m_writeError;
        return std::unexpected(*m_writeError);
    }
    // Only the mark is cleared. Refused values were not kept, so nothing is written to the map
    // here.
    m_unsaved.reset();
    if (m_observer)
        m_observer();
    return {};
}

void FakeDefaults::setSaveObserver(std::function<void()> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

QStringList FakeDefaults::notices() const {
    std::lock_guard lock(m_mutex);
    return m_notices;
}

void FakeDefaults::setNotices(QStringList notices) {
    std::lock_guard lock(m_mutex);
    m_notices = std::move(notices);
}

} // namespace talvorn::platform
