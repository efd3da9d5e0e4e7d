#pragma once

#include "platform/keychain/Keychain.h"

#include <chrono>
#include <future>
#include <memory>

namespace talvorn {

// The desktop's keyring as the tools see it during start-up: a call made away from the main thread
// waits until the first window is drawn, then goes to the keyring. The first call loads the keyring's
// library, and while the loader works no thread can be started, the main thread's included: tools
// that read a secret as they start held the first window back by several milliseconds. A call on the
// main thread never waits (only that thread draws the window), nor does any call once released, or
// longer than longestWait. Any thread; like every keyring, it must outlive the calls made on it.
class KeychainAfterFirstFrame final : public platform::Keychain {
public:
    static constexpr std::chrono::milliseconds longestWait{3000};

    explicit KeychainAfterFirstFrame(std::unique_ptr<platform::Keychain> keychain);

    // Lets every waiting and later call through.
    void release();

    std::expected<std::optional<QByteArray>, platform::PlatformError>
    findGenericPassword(const QString& service, const QString& account) override;
    std::expected<bool, platform::PlatformError> hasGenericPassword(const QString& service,
                                                                   const QString& account) override;
    std::expected<void, platform::PlatformError> addGenericPassword(const QString& service, const QString& account,
                                                                   const QString& label,
                                                                   const QByteArray& secret) override;
    std::expected<void, platform::PlatformError> replaceGenericPassword(const QString& service,
                                                                       const QString& account, const QString& label,
                                                                       const QByteArray& secret) override;
    std::expected<void, platform::PlatformError> deleteGenericPassword(const QString& service,
                                                                      const QString& account) override;

private:
    void waitForRelease() const;

    std::unique_ptr<platform::Keychain> m_keychain;
    std::promise<void> m_released;
    std::shared_future<void> m_releasedFuture;
    std::once_flag m_releasedOnce;
};

} // namespace talvorn
