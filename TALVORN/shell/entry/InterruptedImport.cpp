#include "TALVORN/shell/entry/InterruptedImport.h"

#include "platform/defaults/Defaults.h"

#include <QSet>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;

QSet<QString> keysOf(const ConfigurationMutation::List& mutations) {
    QSet<QString> keys;
    for (const ConfigurationMutation& mutation : mutations)
        keys.insert(mutation.key);
    return keys;
}

// The fingerprint of what the defaults hold now under `keys`.
std::expected<QString, Error> currentFingerprint(const QStringList& keys,
                                                 const platform::Defaults& defaults) {
    const auto current = ConfigurationMutation::currentValues(keys, defaults);
    if (!current)
        return std::unexpected(current.error());
    return ConfigurationMutation::fingerprint(*current);
}

} // namespace

std::expected<void, ConfigurationTransferError>
applyPendingImport(const ConfigurationFileStore& store, const ConfigurationChangeValidator& validator,
                   platform::Defaults& defaults, std::optional<QVariantMap>& snapshot, bool& inForce) {
    inForce = false;
    const auto loaded = store.loadPending();
    if (!loaded)
        return std::unexpected(loaded.error());
    if (!*loaded)
        return {};
    const PendingConfiguration& pending = **loaded;
    if (auto valid = validator(pending.mutations); !valid)
        return valid;

    const auto status = store.loadStatus();
    if (!status)
        return std::unexpected(status.error());
    // A failed import waits for the user in the Configuration page; it is never retried.
    if (*status && (*status)->state == ConfigurationTransferStatus::State::failed)
        return {};

    const auto recovery = store.readRecovery(pending.id);
    if (!recovery)
        return std::unexpected(recovery.error());
    if (recovery->fingerprint != pending.baselineFingerprint ||
        keysOf(recovery->values) != keysOf(pending.mutations))
        return std::unexpected(Error::invalid());

    QStringList keys = keysOf(pending.mutations).values();
    keys.sort();
    const auto before = currentFingerprint(keys, defaults);
    if (!before)
        return std::unexpected(before.error());
    // An earlier start wrote the changes and stopped before it could say so: only the bookkeeping is left.
    if (*before == pending.desiredFingerprint) {
        inForce = true;
        return store.finishApplied();
    }
    if (*before != pending.baselineFingerprint)
        return std::unexpected(Error::settingsChanged());

    snapshot = defaults.persistentDomain();
    QVariantMap changed = *snapshot;
    for (const ConfigurationMutation& mutation : pending.mutations) {
        if (mutation.value)
            changed.insert(mutation.key, mutation.value->toDefaults());
        else
            changed.remove(mutation.key);
    }
    // Both always run: synchronize() also hands over a refusal of the write, so none is left behind
    // for the restore to trip over.
    const auto written = defaults.setPersistentDomain(changed);
    const auto synchronized = defaults.synchronize();
    if (!written || !synchronized)
        return std::unexpected(Error::storageUnavailable());

    const auto after = currentFingerprint(keys, defaults);
    if (!after)
        return std::unexpected(after.error());
    if (*after != pending.desiredFingerprint)
        return std::unexpected(Error::storageUnavailable());
    // "applied" may be said only of values that a power cut cannot take back.
    if (!defaults.makeDurable())
        return std::unexpected(Error::storageUnavailable());
    if (auto finished = store.finishApplied(); !finished)
        return finished;
    snapshot.reset();
    return {};
}

void completeInterruptedImport(platform::Defaults& defaults, const ConfigurationFileStore& store,
                               const ConfigurationChangeValidator& validator) {
    if (!store.hasPending())
        return;

    std::optional<QVariantMap> snapshot;
    bool inForce = false;
    const auto applied = store.withTransaction(
        [&] { return applyPendingImport(store, validator, defaults, snapshot, inForce); });
    if (applied || inForce)
        return;

    QString restoreNote;
    if (snapshot) {
        const auto restored = defaults.setPersistentDomain(*snapshot);
        const auto synchronized = defaults.synchronize();
        if (!restored || !synchronized || !defaults.makeDurable())
            restoreNote = QStringLiteral(" Restoring previous settings could not be confirmed. Use the local "
                                         "recovery copy to review them.");
    }
    // Nothing more can be done when even the status cannot be written: the import stays pending and
    // its recovery copy stays beside it.
    (void)store.recordFailure(
        QStringLiteral("Import was not completed. ") + applied.error().message + restoreNote +
        QStringLiteral(" Review or cancel the prepared import in Configuration. Its local "
                       "recovery copy has been kept."));
}

} // namespace talvorn
