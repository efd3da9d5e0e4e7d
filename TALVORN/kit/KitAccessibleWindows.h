#pragma once

class QAbstractButton;

namespace talvorn {

// Gives every plain window (a bare QWidget made top-level: panels, palettes, scene windows) the role
// a window has for assistive technologies, a frame or a dialog, instead of the filler Qt reads a bare
// widget as; its name is its window title. Installing twice is harmless; KitStyle::apply installs it.
struct KitAccessibleWindows {
    static void install();
    // A button of our own drawing (a switch, an island tab) read as a check box while it is checkable
    // and a button otherwise, whose action is a click: Qt's own toggles it without one. Called in the
    // button's constructor, before its name is set: the first announcement makes the interface.
    static void readAsDrawnButton(QAbstractButton& button);
};

} // namespace talvorn
