#pragma once

#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QList>
#include <QString>

namespace talvorn {

// One named look that replaces the whole look when chosen.
struct CaptureBuiltInStyle {
    QString name;
    ScreenshotFrame frame;
};

// "Soft", "Midnight" and "Paper", in that order.
const QList<CaptureBuiltInStyle>& captureBuiltInStyles();

} // namespace talvorn
