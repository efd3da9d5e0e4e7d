/*
 * Works out the panel's column count and size from the presentation, the number of windows and the
 * display's visible frame. Columns are settled first, rows follow from them, and the resulting
 * grid plus its margins is then held between a minimum and the room available.
 */
#include "TALVORN/windows/switcher/SwitcherPanelLayout.h"

#include <algorithm>

namespace talvorn {

namespace {

constexpr double spacing = 8;
constexpr double horizontalMargins = 36;
constexpr double verticalChrome = 66;

} // namespace

QSizeF SwitcherPanelLayout::cardSize(SwitcherPresentation presentation) {
    switch (presentation) {
    case SwitcherPresentation::thumbnails:
        return {320, 240};
    case SwitcherPresentation::icons:
        return {116, 112};
    case SwitcherPresentation::list:
        return {580, 44};
    }
    return {320, 240};
}

SwitcherPanelLayout SwitcherPanelLayout::make(SwitcherPresentation presentation, qsizetype windowCount,
                                              const QRectF& visibleFrame) {
    const QSizeF card = cardSize(presentation);
    const double available = std::max(visibleFrame.width() - 64, 360.0);
    const qsizetype n = std::max<qsizetype>(windowCount, 1);
    qsizetype columns = 1;
    if (presentation != SwitcherPresentation::list) {
        // n cards have n - 1 gaps, so one spacing is added before dividing. With thumbnails on a
        // frame 1920 wide, available is 1856 and (1856 - 36 + 8) / 328 gives 5 columns.
        const auto fit = qsizetype((available - horizontalMargins + spacing) / (card.width() + spacing));
        const qsizetype limit = presentation == SwitcherPresentation::thumbnails ? 6 : 10;
        columns = std::max<qsizetype>(std::min({n, fit, limit}), 1);
    }
    // Rounds up: 7 windows in 5 columns take 2 rows, making the grid 1632 by 488 and the panel
    // 1668 by 554 if the frame is tall enough.
    const qsizetype rows = std::max<qsizetype>((n + columns - 1) / columns, 1);
    const double gridWidth = double(columns) * card.width() + spacing * double(columns - 1);
    const double gridHeight = double(rows) * card.height() + spacing * double(rows - 1);
    SwitcherPanelLayout layout;
    layout.columns = int(columns);
    layout.width = std::min(std::max(gridWidth + horizontalMargins, 420.0), available);
    layout.height = std::min(std::max(gridHeight + verticalChrome, 150.0), visibleFrame.height() - 80);
    return layout;
}

} // namespace talvorn
