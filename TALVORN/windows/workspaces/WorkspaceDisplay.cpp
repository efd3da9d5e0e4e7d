#include "TALVORN/windows/workspaces/WorkspaceDisplay.h"

namespace talvorn {

QString WorkspaceDisplay::identityOf(const DisplayGeometry& display) {
    return QStringLiteral("display-%1").arg(display.displayID);
}

} // namespace talvorn
