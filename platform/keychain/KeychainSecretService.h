#pragma once

#include "platform/keychain/Keychain.h"

namespace talvorn::platform {

// The freedesktop Secret Service (GNOME Keyring, KeePassXC, KWallet's bridge) through libsecret.
// Items live in the default collection, which the desktop unlocks at login and does not sync; they
// carry the attributes "service" and "account" under the schema "app.talvorn.Keychain".
class KeychainSecretService final : public Keychain {
public:
    std::expected<std::optional<QByteArray>, PlatformError> findGenericPassword(const QString& service,
                                                                                 const QString& account) override;
    std::expected<bool, PlatformError> hasGenericPassword(const QString& service, const QString& account) override;
    std::expected<void, PlatformError> addGenericPassword(const QString& service, const QString& account,
                                                          const QString& label, const QByteArray& secret) override;
    std::expected<void, PlatformError> replaceGenericPassword(const QString& service, const QString& account,
                                                              const QString& label, const QByteArray& secret) override;
    std::expected<void, PlatformError> deleteGenericPassword(const QString& service, const QString& account) override;
};

} // namespace talvorn::platform
