#include "TALVORN/shell/mainwindow/SidebarBadge.h"

#include "TALVORN/shell/tools/ToolRegistration.h"

#include <vector>

namespace talvorn {

std::span<const SidebarBadge::Row> SidebarBadge::rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> gathered;
        for (const ToolRegistration& tool : toolRegistrations())
            gathered.insert(gathered.end(), tool.badges.begin(), tool.badges.end());
        return gathered;
    }();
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
