#pragma once

#include "TALVORN/apps/uninstaller/UninstallApplication.h"
#include "TALVORN/apps/uninstaller/UninstallCandidate.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUuid>

namespace talvorn {

// One scan of one application: the related locations in the order the scan produced them.
struct UninstallSnapshot {
    QUuid id;
    UninstallApplication application;
    QList<UninstallCandidate> candidates;
    QDateTime capturedAt;
    QStringList notes;
};

} // namespace talvorn
