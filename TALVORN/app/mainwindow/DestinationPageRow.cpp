#include "TALVORN/app/mainwindow/DestinationPageRow.h"

#include <vector>

namespace talvorn {

std::span<const DestinationPageRow> destinationPageRows() {
    // Each page adds its row here, in the destinations' declaration order, when it lands.
    static const std::vector<DestinationPageRow> rows;
    return rows;
}

const DestinationPageRow* findDestinationPageRow(std::span<const DestinationPageRow> rows,
                                                 TalvornDestination destination) {
    for (const DestinationPageRow& row : rows) {
        if (row.destination == destination)
            return &row;
    }
    return nullptr;
}

bool hasDestinationPage(TalvornDestination destination) {
    return findDestinationPageRow(destinationPageRows(), destination) != nullptr;
}

} // namespace talvorn
