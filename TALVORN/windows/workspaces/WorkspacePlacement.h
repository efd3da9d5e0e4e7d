#pragma once

#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QRectF>
#include <QUuid>
#include <optional>

namespace talvorn {

// One planned move of a batch or a workspace restore: the window and the frame it goes to, with the
// saved workspace entry it comes from, if any.
struct WorkspacePlacement {
    std::optional<QUuid> workspaceEntryID;
    WindowSnapshot window;
    QRectF frame;
};

} // namespace talvorn
