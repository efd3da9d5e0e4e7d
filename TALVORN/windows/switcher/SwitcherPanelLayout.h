#pragma once

#include "TALVORN/windows/switcher/SwitcherEnums.h"

#include <QRectF>
#include <QSizeF>

namespace talvorn {

// The size of the switcher panel and its grid's columns for a number of windows on one display: the
// panel never exceeds the visible frame less 64 points of width (at least 360) and less 80 of height; a
// longer list scrolls. Pure.
struct SwitcherPanelLayout {
    int columns = 1;
    double width = 0;
    double height = 0;

    // A card's size for the presentation; a list row fills its column, its width only sizes the panel.
    static QSizeF cardSize(SwitcherPresentation presentation);
    static SwitcherPanelLayout make(SwitcherPresentation presentation, qsizetype windowCount,
                                    const QRectF& visibleFrame);

    friend bool operator==(const SwitcherPanelLayout&, const SwitcherPanelLayout&) = default;
};

} // namespace talvorn
