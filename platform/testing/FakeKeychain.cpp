/*
 * Keeps secrets and labels in memory, keyed by service and account, with a mutex held through each
 * method. The password operations log themselves before anything can fail, so refused calls show
 * up in calls() as well. A failure set by the test stays in force until it is replaced or cleared
 * with an empty optional. The test's own store(), secret() and label() neither log nor fail.
 */
#include "platform/testing/FakeKeychain.h"

#include <QMutexLocker>

namespace talvorn::platform {

std::expected<std::optional<QByteArray>, PlatformError> FakeKeychain::findGenericPassword(const QString& service,
                                                                                          const QString& account)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(QStringLiteral("find %1/%2").arg(service, account));
    // A set failure wins even when the item exists.
    if (m_lookupFailure)
        return std::unexpected(*m_lookupFailure);
    const auto found = m_items.constFind({service, account});
    // A missing item is a success holding an empty optional; the error side is kept for a failed
    // lookup.
    if (found == m_items.constEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(found->secret);
}

std::expected<bool, PlatformError> FakeKeychain::hasGenericPassword(const QString& service, const QString& account)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(QStringLiteral("has %1/%2").arg(service, account));
    // Answers from the items alone: a failure set with failLookupsWith() doesn't reach this call.
    return m_items.contains({service, account});
}

std::expected<void, PlatformError> FakeKeychain::addGenericPassword(const QString& service, const QString& account,
                                                                    const QString& label, const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(QStringLiteral("add %1/%2").arg(service, account));
    if (m_addFailure)
        return std::unexpected(*m_addFailure);
    // An add never overwrites: the first secret and label stay, and the caller gets an error. The
    // set failure is checked before this, so it hides a duplicate.
    if (m_items.contains({service, account}))
        return std::unexpected(PlatformError{QStringLiteral("The desktop's keyring already holds this item; it was left as it was.")});
    m_items.insert({service, account}, {label, secret});
    return {};
}

std::expected<void, PlatformError> FakeKeychain::replaceGenericPassword(const QString& service, const QString& account,
                                                                        const QString& label, const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(QStringLiteral("replace %1/%2").arg(service, account));
    // Shares the failure set for adds, and leaves the old item untouched when it applies.
    if (m_addFailure)
        return std::unexpected(*m_addFailure);
    // Inserts the item when there is none, and otherwise replaces both label and secret.
    m_items.insert({service, account}, {label, secret});
    return {};
}

std::expected<void, PlatformError> FakeKeychain::deleteGenericPassword(const QString& service, const QString& account)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(QStringLiteral("delete %1/%2").arg(service, account));
    // Deleting follows the lookup failure, not the add failure.
    if (m_lookupFailure)
        return std::unexpected(*m_lookupFailure);
    // Removing an item that isn't there succeeds too.
    m_items.remove({service, account});
    return {};
}

void FakeKeychain::failLookupsWith(std::optional<PlatformError> error)
{
    QMutexLocker lock(&m_mutex);
    m_lookupFailure = std::move(error);
}

void FakeKeychain::failAddsWith(std::optional<PlatformError> error)
{
    QMutexLocker lock(&m_mutex);
    m_addFailure = std::move(error);
}

void FakeKeychain::store(const QString& service, const QString& account, const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    // Overwrites an existing item, and its label becomes a null string.
    m_items.insert({service, account}, {QString(), secret});
}

std::optional<QByteArray> FakeKeychain::secret(const QString& service, const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_items.constFind({service, account});
    return found == m_items.constEnd() ? std::nullopt : std::optional<QByteArray>(found->secret);
}

std::optional<QString> FakeKeychain::label(const QString& service, const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_items.constFind({service, account});
    // An item put in by store() gives a null string here, while a missing item gives an empty
    // optional.
    return found == m_items.constEnd() ? std::nullopt : std::optional<QString>(found->label);
}

QList<QString> FakeKeychain::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

} // namespace talvorn::platform
