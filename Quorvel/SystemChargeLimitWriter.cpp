#include "Quorvel/SystemChargeLimitWriter.h"

#include <QSet>
#include <algorithm>

namespace quorvel {

namespace {

using Kind = SystemChargeLimitFailure::Kind;

std::unexpected<SystemChargeLimitFailure> failure(Kind kind) { return std::unexpected(SystemChargeLimitFailure{kind}); }

// A write cut short between a battery's two thresholds leaves each value at one of the helper's own
// snapshots: still the helper's to put back.
bool interruptedWrite(const SystemChargeLimitJournal& journal, const SystemChargePreferences& now) {
    QList<SystemChargePreferences> known{journal.applied, journal.original, journal.toppedUp()};
    if (journal.previousApplied)
        known.append(*journal.previousApplied);
    QSet<QString> keys;
    for (const SystemChargePreferences& snapshot : known)
        for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
            keys.insert(it.key());
    for (auto it = now.values.cbegin(); it != now.values.cend(); ++it)
        keys.insert(it.key());
    for (const QString& key : keys) {
        const bool matched = std::any_of(known.cbegin(), known.cend(), [&](const SystemChargePreferences& snapshot) {
            return snapshot.values.value(key) == now.values.value(key) &&
                   snapshot.values.contains(key) == now.values.contains(key);
        });
        if (!matched)
            return false;
    }
    return true;
}

// The thresholds as they stand and the helper's journal of them, when the helper may write again: no
// restore is pending and nobody else changed the thresholds since the helper's last write.
struct WritableState {
    SystemChargePreferences now;
    std::optional<SystemChargeLimitJournal> journal;
};

std::expected<WritableState, SystemChargeLimitFailure> writableState(SystemChargeLimitStorage& storage) {
    const auto now = storage.readPreferences();
    if (!now)
        return std::unexpected(now.error());
    const auto journal = storage.load();
    if (!journal)
        return std::unexpected(journal.error());
    if (*journal) {
        if ((*journal)->restoring)
            return failure(Kind::recovery);
        if (!(*journal)->isInForce(*now))
            return failure(Kind::changed);
    }
    return WritableState{*now, *journal};
}

} // namespace

SystemChargeLimitWriter::SystemChargeLimitWriter(Services services)
    : m_services(std::move(services)) {}

void SystemChargeLimitWriter::crashPoint(const char* point) const {
    if (m_services.crashPoint)
        m_services.crashPoint(point);
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitWriter::apply(int limit,
                                                                             const talvorn::NativeChargeLimitState& current) {
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    if (limit < 20 || limit > 100)
        return failure(Kind::invalid);
    const auto state = writableState(m_services.storage);
    if (!state)
        return std::unexpected(state.error());
    const auto& [now, journal] = *state;
    if (journal && (journal->toppingUp || journal->writeBackDue)) {
        // The thresholds are the helper's own raised or earlier values: the user's new limit replaces
        // the one they were to return to, and stays due until it is written.
        SystemChargeLimitJournal next = *journal;
        next.applied = SystemChargePreferences::limited(limit, now);
        next.previousApplied = now;
        next.toppingUp = false;
        next.writeBackDue = true;
        next.bootId = m_services.bootId();
        if (const auto saved = m_services.storage.save(next); !saved)
            return saved;
        crashPoint("journal-saved");
        if (const auto written = m_services.storage.writePreferences(next.applied); !written)
            return failure(Kind::writeBackDue);
        next.writeBackDue = false;
        return m_services.storage.save(next);
    }
    SystemChargeLimitJournal next;
    next.original = journal ? journal->original : now;
    next.originalState = journal ? journal->originalState : current;
    next.applied = SystemChargePreferences::limited(limit, now);
    next.previousApplied = now;
    next.bootId = m_services.bootId();
    if (const auto saved = m_services.storage.save(next); !saved)
        return saved;
    crashPoint("journal-saved");
    return m_services.storage.writePreferences(next.applied);
}

std::expected<std::optional<talvorn::NativeChargeLimitState>, SystemChargeLimitFailure> SystemChargeLimitWriter::restore() {
    const auto journal = m_services.storage.load();
    if (!journal)
        return std::unexpected(journal.error());
    if (!*journal)
        return std::optional<talvorn::NativeChargeLimitState>{};
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    const auto now = m_services.storage.readPreferences();
    if (!now)
        return std::unexpected(now.error());
    SystemChargeLimitJournal recorded = **journal;
    const bool ours = recorded.isInForce(*now) || SystemChargePreferences::sameControl(*now, recorded.original) ||
                      (recorded.previousApplied && SystemChargePreferences::sameControl(*now, *recorded.previousApplied)) ||
                      interruptedWrite(recorded, *now);
    if (!ours) {
        // Somebody else set the thresholds after the helper: their values stay, the helper lets go.
        if (const auto removed = m_services.storage.remove(); !removed)
            return std::unexpected(removed.error());
        return std::optional<talvorn::NativeChargeLimitState>{};
    }
    recorded.restoring = true;
    if (const auto saved = m_services.storage.save(recorded); !saved)
        return std::unexpected(saved.error());
    crashPoint("restoring-marked");
    if (const auto written = m_services.storage.writePreferences(recorded.original); !written)
        return std::unexpected(written.error());
    return std::optional<talvorn::NativeChargeLimitState>{recorded.originalState};
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitWriter::topUp(const talvorn::NativeChargeLimitState& current) {
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    const auto state = writableState(m_services.storage);
    if (!state)
        return std::unexpected(state.error());
    const auto& [now, journal] = *state;
    SystemChargeLimitJournal next;
    if (journal) {
        next = *journal;
    } else {
        if (SystemChargePreferences::limited(100, now) == now)
            return {}; // nothing limits charging: nothing to lift or to record
        next.original = now;
        next.originalState = current;
        next.applied = now;
        next.previousApplied = now;
    }
    next.toppingUp = true;
    next.bootId = m_services.bootId();
    if (const auto saved = m_services.storage.save(next); !saved)
        return saved;
    crashPoint("journal-saved");
    return m_services.storage.writePreferences(next.toppedUp());
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitWriter::endTopUp() {
    const auto journal = m_services.storage.load();
    if (!journal)
        return std::unexpected(journal.error());
    if (!*journal || !(*journal)->toppingUp)
        return {};
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    const auto now = m_services.storage.readPreferences();
    if (!now)
        return std::unexpected(now.error());
    SystemChargeLimitJournal next = **journal;
    next.toppingUp = false;
    if (SystemChargePreferences::sameControl(*now, next.toppedUp())) {
        // The mark goes only after the write-back took: a failed write leaves a journal that still says
        // the thresholds are raised for the charge to full, which they are, so the limit stays the
        // helper's to write back again, set or restore.
        if (const auto written = m_services.storage.writePreferences(next.applied); !written)
            return written;
        crashPoint("written-back");
        // A charge to 100 % on top of thresholds the helper never changed leaves nothing of its own in force.
        if (SystemChargePreferences::sameControl(next.applied, next.original))
            return m_services.storage.remove();
    }
    return m_services.storage.save(next);
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitWriter::writeBack() {
    const auto journal = m_services.storage.load();
    if (!journal)
        return std::unexpected(journal.error());
    if (!*journal || !(*journal)->writeBackDue || (*journal)->restoring)
        return {};
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    const auto now = m_services.storage.readPreferences();
    if (!now)
        return std::unexpected(now.error());
    SystemChargeLimitJournal next = **journal;
    const bool alreadyWritten = SystemChargePreferences::sameControl(*now, next.applied);
    if (!alreadyWritten && next.isInForce(*now)) {
        if (const auto written = m_services.storage.writePreferences(next.applied); !written)
            return written;
        crashPoint("written-back");
    }
    next.writeBackDue = false;
    return m_services.storage.save(next);
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitWriter::reapply(SystemChargeLimitJournal journal) {
    if (!m_services.isRoot())
        return failure(Kind::notRoot);
    journal.bootId = m_services.bootId();
    journal.toppingUp = false;
    journal.previousApplied = journal.original;
    if (const auto saved = m_services.storage.save(journal); !saved)
        return saved;
    return m_services.storage.writePreferences(journal.applied);
}

} // namespace quorvel
