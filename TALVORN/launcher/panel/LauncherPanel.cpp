#include "TALVORN/launcher/panel/LauncherPanel.h"

namespace talvorn {

LauncherPanel::LauncherPanel(QWidget* content)
    : KitKeyPanel(content) {
    // Opaque: a desktop without a compositor would show a transparent window's corners black.
    setWindowTitle(QStringLiteral("Launcher"));
}

QPoint LauncherPanel::placement(QRect area, int width) {
    if (!area.isValid())
        area = QRect(0, 0, 1440, 900);
    return {area.center().x() + 1 - width / 2, area.top() + area.height() / 5};
}

} // namespace talvorn
