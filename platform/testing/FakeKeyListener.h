#pragma once

#include "platform/input/KeyListener.h"

#include <mutex>
#include <optional>

namespace talvorn::platform {

// Typed keys as a test scripts them: type() hands a key to every live handler on the calling thread,
// which stands for the listener's thread. Records whether navigation keys are captured and how many
// handles are live.
class FakeKeyListener final : public KeyListener {
public:
    FakeKeyListener();
    ~FakeKeyListener() override;

    QString unsupportedReason() const override;
    std::expected<std::unique_ptr<Listening>, PlatformError> listen(Handler handler) override;
    void captureNavigationKeys(bool on) override;

    // Delivers one key; keys marked or captured as the real listener would report them.
    void type(const ObservedKey& key);
    // A key that types `text` (its characters, one key each).
    void typeText(const QString& text, quint32 window = 1);
    void press(ObservedKey::Key key, quint32 window = 1);

    // Makes listen() fail with this sentence; nothing lets it succeed again.
    void refuse(std::optional<QString> reason);
    bool isCapturing() const;
    int captureChanges() const;
    int liveHandles() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace talvorn::platform
