#include "TALVORN/clipboard/snippets/SnippetEventTap.h"

namespace talvorn {

using platform::ObservedKey;

bool containsControlCharacters(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

SnippetEventTap::SnippetEventTap(platform::KeyListener& listener, MatchHandler onMatch)
    : m_listener(listener), m_onMatch(std::move(onMatch)) {}

SnippetEventTap::~SnippetEventTap() {
    stop();
}

bool SnippetEventTap::start() {
    if (m_listening)
        return true;
    auto listening = m_listener.listen([this](const ObservedKey& key) { handle(key); });
    if (!listening)
        return false;
    m_listening = std::move(*listening);
    return true;
}

void SnippetEventTap::stop() {
    m_listening.reset();
    std::lock_guard lock(m_mutex);
    m_buffer.typed.fill(QChar(u'\0'));
    m_buffer.typed.clear();
}

void SnippetEventTap::retune(const QStringList& abbreviations, SnippetExpansionTrigger trigger) {
    std::lock_guard lock(m_mutex);
    m_abbreviations = abbreviations;
    m_trigger = trigger;
    m_buffer.typed.clear();
}

std::optional<TypingKey> SnippetEventTap::readKey(const ObservedKey& key) {
    if (key.kind != ObservedKey::Kind::key)
        return TypingKey::forget();
    // An expansion's own deletions and paste: the buffer was emptied at its match, and the user's keys
    // read since (held, and typed in after the paste) may already begin the next abbreviation.
    if (key.mark == platform::InjectionMark::typingShortcut)
        return std::nullopt;
    // Typed by the user during an expansion and already read then.
    if (key.mark == platform::InjectionMark::replayed)
        return std::nullopt;
    if (key.ownApplication || key.shortcutModifiers)
        return TypingKey::forget();
    switch (key.key) {
    case ObservedKey::Key::backspace:
        return TypingKey::backspace();
    case ObservedKey::Key::modifier:
        return std::nullopt;
    case ObservedKey::Key::character:
        if (key.composing)
            return std::nullopt;
        if (key.text.isEmpty() || containsControlCharacters(key.text))
            return TypingKey::forget();
        return TypingKey::typed(key.text);
    default:
        return TypingKey::forget();
    }
}

void SnippetEventTap::handle(const ObservedKey& key) {
    // Counted as a keyboard hold counts the presses it takes, so an expansion can tell which of them
    // were typed before a later abbreviation.
    const qint64 presses = key.kind == ObservedKey::Kind::key && key.mark == platform::InjectionMark::none && !key.captured
                               ? ++m_userPresses
                               : m_userPresses.load();
    const auto typing = readKey(key);
    if (!typing)
        return;
    std::optional<SnippetTypingBuffer::Match> match;
    {
        std::lock_guard lock(m_mutex);
        match = m_buffer.consume(*typing, m_abbreviations, m_trigger);
    }
    if (match && m_onMatch)
        m_onMatch(*match, key.window, presses);
}

} // namespace talvorn
