#pragma once

#include <QString>

namespace talvorn {

// The failures of the hand-off of a clipboard image to text recognition, as the user reads them.
struct ClipboardOCRError {
    enum class Kind { imageRequired, destinationChanged };

    Kind kind = Kind::imageRequired;
    QString message;

    static ClipboardOCRError of(Kind kind);

    friend bool operator==(const ClipboardOCRError& a, const ClipboardOCRError& b) { return a.kind == b.kind; }
};

} // namespace talvorn
