#pragma once

#include "TALVORN/clipboard/snippets/EmojiTypingState.h"
#include "platform/input/KeyListener.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

// Follows typing for emoji names on the key listener's thread, and while the suggestion panel shows
// takes Return, Tab, keypad Enter, Up, Down and Escape from the focused application (through the
// listener's navigation-key grab, held only while the panel shows).
//
// Threading: the state and the showing flag are touched only under m_mutex, on the listener's thread
// and on the main thread; the callbacks run on the listener's thread after the lock is released.
class EmojiTypingTap final {
public:
    enum class Key { up, down, accept, cancel };

    // The new state and the window it was typed in.
    using StateHandler = std::function<void(const EmojiTypingState& state, quint32 window)>;
    // A navigation key; for accept, the characters to delete (the colon and the name as they stood
    // when the key was pressed, so keys typed meanwhile never change the count).
    using KeyHandler = std::function<void(Key key, int deleting)>;

    EmojiTypingTap(platform::KeyListener& listener, StateHandler onState, KeyHandler onKey);
    ~EmojiTypingTap();

    EmojiTypingTap(const EmojiTypingTap&) = delete;
    EmojiTypingTap& operator=(const EmojiTypingTap&) = delete;

    bool start();
    void stop();
    bool isRunning() const { return m_listening != nullptr; }
    // The panel shows (or not): the navigation keys are taken (or given back).
    void setShowing(bool showing);
    // Back to the start value without telling anyone; the panel is no longer showing.
    void resetSilently();

    void handle(const platform::ObservedKey& key);

private:
    void apply(const TypingKey& key, quint32 window);
    void setShowingLocked(bool showing);

    platform::KeyListener& m_listener;
    StateHandler m_onState;
    KeyHandler m_onKey;
    std::unique_ptr<platform::KeyListener::Listening> m_listening;

    std::mutex m_mutex;
    EmojiTypingState m_state;
    bool m_showing = false;
};

} // namespace talvorn
