#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// Folds a text the way the launcher compares texts: ignoring case, accents and the full- and
// half-width forms, the same in every locale. Punctuation and spaces stay.
QString foldLauncherText(const QString& text);

// The text without the spaces and tabs at its ends; line breaks stay, as typed queries keep them.
QString trimSpacesAndTabs(const QString& text);

// A typed query as the match score takes it: folded, and its words split at spaces.
struct LauncherQuery {
    QString folded;
    QStringList words;
    // Characters of `folded`, as a reader counts them.
    qsizetype length = 0;

    // Trims and folds the typed text.
    static LauncherQuery fromTyped(const QString& typed);
};

// An indexed launcher item: the row it shows and the text forms matching needs, computed once when
// its list is built rather than on every keystroke.
struct LauncherEntry {
    LauncherResult result;
    QString folded;
    // The words of the folded title, split at every character that is neither a letter nor a number.
    QStringList words;
    // The first character of each word.
    QString initials;
    // The source's extra search words, folded, empty ones dropped.
    QStringList keywords;
    // Characters of `folded`, as a reader counts them: the score needs it for most entries on every key.
    qsizetype length = 0;

    LauncherEntry() = default;
    LauncherEntry(LauncherResult result, const QStringList& keywords);

    bool operator==(const LauncherEntry&) const = default;
};

// How well an entry matches a query, from 34 to 100 (higher is better), or none when it does not
// match: an exact title, then a title prefix, every typed word starting a word, a later word, the
// initials, a keyword, a substring, and last a loose in-order match of the letters.
std::optional<double> matchScore(const LauncherEntry& entry, const LauncherQuery& query);

} // namespace talvorn
