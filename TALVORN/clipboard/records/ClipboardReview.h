#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QList>
#include <QUuid>

namespace talvorn {

// A copy review the records view opened: the records in the order they are to be copied, and the
// library revision they were read at.
struct ClipboardReview {
    // New for every review; identifies the open sheet.
    QUuid id;
    QUuid revision;
    QList<ClipboardEntry> entries;
};

} // namespace talvorn
