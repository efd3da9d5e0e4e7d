/*
 * Says which captures a library scope shows and what the scope is called. Images and videos are
 * told apart by the item's kind, while favorites, notes and reminders go by the metadata, so
 * includes() must be given both for the same capture.
 */
#include "TALVORN/capture/library/CaptureLibraryScope.h"

namespace talvorn {

// Listed by hand: a new scope needs an entry here as well as a case in both switches below.
QList<CaptureLibraryScope> allCaptureLibraryScopes() {
    return {CaptureLibraryScope::all,       CaptureLibraryScope::images, CaptureLibraryScope::videos,
            CaptureLibraryScope::favorites, CaptureLibraryScope::notes,  CaptureLibraryScope::reminders};
}

QString title(CaptureLibraryScope scope) {
    switch (scope) {
    case CaptureLibraryScope::all: return QStringLiteral("All captures");
    case CaptureLibraryScope::images: return QStringLiteral("Images");
    case CaptureLibraryScope::videos: return QStringLiteral("Recordings");
    case CaptureLibraryScope::favorites: return QStringLiteral("Favorites");
    case CaptureLibraryScope::notes: return QStringLiteral("With notes");
    case CaptureLibraryScope::reminders: return QStringLiteral("Reminders");
    }
    return {};
}

bool includes(CaptureLibraryScope scope, const CaptureItem& item, const CaptureMetadata& metadata) {
    switch (scope) {
    case CaptureLibraryScope::all: return true;
    case CaptureLibraryScope::images: return item.kind == CaptureItem::Kind::image;
    case CaptureLibraryScope::videos: return item.kind == CaptureItem::Kind::video;
    case CaptureLibraryScope::favorites: return metadata.favorite;
    // Notes made only of spaces or line breaks count as none.
    case CaptureLibraryScope::notes: return !metadata.notes.trimmed().isEmpty();
    case CaptureLibraryScope::reminders: return metadata.reminder.has_value();
    }
    return false;
}

} // namespace talvorn
