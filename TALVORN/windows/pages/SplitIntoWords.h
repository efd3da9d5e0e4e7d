#pragma once

#include <QList>
#include <QStringView>

namespace talvorn {

// Splits `text` at white-space characters, by user-perceived characters: a carriage return and line
// feed pair is one separator, and a separator is a character whose first code point is white space
// (spaces, tabs, no-break spaces and every line break; not the zero-width space). After `maxSplits`
// pieces the rest of the text, separators included, is one last piece; `omitEmpty` drops the empty
// stretches between neighbouring separators and at either end, and those do not count towards the
// maximum. The pieces point into `text`, which must outlive them. `maxSplits` is zero or more.
QList<QStringView> splitIntoWords(QStringView text, qint64 maxSplits, bool omitEmpty);

} // namespace talvorn
