#pragma once

#include "TALVORN/apps/uninstaller/UninstallSnapshot.h"

#include <QList>
#include <QUuid>

namespace talvorn {

// The user's choice from one snapshot, waiting for confirmation.
struct UninstallReview {
    QUuid id;
    UninstallSnapshot snapshot;
    QList<QUuid> candidateIDs;

    // For each identifier in order, the first candidate of the snapshot with it; unknown ones skipped.
    QList<UninstallCandidate> candidates() const;
    // Something chosen may hold the user's own data or models.
    bool requiresDataReview() const;
};

} // namespace talvorn
