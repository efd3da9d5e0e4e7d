#pragma once

#include "TALVORN/vocabulary/DisplayGeometry.h"

#include <QString>

namespace talvorn {

// A connected display with the identity workspaces remember it by.
struct WorkspaceDisplay {
    QString identity;
    DisplayGeometry geometry;

    // "display-" and the display's number: X11 gives a monitor no identity of its own beyond its
    // output number.
    static QString identityOf(const DisplayGeometry& display);
};

} // namespace talvorn
