/*
 * Builds each Shelf failure as a value holding one sentence for the user, translated when the
 * factory runs. An error already made keeps its wording if the language changes later, and two
 * failures compare equal exactly when their sentences match.
 */
#include "TALVORN/vocabulary/ShelfError.h"

#include <QCoreApplication>

namespace talvorn {

namespace {

// The English sentence is the lookup key within the "ShelfError" context, and it is returned as is
// when no translation is found. Rewording a sentence therefore detaches its existing translations.
ShelfError said(const char* text) {
    return ShelfError{QCoreApplication::translate("ShelfError", text)};
}

} // namespace

ShelfError ShelfError::disabled() {
    return said("Shelf is off or busy. Enable it or wait for the current operation to finish.");
}

ShelfError ShelfError::invalidLibrary() {
    return said("Shelf data could not be read. Export a recovery copy, then reset the saved Shelf data.");
}

ShelfError ShelfError::full() {
    return said("Shelf is full. Remove some items or use shorter text, then try again.");
}

ShelfError ShelfError::unavailable() {
    // The adjacent literals join into one key before the lookup.
    return said("The original file is unavailable. Check its disk and access, or add it again. A reference is not a "
                "backup.");
}

ShelfError ShelfError::changed() {
    return said("The original file or disk no longer matches this reference. Add the intended file again.");
}

ShelfError ShelfError::invalidItem() {
    return said("Use text up to 64 KB, an HTTP or HTTPS web link without a password, or an accessible file or folder "
                "with a stable identity.");
}

ShelfError ShelfError::collectionChanged() {
    return said("This collection changed in another window. Select it again and retry.");
}

ShelfError ShelfError::destinationChanged() {
    return said("Shelf changed while this review was open. Open a new review and choose the collection again.");
}

ShelfError ShelfError::noCollection() {
    return said("Create a collection in Shelf before adding this output.");
}

} // namespace talvorn
