#include "TALVORN/app/mainwindow/SidebarBadge.h"

#include <vector>

namespace talvorn {

std::span<const SidebarBadge::Row> SidebarBadge::rows() {
    // The badges of keep-awake, battery, system load, clipboard history, the muted microphone, the
    // shelf, app updates and running tasks each arrive with their controller.
    static const std::vector<Row> rows;
    return rows;
}

QWidget* SidebarBadge::make(AppModel& model, TalvornDestination destination, std::span<const Row> rows) {
    for (const Row& row : rows) {
        if (row.destination == destination)
            return row.make(model);
    }
    return nullptr;
}

} // namespace talvorn
