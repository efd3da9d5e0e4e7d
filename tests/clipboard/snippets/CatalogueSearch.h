#pragma once

#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "TALVORN/launcher/search/EmojiCatalog.h"

namespace talvorn::testing {

// The launcher's emoji catalogue, handed to the emoji typing controller as the shell hands it.
inline QList<EmojiTypingModel::Match> catalogueSearch(const QString& query, int limit) {
    QList<EmojiTypingModel::Match> matches;
    for (const EmojiCatalog::Entry& entry : EmojiCatalog::search(query, limit))
        matches.append({entry.emoji, entry.name});
    return matches;
}

} // namespace talvorn::testing
