#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {
class Keychain;
}

namespace talvorn {

// The AI services' keys, one keyring item each (service "app.talvorn.ai-service-keys", the service's
// raw value as account), never anywhere else. Every call runs on the store's own executor, since the
// keyring may wait for the user to unlock it; answers come back on the main thread, and not after
// their context is gone.
class AIServiceKeyStore final : public QObject {
    Q_OBJECT
public:
    static const QString keychainService;

    explicit AIServiceKeyStore(platform::Keychain& keychain, QObject* parent = nullptr);
    ~AIServiceKeyStore() override;

    // "TALVORN · OpenRouter API key".
    static QString label(AIService service);

    // The stored key as it was stored; none on any failure or bytes that are no UTF-8.
    void readServiceKey(AIService service, QObject* context,
                        std::function<void(std::optional<QString>)> done);
    // Whether a key is stored, asked without unlocking the keyring; any failure reads as none.
    void hasServiceKey(AIService service, QObject* context, std::function<void(bool)> done);
    // A key (trimmed) replaces the stored one in place, so a failed save keeps the old key; no key or
    // only white space removes it. Done when the keyring now holds what was asked, else the keyring's
    // own sentence of why not.
    void storeServiceKey(const std::optional<QString>& key, AIService service, QObject* context,
                         std::function<void(std::expected<void, QString>)> done);

private:
    platform::Keychain& m_keychain;
    QThreadPool m_executor;
};

} // namespace talvorn
