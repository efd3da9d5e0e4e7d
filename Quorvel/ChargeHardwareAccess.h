#pragma once

#include "Quorvel/ChargeKeyGroup.h"
#include "Quorvel/StateFolder.h"

#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// The only writer of the charge controls: pauses and resumes charging, cuts the adapter off and back,
// reads back what it wrote, and records every takeover in a one-byte journal before it changes anything,
// removing the journal only after the control reads back released. A backend supplies the key groups and
// how a group is read and written; the ownership rules live here, once. Called from the charge actor and
// from start-up recovery only.
class ChargeHardwareAccess {
public:
    enum class Failure { unsupported, io, foreignState, journal };
    enum class Journal { charge, adapter };
    using Result = std::expected<void, Failure>;

    static QString failureName(Failure failure);
    static inline const QString chargeJournalName = QStringLiteral("charge-owned");
    static inline const QString adapterJournalName = QStringLiteral("adapter-owned");

    ChargeHardwareAccess(StateFolder folder, std::function<bool()> isRoot);
    virtual ~ChargeHardwareAccess() = default;

    // The charge group (engaged: charging paused) and the adapter group (engaged: running from the
    // battery with the adapter plugged in); none where the hardware offers no such control.
    virtual std::optional<ChargeKeyGroup> chargeKeys() = 0;
    virtual std::optional<ChargeKeyGroup> adapterKeys() = 0;
    // Whether charge control is possible on this computer at all (the support gate).
    virtual bool eligible() = 0;
    // True when every key holds the engaged value, false when every key holds 0, `foreignState` otherwise.
    virtual std::expected<bool, Failure> isEngaged(const ChargeKeyGroup& group) = 0;
    // Writes the group and reads it back; `io` when it does not read back as asked.
    virtual Result write(const ChargeKeyGroup& group, bool engaged) = 0;

    Result pauseCharging();
    Result restore();
    Result disconnectAdapter();
    Result reconnectAdapter();
    std::expected<bool, Failure> journalPresent(Journal journal);
    Result createJournal(Journal journal);

protected:
    const StateFolder& folder() const { return m_folder; }

private:
    Result removeJournal(Journal journal);

    StateFolder m_folder;
    std::function<bool()> m_isRoot;
};

} // namespace quorvel
