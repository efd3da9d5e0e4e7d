#include "TALVORN/app/mainwindow/SidebarBadge.h"

#include "TALVORN/app/mainwindow/AwakeBadge.h"
#include "TALVORN/app/mainwindow/ClipboardBadge.h"
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <vector>

namespace talvorn {

std::span<const SidebarBadge::Row> SidebarBadge::rows() {
    // The badges of battery, system load, the muted microphone, the shelf, app
    // updates and running tasks each arrive with their controller.
    static const std::vector<Row> rows{
        {TalvornDestination::keepAwake,
         [](AppModel& model) -> QWidget* {
             KeepAwakeController* awake = model.keepAwakeController();
             if (!awake)
                 return nullptr;
             // The clock the sessions were timed by.
             const platform::ContinuousClock* clock = model.platform().power->clock.get();
             return new AwakeBadge(*awake, [clock] { return clock->wallNow(); });
         }},
        {TalvornDestination::clipboard,
         [](AppModel& model) -> QWidget* {
             ClipboardController* clipboard = model.clipboard();
             return clipboard ? new ClipboardBadge(*clipboard) : nullptr;
         }},
    };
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
