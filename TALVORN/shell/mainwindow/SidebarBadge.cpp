/*
 * Finds the sidebar badge for a destination among the rows that tools register.
 */
#include "TALVORN/shell/mainwindow/SidebarBadge.h"

#include "TALVORN/shell/tools/ToolRegistration.h"

#include <vector>

namespace talvorn {

std::span<const SidebarBadge::Row> SidebarBadge::rows() {
    // Gathered on the first call and kept for the rest of the run, so the returned span stays
    // valid.
    static const std::vector<Row> rows = gatherToolRows(&ToolRegistration::badges);
    return rows;
}

QWidget* SidebarBadge::make(AppModel& model, TalvornDestination destination, std::span<const Row> rows) {
    for (const Row& row : rows) {
        // The first matching row wins; without a match the caller gets a null pointer.
        if (row.destination == destination)
            return row.make(model);
    }
    return nullptr;
}

} // namespace talvorn
