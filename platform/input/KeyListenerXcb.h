#pragma once

#include "platform/input/KeyListener.h"

#include <memory>

namespace talvorn::platform {

class InjectionLedger;

// Typed keys of the whole X session, read on a thread and an X connection of our own that exist only
// while someone listens:
// - XInput 2 raw key and button presses, negotiated at version 2.0 on purpose: a 2.0 client receives
//   no raw events while another client grabs the keyboard, so lock screens and password prompts that
//   grab it are never seen (2.1 and later would see them);
// - characters through libxkbcommon with the server's layout and modifier state and the locale's
//   compose sequences;
// - our own XTest keys recognised through the injection ledger;
// - navigation keys taken by passive grabs on the root window, held only while asked for.
class KeyListenerXcb final : public KeyListener {
public:
    // `display` empty: $DISPLAY.
    KeyListenerXcb(std::shared_ptr<InjectionLedger> ledger, QString display = {});
    ~KeyListenerXcb() override;

    QString unsupportedReason() const override;
    std::expected<std::unique_ptr<Listening>, PlatformError> listen(Handler handler) override;
    void captureNavigationKeys(bool on) override;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace talvorn::platform
