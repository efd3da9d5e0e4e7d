#pragma once

#include "TALVORN/output/ArchiveRecords.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace talvorn {

// The private draft of one recording, handed out by the drafts store when a recording begins and
// presented back to it when the recording is settled.
struct ScreenRecordingWorkspace {
    QUuid id;
    QUrl file; // the draft file the engine records into

    friend bool operator==(const ScreenRecordingWorkspace&, const ScreenRecordingWorkspace&) = default;
};

// The outcome of settling a draft. Saved: `output`; kept for the user: `recoveryPath` with `error`;
// refused: `error` alone; discarded and removed: all empty.
struct ScreenRecordingSettlement {
    std::optional<ArchiveOutput> output;
    std::optional<QString> recoveryPath;
    std::optional<QString> error;
};

} // namespace talvorn
