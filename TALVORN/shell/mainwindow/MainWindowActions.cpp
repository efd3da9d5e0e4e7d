/*
 * Climbs from a widget through its parents to the nearest main window view; without one, or for
 * null, it returns a shared empty set.
 */
#include "TALVORN/shell/mainwindow/MainWindowActions.h"

#include "TALVORN/shell/mainwindow/MainWindowView.h"

namespace talvorn {

const MainWindowActions& MainWindowActions::around(const QWidget* widget) {
    for (const QWidget* ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (const auto* view = qobject_cast<const MainWindowView*>(ancestor))
            return view->actions();
    }
    static const MainWindowActions none;
    return none;
}

} // namespace talvorn
