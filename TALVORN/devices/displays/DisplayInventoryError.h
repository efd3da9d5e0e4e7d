/*
 * Describes why a display read or report failed and turns that into a sentence for the user.
 */
#pragma once

#include <QString>

namespace talvorn {

// Why a read of the displays gave nothing.
struct DisplayInventoryError {
    enum class Kind { unavailable, changed, reportTooLarge, cancelled };

    Kind kind = Kind::unavailable;
    // Shown in the `unavailable` message alone; other kinds can leave it 0.
    int code = 0;

    QString message() const {
        switch (kind) {
        case Kind::unavailable:
            return QStringLiteral("The X server could not provide the connected display list (error %1). Try "
                                  "Refresh again.")
                .arg(code);
        case Kind::changed:
            return QStringLiteral(
                "The display configuration changed while it was being read. Try Refresh again.");
        case Kind::reportTooLarge:
            return QStringLiteral("The display snapshot exceeds the 16 MB export limit.");
        case Kind::cancelled:
            // Cancelled leaves the switch for the final return, which also gives the function a
            // result for a value outside the enum.
            break;
        }
        return QStringLiteral("The read was cancelled.");
    }
};

} // namespace talvorn
