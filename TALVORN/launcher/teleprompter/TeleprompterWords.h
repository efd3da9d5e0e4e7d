#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// The words of a script and of what the voice listener heard, in the one form both are compared in.
namespace TeleprompterWords {

// The runs of `text` between whitespace and line breaks, empty runs dropped.
QStringList split(const QString& text);
// Folded case- and diacritic-insensitively, then only letters and numbers kept; may be empty.
QString normalized(const QString& word);

// The word index of a shown script: every word normalised, and where it starts as a fraction of the
// text (the strip's progress scale).
struct Index {
    QStringList words;
    QList<double> places;
};
Index index(const QString& text);

// The last `count` words of a transcription, normalised (a word of punctuation only stays, empty).
QStringList lastHeard(const QString& transcription, int count = 6);

// Near `expected`, the index of the script word after the stretch that best agrees with the last
// four heard words; none when no stretch agrees on enough words.
std::optional<int> matchHeardWords(const QStringList& heard, const QStringList& script, int expected,
                                   int behind, int ahead);

} // namespace TeleprompterWords

} // namespace talvorn
