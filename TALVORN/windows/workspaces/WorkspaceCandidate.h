#pragma once

#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// A window on screen now whose application is known: what a workspace captures and what a restore
// matches saved windows against.
struct WorkspaceCandidate {
    WindowSnapshot window;
    // The application's desktop-file id; never empty.
    QString bundleID;
    std::optional<QDateTime> launchDate;
};

} // namespace talvorn
