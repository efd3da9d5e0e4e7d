#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QList>
#include <QUuid>

namespace talvorn {

// Records chosen at one library revision, in library order.
struct ClipboardSelection {
    QUuid revision;
    QList<ClipboardEntry> entries;
};

} // namespace talvorn
