#pragma once

#include "TALVORN/clipboard/store/ClipboardSelection.h"
#include "TALVORN/vocabulary/ShelfHandOffReceipt.h"

#include <QUuid>

namespace talvorn {

// A prepared hand-off of clipboard records to the Shelf: the records and the library revision they
// were chosen at, the Shelf as it was then, and how many Shelf items the records make.
struct ClipboardShelfReview {
    QUuid id;
    ClipboardSelection source;
    ShelfHandOffReceipt destination;
    qsizetype itemCount = 0;
};

} // namespace talvorn
