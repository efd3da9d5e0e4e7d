/*
 * Pairs each kind with its sentence; for destinationChanged it borrows text recognition's own
 * wording, so both sides tell the user the same.
 */
#include "TALVORN/clipboard/records/ClipboardOCRError.h"

#include "TALVORN/vocabulary/OCRError.h"

#include <QCoreApplication>

namespace talvorn {

ClipboardOCRError ClipboardOCRError::of(Kind kind) {
    if (kind == Kind::destinationChanged)
        return {kind, OCRError::of(OCRError::Kind::destinationChanged).message};
    return {kind, QCoreApplication::translate("ClipboardOCRError", "Select one saved clipboard image to open in OCR.")};
}

} // namespace talvorn
