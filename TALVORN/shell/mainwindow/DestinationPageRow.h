#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"

#include <QWidget>
#include <functional>
#include <span>

namespace talvorn {

class AppModel;
class NavigationRouter;

// One row of the page table: the page view a destination shows. `make` reads from the model only the
// controllers its page is given (creating those made on first use) and hands the page the router of
// the window that shows it.
struct DestinationPageRow {
    TalvornDestination destination;
    std::function<QWidget*(AppModel& model, NavigationRouter& router)> make;
};

// The pages that exist, in declaration order of the destinations. A destination without a row has
// no page yet: the sidebar and the Go menu leave it out, and the main window never shows it.
std::span<const DestinationPageRow> destinationPageRows();

// The row of `destination` in `rows`, or none.
const DestinationPageRow* findDestinationPageRow(std::span<const DestinationPageRow> rows,
                                                 TalvornDestination destination);
// Whether the page of `destination` exists in the application's table.
bool hasDestinationPage(TalvornDestination destination);

} // namespace talvorn
