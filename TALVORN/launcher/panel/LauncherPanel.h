#pragma once

#include "TALVORN/kit/KitKeyPanel.h"

#include <QPoint>
#include <QRect>

namespace talvorn {

// The launcher's floating panel. Main thread.
class LauncherPanel final : public KitKeyPanel {
    Q_OBJECT

public:
    explicit LauncherPanel(QWidget* content);

    // Centred on the usable area of the screen under the pointer, its top at a fifth of the area's
    // height; 1440 by 900 at the origin when there is no screen.
    static QPoint placement(QRect area, int width);
};

} // namespace talvorn
