#pragma once

#include "TALVORN/clipboard/snippets/SnippetExpansionPreferences.h"
#include "TALVORN/clipboard/snippets/SnippetTypingBuffer.h"
#include "TALVORN/clipboard/snippets/TypingKey.h"
#include "platform/input/KeyListener.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace talvorn {

// Listens to typing for abbreviations: reads each key into the typing buffer on the key listener's
// thread and reports a match. Never changes or holds back a key.
//
// Threading: created, started, retuned and stopped on the main thread; handle() runs on the listener's
// thread. The buffer, the abbreviations and the trigger are touched only under m_mutex; onMatch runs
// after the lock is released.
class SnippetEventTap final {
public:
    // Called on the listener's thread with the match, the window it was typed in, and how many of the
    // user's own key presses (any key, modifiers too) the listener had seen by the match's last key.
    using MatchHandler = std::function<void(const SnippetTypingBuffer::Match& match, quint32 window, qint64 presses)>;

    SnippetEventTap(platform::KeyListener& listener, MatchHandler onMatch);
    ~SnippetEventTap();

    SnippetEventTap(const SnippetEventTap&) = delete;
    SnippetEventTap& operator=(const SnippetEventTap&) = delete;

    // False when the listener cannot read keys here.
    bool start();
    // Idempotent; no key reaches handle() once it returns.
    void stop();
    bool isRunning() const { return m_listening != nullptr; }
    // New abbreviations and trigger; forgets what was typed.
    void retune(const QStringList& abbreviations, SnippetExpansionTrigger trigger);

    void handle(const platform::ObservedKey& key);
    // What a key gives the buffer; nothing for keys that change no text (a modifier alone, a pending
    // dead key).
    static std::optional<TypingKey> readKey(const platform::ObservedKey& key);

private:
    platform::KeyListener& m_listener;
    MatchHandler m_onMatch;
    std::unique_ptr<platform::KeyListener::Listening> m_listening;

    std::atomic<qint64> m_userPresses = 0;
    std::mutex m_mutex;
    SnippetTypingBuffer m_buffer;
    QStringList m_abbreviations;
    SnippetExpansionTrigger m_trigger = SnippetExpansionTrigger::immediately;
};

// True when one of the text's scalars is a control or format character (categories Cc and Cf).
bool containsControlCharacters(const QString& text);

} // namespace talvorn
