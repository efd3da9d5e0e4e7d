/*
 * Forwards events of the platform input to the service's callbacks and owns the grabs of two
 * shortcuts. The constructor installs the handlers once; start() and stop() only exchange the
 * grabs and release the keyboard. Each handler first checks that the service still exists and that
 * the callback is set, so callbacks may be assigned later or left empty.
 */
#include "TALVORN/windows/switcher/SwitcherInputService.h"

#include <QLoggingCategory>

namespace talvorn {

namespace {

Q_LOGGING_CATEGORY(lcSwitcherShortcuts, "talvorn.SwitcherShortcuts")

constexpr int primaryID = 0;
// A shortcut's forward and backward identifiers are consecutive, so 2 and above means the current
// application: identifier 3 pressed backward arrives as onStep(-1, true).
constexpr int currentAppID = 2;

} // namespace

SwitcherInputService::SwitcherInputService(platform::SwitcherInput& input)
    : m_input(input)
    , m_self(std::make_shared<SwitcherInputService*>(this)) {
    // The handlers hold a weak pointer because a strong one would keep the shared cell alive, and
    // with it a raw pointer to a destroyed service.
    const std::weak_ptr<SwitcherInputService*> weak = m_self;
    auto alive = [weak]() -> SwitcherInputService* {
        const auto self = weak.lock();
        return self ? *self : nullptr;
    };
    platform::SwitcherInput::Handlers handlers;
    handlers.onShortcut = [alive](int id, bool backward) {
        if (SwitcherInputService* self = alive(); self && self->onStep)
            self->onStep(backward ? -1 : 1, id >= currentAppID);
    };
    handlers.onModifiers = [alive](quint32 modifiers) {
        if (SwitcherInputService* self = alive(); self && self->onModifiers)
            self->onModifiers(modifiers);
    };
    handlers.onKey = [alive](const platform::HeldKey& key) {
        SwitcherInputService* self = alive();
        if (!self)
            return;
        // Escape is consumed here even when onCancel is unset; it does not reach onKey.
        if (key.kind == platform::HeldKey::Kind::escape) {
            if (self->onCancel)
                self->onCancel();
        } else if (self->onKey) {
            self->onKey(key);
        }
    };
    handlers.onHoldLost = [alive] {
        if (SwitcherInputService* self = alive(); self && self->onCancel)
            self->onCancel();
    };
    handlers.onDesktopChanged = [alive] {
        if (SwitcherInputService* self = alive(); self && self->onCancel)
            self->onCancel();
    };
    handlers.onActiveWindowChanged = [alive](quint32 window) {
        if (SwitcherInputService* self = alive(); self && self->onFocus)
            self->onFocus(window);
    };
    m_input.setHandlers(std::move(handlers));
}

SwitcherInputService::~SwitcherInputService() {
    // The handlers are removed only after stopping, while m_self still exists, so a callback fired
    // during the release still finds the service.
    stop();
    m_input.setHandlers({});
}

GlobalHotKeyRegistrationState SwitcherInputService::registerShortcut(int id,
                                                                     const std::optional<KeyboardShortcut>& shortcut) {
    if (!shortcut)
        return GlobalHotKeyRegistrationState::inactive;
    platform::HotKeyCombination combination{shortcut->keyCode, quint32(shortcut->modifiers.rawValue)};
    auto grab = m_input.grabShortcut(id, combination);
    // Every grab failure is reported as a conflict; the actual reason goes only to the log.
    if (!grab) {
        qCInfo(lcSwitcherShortcuts, "%s", qUtf8Printable(grab.error().message));
        return GlobalHotKeyRegistrationState::conflict;
    }
    (id == primaryID ? m_primary : m_currentApp) = std::move(*grab);
    return GlobalHotKeyRegistrationState::active;
}

GlobalHotKeyRegistrationState SwitcherInputService::start(const std::optional<KeyboardShortcut>& shortcut,
                                                          const std::optional<KeyboardShortcut>& currentAppShortcut) {
    // The old grabs must go first, or a shortcut registered again could collide with itself. The
    // two registrations are independent: the second is tried even when the first fails.
    stop();
    const GlobalHotKeyRegistrationState primary = registerShortcut(primaryID, shortcut);
    m_currentAppState = registerShortcut(currentAppID, currentAppShortcut);
    return primary;
}

void SwitcherInputService::stop() {
    // Destroying a grab object gives up its keys; resetting an empty pointer does nothing, so
    // repeated calls are fine.
    m_primary.reset();
    m_currentApp.reset();
    m_currentAppState = GlobalHotKeyRegistrationState::inactive;
    m_input.releaseKeyboard();
}

} // namespace talvorn
