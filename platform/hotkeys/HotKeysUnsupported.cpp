/*
 * Refuses every grab with an error, either the fixed sentence given at construction or one built
 * per call; the callbacks are dropped and never run.
 */
#include "platform/hotkeys/HotKeysUnsupported.h"

#include "platform/hotkeys/HotKeyMessages.h"

namespace talvorn::platform {

HotKeysUnsupported::HotKeysUnsupported(QString reason)
    : m_reason(std::move(reason)) {}

std::expected<std::unique_ptr<HotKeyGrab>, PlatformError>
HotKeysUnsupported::grab(HotKeyCombination combination, std::function<void()>, std::function<void()>) {
    if (!m_reason.isEmpty())
        return std::unexpected(PlatformError{m_reason});
    // Built per call rather than stored, since it names the combination asked for.
    return std::unexpected(PlatformError{
        QStringLiteral("Global shortcuts need an X11 session, and this session has none, so %1 cannot be "
                       "used; log in to an X11 session to use global shortcuts.")
            .arg(HotKeyMessages::combinationText(combination))});
}

} // namespace talvorn::platform
