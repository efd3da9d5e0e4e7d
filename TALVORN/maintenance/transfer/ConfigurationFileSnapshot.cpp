#include "TALVORN/maintenance/transfer/ConfigurationFileSnapshot.h"

#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"

#include <QStringList>

namespace talvorn {

ConfigurationFileSnapshot ConfigurationFileSnapshot::read(const ConfigurationFileStore& store) {
    ConfigurationFileSnapshot snapshot;
    QStringList problems;
    if (const auto pending = store.loadPending())
        snapshot.pending = *pending;
    else
        problems.append(unreadablePendingMessage);
    // The store's own sentence follows: it names the folder and what keeps it from being listed (a
    // refusal, or more files than are read there), which is what the user can mend.
    if (const auto recoveries = store.listRecoveries())
        snapshot.recoveries = *recoveries;
    else
        problems.append(unlistableMessage + QLatin1Char(' ') + recoveries.error().message);
    if (const auto status = store.loadStatus())
        snapshot.status = *status;
    else
        problems.append(unreadableStatusMessage);
    snapshot.hasPreparedRecord = store.hasPending();
    if (!problems.isEmpty())
        snapshot.message = problems.join(QLatin1Char(' '));
    return snapshot;
}

} // namespace talvorn
