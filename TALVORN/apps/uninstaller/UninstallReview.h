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
    // The same, in the order they move, which is also the order the confirmation lists them: data
    // first, then icons and file types, then the payload, and the menu entry, the identity every
    // item is checked against, last.
    QList<UninstallCandidate> inMoveOrder() const;
    // Something chosen may hold the user's own data or models.
    bool requiresDataReview() const;
};

} // namespace talvorn
