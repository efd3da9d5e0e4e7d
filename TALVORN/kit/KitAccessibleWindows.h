#pragma once

namespace talvorn {

// Gives every plain window (a bare QWidget made top-level: panels, palettes, scene windows) the role
// a window has for assistive technologies, a frame or a dialog, instead of the filler Qt reads a bare
// widget as; its name is its window title. Installing twice is harmless; KitStyle::apply installs it.
struct KitAccessibleWindows {
    static void install();
};

} // namespace talvorn
