#pragma once

#include "TALVORN/island/views/IslandViewServices.h"

#include <functional>

class QWidget;

namespace talvorn {

class AppModel;

// The open island's Shelf tab over the application's Shelf: it shows what the Shelf holds now and
// follows it while shown; dropped files are kept on the Shelf.
QWidget* islandShelfPage(AppModel& model, const IslandTabActions& island,
                         const std::function<void(TalvornDestination)>& openMainWindow);

} // namespace talvorn
