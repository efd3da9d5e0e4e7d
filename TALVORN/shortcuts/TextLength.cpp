/*
 * Walks the grapheme boundaries and stops at limit + 1: ten characters with limit 3 return 4.
 */
#include "TALVORN/shortcuts/TextLength.h"

#include <QTextBoundaryFinder>

namespace talvorn {

int userPerceivedLength(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count <= limit && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace talvorn
