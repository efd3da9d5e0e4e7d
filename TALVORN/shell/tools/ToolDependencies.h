#pragma once

#include "TALVORN/power/pages/PowerPageDependencies.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/windows/pages/WindowPageDependencies.h"

namespace talvorn {

class AppModel;

// What the window tool's pages are handed, from the model and the router of the window that shows them.
WindowPageDependencies windowPageDependencies(AppModel& model, Navigation& navigation);
// What the power tool's pages are handed: the model's power controllers, and readers built over the
// platform's facilities.
PowerPageDependencies powerPageDependencies(AppModel& model, Navigation& navigation);

} // namespace talvorn
