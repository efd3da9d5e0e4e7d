#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>
#include <functional>
#include <span>

namespace talvorn {

class AppModel;

// The live badge at the end of a sidebar row: a short summary of the page's tool, read from the one
// controller the badge observes. A badge hides itself while it has nothing to say, so the row then
// ends with its title.
class SidebarBadge final {
public:
    // One row per page that carries a badge: `make` builds the badge over the controller the model holds
    // for it. A tool adds its row when its controller lands.
    struct Row {
        TalvornDestination destination;
        std::function<QWidget*(AppModel& model)> make;
    };

    SidebarBadge() = delete;

    // The application's badges.
    static std::span<const Row> rows();
    // The badge of `destination` from `rows`, or none for a page without one.
    static QWidget* make(AppModel& model, TalvornDestination destination,
                         std::span<const Row> rows = SidebarBadge::rows());
};

} // namespace talvorn
