#pragma once

#include "TALVORN/clipboard/store/ClipboardSelection.h"
#include "TALVORN/vocabulary/OCRImageDestination.h"

#include <QUuid>

namespace talvorn {

// A prepared hand-off of one clipboard image to text recognition: the record and the library revision
// it was chosen at, and the text-recognition page as it was then.
struct ClipboardOCRReview {
    QUuid id;
    ClipboardSelection source;
    OCRImageDestination destination;
};

} // namespace talvorn
