#pragma once

#include "TALVORN/clipboard/snippets/SnippetError.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include <QByteArray>
#include <QList>
#include <expected>

namespace talvorn {

// The whole saved-text library as one JSON document {"version": 1, "snippets": [...]}: how it is
// stored and exchanged. Both directions check the same rules, so no invalid library is ever stored,
// exported or accepted.
struct SnippetArchive {
    static constexpr int currentVersion = 1;
    static constexpr qsizetype maximumSnippets = 200;
    static constexpr qsizetype maximumBytes = 2097152;

    int version = currentVersion;
    QList<TextSnippet> snippets;

    bool operator==(const SnippetArchive&) const = default;

    // Checks version 1, at most 200 snippets, each valid, unique ids, unique abbreviations, then
    // encodes and checks the document's 2 MiB; invalidArchive when any rule fails.
    static std::expected<QByteArray, SnippetError> encoded(int version, const QList<TextSnippet>& snippets);
    // Bytes over 2 MiB are refused before parsing (invalidArchive); a document of another shape gives
    // unreadableDocument with the reader's account; a parsed archive must pass encoded's rules.
    static std::expected<SnippetArchive, SnippetError> decode(const QByteArray& bytes);
};

} // namespace talvorn
