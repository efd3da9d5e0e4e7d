#pragma once

#include "TALVORN/capture/library/CaptureItem.h"

#include <QList>
#include <QString>

namespace talvorn {

// How the library is ordered. Not stored.
enum class CaptureLibrarySort { newest, oldest, name, size };

QList<CaptureLibrarySort> allCaptureLibrarySorts();
// The title shown to the user, which is also the sort's identifier.
QString title(CaptureLibrarySort sort);
// True when `a` comes before `b`. A capture's name is its file name without the extension; ties of
// date or size go by plain text order of the names, and "Name" by the file manager's natural order.
bool areInOrder(CaptureLibrarySort sort, const CaptureItem& a, const CaptureItem& b);
// Puts `items` in that order (stable), reading each name and collation key once: a library of
// thousands is ordered on every keystroke of its search.
void sortCaptures(CaptureLibrarySort sort, QList<CaptureItem>& items);

} // namespace talvorn
