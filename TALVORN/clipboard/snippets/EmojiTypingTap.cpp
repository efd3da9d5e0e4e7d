/*
 * Turns observed keys into typing-state changes and navigation commands. handle sorts a key, apply
 * runs it through the state under the lock, and the handlers are called once the lock is released.
 * The navigation keys are captured only while a name of two or more characters is being typed and
 * the panel shows.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingTap.h"

#include "TALVORN/clipboard/snippets/SnippetEventTap.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"
#include "TALVORN/shortcuts/TextLength.h"

namespace talvorn {

using platform::ObservedKey;

EmojiTypingTap::EmojiTypingTap(platform::KeyListener& listener, StateHandler onState, KeyHandler onKey)
    : m_listener(listener), m_onState(std::move(onState)), m_onKey(std::move(onKey)) {}

EmojiTypingTap::~EmojiTypingTap() {
    stop();
}

bool EmojiTypingTap::start() {
    if (m_listening)
        return true;
    auto listening = m_listener.listen([this](const ObservedKey& key) { handle(key); });
    if (!listening)
        return false;
    m_listening = std::move(*listening);
    return true;
}

// Clears m_showing directly, without captureNavigationKeys, because the listening has already
// ended by then.
void EmojiTypingTap::stop() {
    m_listening.reset();
    std::lock_guard lock(m_mutex);
    m_state = EmojiTypingState();
    m_showing = false;
}

// The caller holds m_mutex. Only a change of the flag reaches the listener, so repeated calls cost
// nothing.
void EmojiTypingTap::setShowingLocked(bool showing) {
    if (m_showing == showing)
        return;
    m_showing = showing;
    if (m_listening)
        m_listener.captureNavigationKeys(showing);
}

void EmojiTypingTap::setShowing(bool showing) {
    std::lock_guard lock(m_mutex);
    // The typing may have moved on since the caller decided to show the panel, so the request
    // counts only if the name still has two characters.
    setShowingLocked(showing && m_state.capturing && userPerceivedLength(m_state.query) >= 2);
}

void EmojiTypingTap::resetSilently() {
    std::lock_guard lock(m_mutex);
    m_state = EmojiTypingState();
    setShowingLocked(false);
}

void EmojiTypingTap::handle(const ObservedKey& key) {
    if (key.kind != ObservedKey::Kind::key)
        return apply(TypingKey::forget(), key.window);
    // Keys with an injection mark are passed over without a reset, so they neither extend nor end
    // a name.
    if (key.mark != platform::InjectionMark::none)
        return;
    if (key.ownApplication)
        return apply(TypingKey::forget(), key.window);
    if (key.captured) {
        std::optional<Key> navigation;
        int deleting = 0;
        {
            std::lock_guard lock(m_mutex);
            switch (key.key) {
            case ObservedKey::Key::returnKey:
            case ObservedKey::Key::tab:
            case ObservedKey::Key::keypadEnter:
                navigation = Key::accept;
                // The colon adds one to the name's length: ":smi" gives 3 + 1 = 4 characters to
                // delete.
                deleting = int(userPerceivedLength(m_state.query)) + 1;
                break;
            case ObservedKey::Key::down:
                navigation = Key::down;
                break;
            case ObservedKey::Key::up:
                navigation = Key::up;
                break;
            default:
                navigation = Key::cancel;
                break;
            }
        }
        // The state is forgotten before the key handler hears of the cancel, which also gives the
        // navigation keys back.
        if (*navigation == Key::cancel)
            apply(TypingKey::forget(), key.window);
        if (m_onKey)
            m_onKey(*navigation, deleting);
        return;
    }
    if (key.shortcutModifiers)
        return apply(TypingKey::forget(), key.window);
    switch (key.key) {
    case ObservedKey::Key::backspace:
        return apply(TypingKey::backspace(), key.window);
    case ObservedKey::Key::modifier:
        return;
    case ObservedKey::Key::character:
        // A key that is part of a composition leaves the name as it stands.
        if (key.composing)
            return;
        if (key.text.isEmpty() || containsControlCharacters(key.text))
            return apply(TypingKey::forget(), key.window);
        return apply(TypingKey::typed(key.text), key.window);
    default:
        return apply(TypingKey::forget(), key.window);
    }
}

// Compares copies taken before and after the key, so the handler hears only of changes. It runs
// outside the lock because m_mutex isn't recursive: a handler calling setShowing or resetSilently
// would otherwise deadlock.
void EmojiTypingTap::apply(const TypingKey& key, quint32 window) {
    EmojiTypingState before;
    EmojiTypingState after;
    {
        std::lock_guard lock(m_mutex);
        before = m_state;
        m_state.apply(key);
        if (!m_state.capturing || userPerceivedLength(m_state.query) <= 1)
            setShowingLocked(false);
        after = m_state;
    }
    if (after != before && m_onState)
        m_onState(after, window);
}

} // namespace talvorn
