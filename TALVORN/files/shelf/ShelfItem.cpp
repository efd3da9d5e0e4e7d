#include "TALVORN/files/shelf/ShelfItem.h"

#include "TALVORN/files/shelf/ShelfWebLink.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace talvorn {

namespace {

// User-perceived characters.
qsizetype characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

bool ShelfItem::isValid() const {
    if (title.trimmed().isEmpty() || characters(title) > titleLimit || !std::isfinite(addedAt))
        return false;
    if (const QString* text = std::get_if<QString>(&payload))
        return !text->trimmed().isEmpty() && text->toUtf8().size() <= textByteLimit;
    if (const QUrl* link = std::get_if<QUrl>(&payload))
        return isSafeWebLink(*link);
    return std::get<ShelfFileReference>(payload).isValid();
}

} // namespace talvorn
