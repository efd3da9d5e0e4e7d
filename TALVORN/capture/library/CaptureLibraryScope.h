#pragma once

#include "TALVORN/capture/library/CaptureItem.h"
#include "TALVORN/capture/library/CaptureMetadata.h"

#include <QList>
#include <QString>

namespace talvorn {

// Which captures the library shows. Not stored.
enum class CaptureLibraryScope { all, images, videos, favorites, notes, reminders };

QList<CaptureLibraryScope> allCaptureLibraryScopes();
// The title shown to the user, which is also the scope's identifier.
QString title(CaptureLibraryScope scope);
bool includes(CaptureLibraryScope scope, const CaptureItem& item, const CaptureMetadata& metadata);

} // namespace talvorn
