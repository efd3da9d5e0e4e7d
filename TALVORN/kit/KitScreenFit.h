#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace talvorn {

// Keeps a window or sheet within the available area of its screen (the screen less the desktop's panels),
// at any scale: at scale 2 a 1920 × 1080 screen offers 960 × 540, less than many windows' wished-for
// size. The wished size is cut to the area, and minimum sizes give way where they would not fit.
class KitScreenFit final {
public:
    KitScreenFit() = delete;

    // `wanted` bounded by `available`; a minimum larger than `available` gives way too.
    static QSize fitted(QSize wanted, const QRect& available);
    // The available area of the screen `window` is on (or its parent's, before it is shown); empty
    // without a screen.
    static QRect availableArea(const QWidget& window);
    // What a window's own area may take of `available`: room is left for the frame the window manager
    // adds (not known before the window is shown), a title bar above and a border on each side.
    static QSize room(const QRect& available);
    // Resizes `window` to `wanted` within room() of its screen's available area, lowering its minimum size where
    // that would not fit, and moves it inside the area when it stands partly outside.
    static void resize(QWidget& window, QSize wanted);
};

} // namespace talvorn
