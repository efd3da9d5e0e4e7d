#pragma once

#include "Quorvel/SystemChargeLimitStorage.h"
#include "shared/NativeChargeLimitState.h"

#include <functional>

namespace quorvel {

// The rules by which the helper changes the battery thresholds: the journal is on disk before every
// write, so the thresholds in force before the helper's first change can always be put back, and values
// somebody else set after the helper's last write are never overwritten. Synchronous; runs on the
// helper's thread only.
class SystemChargeLimitWriter final {
public:
    using Failure = SystemChargeLimitFailure;

    struct Services {
        SystemChargeLimitStorage& storage;
        std::function<bool()> isRoot;
        // The current boot's identity, journalled with every write.
        std::function<QString()> bootId;
        std::function<void(const char* point)> crashPoint = {};
    };

    explicit SystemChargeLimitWriter(Services services);

    SystemChargeLimitStorage& storage() { return m_services.storage; }
    QString bootId() const { return m_services.bootId(); }

    // Journals, then writes limit `limit` (20 to 100; 100 is no limit). Over thresholds that a write-back
    // of the helper's own is still due on (a charge to full being ended, or an earlier limit not yet
    // written), a write that fails keeps the new limit due instead of giving the thresholds up:
    // `Kind::writeBackDue`, and `writeBack` puts it in force later.
    std::expected<void, Failure> apply(int limit, const talvorn::NativeChargeLimitState& current);
    // Marks the journal restoring and writes `original` back; gives the recorded state to confirm, or
    // nothing when there was nothing to restore or the values now belong to somebody else.
    std::expected<std::optional<talvorn::NativeChargeLimitState>, Failure> restore();
    // Lets the battery charge to 100 % once: journals the mark, then raises every end threshold to 100.
    std::expected<void, Failure> topUp(const talvorn::NativeChargeLimitState& current);
    // Ends a one-time charge to 100 %: puts `applied` back, then drops the mark (and the journal, when the
    // thresholds then are the original ones); a failed write keeps the mark. Thresholds changed by somebody
    // else meanwhile only lose the mark.
    std::expected<void, Failure> endTopUp();
    // Writes a limit that `apply` left due; nothing when none is. The due mark goes once the write took,
    // or when somebody else changed the thresholds meanwhile (their values stay).
    std::expected<void, Failure> writeBack();
    // Puts `applied` in force again after a reboot reset the thresholds to `original`.
    std::expected<void, Failure> reapply(SystemChargeLimitJournal journal);

private:
    void crashPoint(const char* point) const;

    Services m_services;
};

} // namespace quorvel
