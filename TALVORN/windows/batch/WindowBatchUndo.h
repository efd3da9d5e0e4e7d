#pragma once

#include "TALVORN/windows/core/EarlierFrame.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QDateTime>
#include <QRectF>
#include <optional>

namespace talvorn {

// One window a batch placed: the window as listed when the batch started, the frame and maximised
// state it had before, the frame the batch gave it, and when its process was launched (a relaunched application's windows
// are not the ones that were placed).
struct WindowBatchUndo {
    WindowSnapshot window;
    EarlierFrame original;
    QRectF placed;
    std::optional<QDateTime> processLaunchDate;
};

} // namespace talvorn
