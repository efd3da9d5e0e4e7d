#include "TALVORN/files/shelf/ShelfItem.h"

#include "TALVORN/files/shelf/ShelfWebLink.h"

#include "TALVORN/vocabulary/SavedFolder.h"

#include <cmath>

namespace talvorn {

bool ShelfItem::isValid() const {
    if (title.trimmed().isEmpty() || perceivedCharacterCount(title) > titleLimit || !std::isfinite(addedAt))
        return false;
    if (const QString* text = std::get_if<QString>(&payload))
        return !text->trimmed().isEmpty() && text->toUtf8().size() <= textByteLimit;
    if (const QUrl* link = std::get_if<QUrl>(&payload))
        return isSafeWebLink(*link);
    return std::get<ShelfFileReference>(payload).isValid();
}

QString ShelfItem::contentText() const {
    if (const QString* text = std::get_if<QString>(&payload))
        return *text;
    if (const QUrl* link = std::get_if<QUrl>(&payload))
        return link->toString();
    return std::get<ShelfFileReference>(payload).lastKnownPath;
}

} // namespace talvorn
