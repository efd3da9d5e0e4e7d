/*
 * Cuts and counts text by grapheme cluster instead of by UTF-16 unit.
 */
#include "TALVORN/power/keepawake/GraphemeText.h"

#include "TALVORN/shortcuts/TextLength.h"

#include <QTextBoundaryFinder>

namespace talvorn::graphemetext {

QString first(const QString& text, int count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    // The boundaries ran out before `count` was reached, so the text is short enough to return
    // whole.
    return text;
}

int length(const QString& text, int limit) {
    return userPerceivedLength(text, limit);
}

} // namespace talvorn::graphemetext
