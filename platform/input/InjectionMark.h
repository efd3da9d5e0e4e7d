#pragma once

namespace talvorn::platform {

// Which of TALVORN's features sent a synthetic key, so that the feature that listens to typing
// recognises its own keys and never reads them as the user's.
enum class InjectionMark {
    // Not ours, or a key we sent without a mark (clean-and-paste's paste chord).
    none,
    // Abbreviation expansion's deletions and paste, and emoji typing's paste.
    typingShortcut,
    // Emoji typing's deletions.
    emojiTyping,
    // The user's own keys, held while a replacement ran and typed again after it: the listeners saw
    // them the first time.
    replayed,
};

} // namespace talvorn::platform
