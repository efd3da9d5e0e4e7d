#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn::platform {

// Secrets kept for the user by the desktop's keyring, one generic-password item per service and
// account. Calls block (they may wait for the keyring to unlock) and are made away from the main
// thread; implementations may be called from any thread.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The item's secret; nothing only when the keyring positively has no such item. A locked keyring
    // that stays locked, a refused unlock or an unreachable service are errors, never "nothing":
    // callers create a new secret on "nothing", and must not do so over one they could not read.
    virtual std::expected<std::optional<QByteArray>, PlatformError> findGenericPassword(const QString& service,
                                                                                         const QString& account) = 0;

    // Whether the item exists, asked without unlocking the keyring (no prompt) and without reading the
    // secret: a locked item still counts as there.
    virtual std::expected<bool, PlatformError> hasGenericPassword(const QString& service, const QString& account) = 0;

    // Adds a new item labelled `label`. Never replaces: fails when an item of that service and
    // account already exists.
    virtual std::expected<void, PlatformError> addGenericPassword(const QString& service, const QString& account,
                                                                  const QString& label, const QByteArray& secret) = 0;

    // Puts `secret` in the item's place in one step, creating it when there is none: the old secret
    // stays until the new one is kept, so a failure loses nothing.
    virtual std::expected<void, PlatformError> replaceGenericPassword(const QString& service, const QString& account,
                                                                      const QString& label, const QByteArray& secret) = 0;
    // Removes the item; removing an item that is not there is no failure.
    virtual std::expected<void, PlatformError> deleteGenericPassword(const QString& service, const QString& account) = 0;
};

} // namespace talvorn::platform
