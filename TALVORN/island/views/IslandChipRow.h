#pragma once

#include <QHBoxLayout>
#include <QScrollArea>

namespace talvorn {

// The open island's row of chips (clipboard records, Shelf items): 104 px high, no frame or bars, on
// the island's own background, scrolling sideways with the wheel too.
struct IslandChipRow {
    QScrollArea* scroll = nullptr;
    QHBoxLayout* row = nullptr;
};

// `trailingMargin` leaves room after the last chip (the clipboard row fades out there).
IslandChipRow makeIslandChipRow(int trailingMargin);

} // namespace talvorn
