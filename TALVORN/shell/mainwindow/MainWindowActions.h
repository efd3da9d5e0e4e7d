#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <functional>

class QWidget;

namespace talvorn {

// What a view inside a main window may ask of the application beyond its own window: opening another
// main window on a page, or the settings window. The scenes install them on every main window they
// open; an action left empty does nothing.
struct MainWindowActions {
    std::function<void(TalvornDestination destination)> openWindow;
    // Opens the settings window, which shows the model's settings tab: the caller sets the Shortcuts
    // tab first.
    std::function<void()> openShortcutSettings;
    // Opens the window "welcome" (the tour), or brings it forward.
    std::function<void()> openWelcome;

    // The actions of the main window that holds `widget`; empty ones outside a main window.
    static const MainWindowActions& around(const QWidget* widget);
};

} // namespace talvorn
