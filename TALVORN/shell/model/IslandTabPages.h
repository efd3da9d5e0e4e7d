#pragma once

#include "TALVORN/island/views/IslandViewServices.h"

#include <functional>

namespace talvorn {

class AppModel;

// The open island's pages as the application fills them: Now from keep awake, the microphone, the
// statistics, text recognition and the capture tools; Clipboard from the clipboard history. Each page
// follows its sources for as long as it is shown. `openMainWindow` shows the main window at a page.
std::function<QWidget*(IslandTab, const IslandTabActions&)>
islandTabPages(AppModel& model, std::function<void(TalvornDestination)> openMainWindow);

} // namespace talvorn
