/*
 * Holds what one read found, with lookups for problems and for a single display.
 */
#pragma once

#include "TALVORN/devices/displays/DisplayInventoryRecord.h"

#include <QDateTime>

namespace talvorn {

// The result of one read: the main display first, then by ascending id.
struct DisplayInventorySnapshot {
    QDateTime capturedAt;
    QList<DisplayInventoryRecord> displays;
    QStringList issues;

    // Checks both levels, the read's own issues and each display's.
    bool hasIssues() const {
        if (!issues.isEmpty())
            return true;
        for (const DisplayInventoryRecord& record : displays) {
            if (!record.issues.isEmpty())
                return true;
        }
        return false;
    }
    // The first match wins, and an unknown id gives null. The pointer refers into the list, so
    // don't keep it past a change to displays.
    const DisplayInventoryRecord* display(quint32 displayID) const {
        for (const DisplayInventoryRecord& record : displays) {
            if (record.displayID == displayID)
                return &record;
        }
        return nullptr;
    }

    friend bool operator==(const DisplayInventorySnapshot&, const DisplayInventorySnapshot&) = default;
};

} // namespace talvorn
