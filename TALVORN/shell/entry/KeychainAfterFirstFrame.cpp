/*
 * Each keyring operation passes a one-time gate and is then forwarded with its arguments unchanged
 * to the wrapped keyring, whose result goes back as it is. The gate is a promise whose shared
 * future lets several threads wait for the same event, and release() opens it for good. A wait
 * that runs out is no error: the call goes on to the keyring all the same, so its caller is not
 * told that the release was late.
 */
#include "TALVORN/shell/entry/KeychainAfterFirstFrame.h"

#include <QCoreApplication>
#include <QThread>

namespace talvorn {

// The future can be taken from the promise only once, so it is shared and kept here. This relies
// on m_released being declared before m_releasedFuture, since members are built in that order.
// `keychain` must not be null, as the operations use it unchecked.
KeychainAfterFirstFrame::KeychainAfterFirstFrame(std::unique_ptr<platform::Keychain> keychain)
    : m_keychain(std::move(keychain))
    , m_releasedFuture(m_released.get_future().share()) {}

void KeychainAfterFirstFrame::release() {
    // Setting a promise a second time throws, so the once flag makes repeated or simultaneous
    // releases harmless.
    std::call_once(m_releasedOnce, [this] { m_released.set_value(); });
}

void KeychainAfterFirstFrame::waitForRelease() const {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so the call goes
    // through at once.
    if (!application || QThread::currentThread() == application->thread())
        return;
    (void)m_releasedFuture.wait_for(longestWait);
}

std::expected<std::optional<QByteArray>, platform::PlatformError>
KeychainAfterFirstFrame::findGenericPassword(const QString& service, const QString& account) {
    waitForRelease();
    return m_keychain->findGenericPassword(service, account);
}

std::expected<bool, platform::PlatformError> KeychainAfterFirstFrame::hasGenericPassword(const QString& service,
                                                                                        const QString& account) {
    waitForRelease();
    return m_keychain->hasGenericPassword(service, account);
}

std::expected<void, platform::PlatformError> KeychainAfterFirstFrame::addGenericPassword(const QString& service,
                                                                                        const QString& account,
                                                                                        const QString& label,
                                                                                        const QByteArray& secret) {
    waitForRelease();
    return m_keychain->addGenericPassword(service, account, label, secret);
}

std::expected<void, platform::PlatformError>
KeychainAfterFirstFrame::replaceGenericPassword(const QString& service, const QString& account, const QString& label,
                                                const QByteArray& secret) {
    waitForRelease();
    return m_keychain->replaceGenericPassword(service, account, label, secret);
}

std::expected<void, platform::PlatformError> KeychainAfterFirstFrame::deleteGenericPassword(const QString& service,
                                                                                           const QString& account) {
    waitForRelease();
    return m_keychain->deleteGenericPassword(service, account);
}

} // namespace talvorn
