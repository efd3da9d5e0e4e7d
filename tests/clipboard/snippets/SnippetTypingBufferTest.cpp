/*
 * Tests the two halves of recognising an abbreviation while the user types.
 * SnippetEventTap::readKey turns an observed key into a TypingKey, or into nothing when the buffer
 * should not hear of it. SnippetTypingBuffer consumes those keys, keeps the recent characters and
 * answers a match once they end in an abbreviation at a word boundary. The buffer tests feed it
 * keys through typeInto(), so they need no listener.
 */
#include "TALVORN/clipboard/snippets/SnippetEventTap.h"
#include "TALVORN/clipboard/snippets/SnippetTypingBuffer.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Trigger = SnippetExpansionTrigger;

// Types `keys` (one character each; "\b" deletes, "\x1b" resets) and answers the match of the last.
std::optional<SnippetTypingBuffer::Match> typeInto(SnippetTypingBuffer& buffer, const QString& keys,
                                                   const QStringList& abbreviations, Trigger trigger = Trigger::immediately) {
    // Typing stops at the first match, so keys after a completed abbreviation never reach the
    // buffer.
    std::optional<SnippetTypingBuffer::Match> last;
    for (const QChar c : keys) {
        TypingKey key = c == u'\b' ? TypingKey::backspace() : c == u'\x1b' ? TypingKey::forget() : TypingKey::typed(QString(c));
        last = buffer.consume(key, abbreviations, trigger);
        if (last)
            break;
    }
    return last;
}

TEST(SnippetTypingBuffer, MatchesAbbreviationsOnlyAtAWordBoundary) {
    const QStringList abbreviations{QStringLiteral(";sig"), QStringLiteral("addr!")};
    // The boundary depends on how the abbreviation starts: after an opening bracket addr! matches
    // but ;sig does not. A reset counts as a boundary, so the letter typed before it no longer
    // blocks ;sig. In the backspace case ;sx loses its x and becomes ;sig with the last two keys.
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {";sig", ";sig"},
        {"hello ;sig", ";sig"},
        {"x;sig", ""},
        {"(;sig", ""},
        {"(addr!", "addr!"},
        {"\x1b;sig", ";sig"},
        {";sx\big", ";sig"},
        {"a\x1b;sig", ";sig"},
    };
    for (const auto& c : cases) {
        SnippetTypingBuffer buffer;
        const auto match = typeInto(buffer, QString::fromUtf8(c.typed), abbreviations);
        // No match becomes an empty string, which is how the table writes a refusal.
        EXPECT_EQ(match ? match->abbreviation : QString(), QString::fromUtf8(c.expected)) << c.typed;
        if (match) {
            // A match empties the buffer, so the same characters cannot trigger a second
            // expansion.
            EXPECT_TRUE(buffer.typed.isEmpty());
        }
    }
}

TEST(SnippetTypingBuffer, PrefersTheLongerAbbreviationAndNeedsItsBoundary) {
    const QStringList abbreviations{QStringLiteral("b!"), QStringLiteral("ab!")};
    // Both abbreviations end this text, and the longer wins although it is listed second. In the
    // next check ab! follows an x and b! follows an a, so neither has its boundary.
    EXPECT_EQ(SnippetTypingBuffer::longestMatch(QStringLiteral(" ab!"), abbreviations), QStringLiteral("ab!"));
    EXPECT_EQ(SnippetTypingBuffer::longestMatch(QStringLiteral("xab!"), abbreviations), std::nullopt);
}

TEST(SnippetTypingBuffer, AfterSpaceDeletesTheSpaceToo) {
    SnippetTypingBuffer buffer;
    EXPECT_FALSE(typeInto(buffer, QStringLiteral(";sig"), {QStringLiteral(";sig")}, Trigger::afterSpace));
    const auto match = buffer.consume(TypingKey::typed(QStringLiteral(" ")), {QStringLiteral(";sig")}, Trigger::afterSpace);
    ASSERT_TRUE(match);
    // Four characters of ;sig plus the space that triggered the match; the space is handed back as
    // trailing text.
    EXPECT_EQ(match->deleting, 5);
    EXPECT_EQ(match->trailing, QStringLiteral(" "));
}

TEST(SnippetTypingBuffer, KeepsTheLastFortyEightCharacters) {
    SnippetTypingBuffer buffer;
    // With no abbreviations nothing can match, so all 60 keys reach the buffer and the oldest 12
    // fall out.
    typeInto(buffer, QString(60, u'x'), {});
    EXPECT_EQ(buffer.typed.size(), 48);
    // The spaces push out the old letters, and the match still works in a buffer that is full and
    // dropping characters.
    EXPECT_TRUE(typeInto(buffer, QString(50, u' ') + QStringLiteral(";sig"), {QStringLiteral(";sig")}));
}

TEST(SnippetEventTap, ReadsKeysAsTheBufferNeedsThem) {
    using Key = platform::ObservedKey::Key;
    // Starts from a plain typed letter and applies one change, so each line below shows the effect
    // of that change alone.
    const auto read = [](auto change) {
        platform::ObservedKey key;
        key.key = Key::character;
        key.text = QStringLiteral("a");
        change(key);
        return SnippetEventTap::readKey(key);
    };
    EXPECT_EQ(read([](auto&) {}), TypingKey::typed(QStringLiteral("a")));
    EXPECT_EQ(read([](auto& k) { k.shortcutModifiers = true; }), TypingKey::forget());
    // Nothing and forget differ: nothing leaves the buffer as it was, while forget breaks off the
    // word being typed.
    EXPECT_EQ(read([](auto& k) { k.mark = platform::InjectionMark::typingShortcut; }), std::nullopt);
    EXPECT_EQ(read([](auto& k) { k.ownApplication = true; }), TypingKey::forget());
    EXPECT_EQ(read([](auto& k) { k.kind = platform::ObservedKey::Kind::pointerPress; }), TypingKey::forget());
    EXPECT_EQ(read([](auto& k) { k.key = Key::backspace; }), TypingKey::backspace());
    EXPECT_EQ(read([](auto& k) { k.key = Key::left; }), TypingKey::forget());
    // Pressing Shift must not reset the buffer, or an abbreviation that needs it, such as addr!,
    // could not be typed on many keyboards.
    EXPECT_EQ(read([](auto& k) { k.key = Key::modifier; }), std::nullopt);
    EXPECT_EQ(read([](auto& k) { k.composing = true; k.text.clear(); }), std::nullopt);
    // A control character is not text, even though it arrives as a character key.
    EXPECT_EQ(read([](auto& k) { k.text = QStringLiteral("\x7f"); }), TypingKey::forget());
}

} // namespace
} // namespace talvorn
