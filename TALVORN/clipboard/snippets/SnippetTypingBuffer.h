#pragma once

#include "TALVORN/clipboard/snippets/SnippetExpansionPreferences.h"
#include "TALVORN/clipboard/snippets/TypingKey.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// The last characters typed since the last reset, at most 48, and the search for an abbreviation at
// their end. Holds what the user typed: never logged or stored.
struct SnippetTypingBuffer {
    static constexpr qsizetype capacity = 48;

    struct Match {
        QString abbreviation;
        // Characters to delete before the text goes in: the abbreviation, plus the space after it.
        int deleting = 0;
        // Typed after the text: empty, or one space.
        QString trailing;
        bool operator==(const Match&) const = default;
    };

    QString typed;

    bool operator==(const SnippetTypingBuffer&) const = default;

    // Feeds one key; a match empties the buffer.
    std::optional<Match> consume(const TypingKey& key, const QStringList& abbreviations, SnippetExpansionTrigger trigger);
    // The longest abbreviation that ends `text` at a word boundary: after nothing, whitespace, or
    // punctuation when the abbreviation does not itself begin with punctuation.
    static std::optional<QString> longestMatch(const QString& text, const QStringList& abbreviations);
};

} // namespace talvorn
