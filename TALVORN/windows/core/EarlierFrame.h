#pragma once

#include <QRectF>

namespace talvorn {

// The window manager's maximised state along each axis, which a plain frame does not carry.
struct MaximizedAxes {
    bool vertically = false;
    bool horizontally = false;

    bool any() const { return vertically || horizontally; }
    bool operator==(const MaximizedAxes&) const = default;
};

// What a window had before an arrangement moved it: what Restore, a rollback and the undo of a batch
// give back. A maximised or full-screen window is taken out of that state to be arranged, so its frame
// alone would bring it back as a plain window of the same size.
struct EarlierFrame {
    QRectF frame;
    MaximizedAxes maximized;
    bool fullScreen = false;

    bool operator==(const EarlierFrame&) const = default;
};

} // namespace talvorn
