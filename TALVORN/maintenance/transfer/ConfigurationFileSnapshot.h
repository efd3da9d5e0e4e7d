#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationRecoverySummary.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferStatus.h"
#include "TALVORN/maintenance/transfer/PendingConfiguration.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

class ConfigurationFileStore;

// One reading of the store's state for the transfer page: each part that cannot be read is left
// empty and says so in `message`, and the others are still read.
struct ConfigurationFileSnapshot {
    static inline const QString unreadablePendingMessage =
        QStringLiteral("The prepared import is unreadable. Cancel it before preparing another import.");
    static inline const QString unlistableMessage = QStringLiteral("Local recovery copies could not be listed.");
    static inline const QString unreadableStatusMessage =
        QStringLiteral("The previous transfer status could not be read.");

    std::optional<PendingConfiguration> pending;
    QList<ConfigurationRecoverySummary> recoveries;
    std::optional<ConfigurationTransferStatus> status;
    // "pending.json" exists, readable or not: while it does, nothing new may be prepared.
    bool hasPreparedRecord = false;
    // The problems met, in the order pending, copies, status, joined by single spaces; the copies' is
    // `unlistableMessage` followed by the store's reason.
    std::optional<QString> message;

    // Never fails; blocking, so the transfer's file worker runs it (its loadState, also known as
    // snapshot).
    static ConfigurationFileSnapshot read(const ConfigurationFileStore& store);
};

} // namespace talvorn
