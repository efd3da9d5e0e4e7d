#pragma once

#include "TALVORN/windows/workspaces/WorkspacePlacement.h"

#include <QList>
#include <QStringList>

namespace talvorn {

// The plan of a restore: where the saved windows that could be matched go, and how many could not.
// Every saved window is placed, unavailable or ambiguous; `fallback` counts placed ones that went to
// the first display because theirs is not connected.
struct WorkspaceMatch {
    QList<WorkspacePlacement> placements;
    int unavailable = 0;
    int ambiguous = 0;
    int fallback = 0;
    // One sentence for each saved window that is not placed, naming it and saying why, in the
    // workspace's order.
    QStringList problems;
};

} // namespace talvorn
