/*
 * Passes a fixed look to IslandButton, with no fill at rest and a brighter symbol and fill under
 * the pointer, then uses one help string for both tooltip and accessible name.
 */
#include "TALVORN/island/views/IslandHeaderButton.h"

namespace talvorn {

namespace {

IslandButton::Look headerLook(const QString& symbol) {
    IslandButton::Look look;
    look.symbol = symbol;
    look.padding = 6;
    look.fill = 0;
    look.hoverFill = 0.12;
    look.pressedFill = 0.18;
    look.content = 0.55;
    look.hoverContent = 0.9;
    return look;
}

} // namespace

IslandHeaderButton::IslandHeaderButton(const QString& symbol, const QString& help, QWidget* parent)
    : IslandButton(headerLook(symbol), parent) {
    setToolTip(help);
    setAccessibleName(help);
}

} // namespace talvorn
