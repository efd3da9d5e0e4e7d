#pragma once

#include <QImage>
#include <QPoint>

namespace talvorn {

// The screen as the selection overlay showed it while the user picked: read once before the overlay
// went up, so it can hold neither the overlay nor anything of ours that was taken off first. `origin`
// is the picture's top left in root pixels.
struct FrozenScreen {
    QImage picture;
    QPoint origin;
};

} // namespace talvorn
