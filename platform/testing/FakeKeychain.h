#pragma once

#include "platform/keychain/Keychain.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <optional>

namespace talvorn::platform {

// An in-memory keyring. failLookupsWith / failAddsWith script the keyring's failures (a locked
// keyring, a refused unlock; failAddsWith also fails replacing); calls() logs every request as
// "find service/account", "add …", "replace …" or "delete …".
class FakeKeychain final : public Keychain {
public:
    std::expected<std::optional<QByteArray>, PlatformError> findGenericPassword(const QString& service,
                                                                                 const QString& account) override;
    // Logged as "has service/account"; answers even while lookups fail, as a locked keyring does.
    std::expected<bool, PlatformError> hasGenericPassword(const QString& service, const QString& account) override;
    std::expected<void, PlatformError> addGenericPassword(const QString& service, const QString& account,
                                                          const QString& label, const QByteArray& secret) override;
    std::expected<void, PlatformError> replaceGenericPassword(const QString& service, const QString& account,
                                                              const QString& label, const QByteArray& secret) override;
    std::expected<void, PlatformError> deleteGenericPassword(const QString& service, const QString& account) override;

    void failLookupsWith(std::optional<PlatformError> error);
    void failAddsWith(std::optional<PlatformError> error);
    // Puts an item in place directly, as another program might have.
    void store(const QString& service, const QString& account, const QByteArray& secret);
    std::optional<QByteArray> secret(const QString& service, const QString& account) const;
    std::optional<QString> label(const QString& service, const QString& account) const;
    QList<QString> calls() const;

private:
    struct Item {
        QString label;
        QByteArray secret;
    };
    mutable QMutex m_mutex;
    QHash<QPair<QString, QString>, Item> m_items;
    std::optional<PlatformError> m_lookupFailure;
    std::optional<PlatformError> m_addFailure;
    QList<QString> m_calls;
};

} // namespace talvorn::platform
