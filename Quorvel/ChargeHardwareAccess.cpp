/*
 * Applies the ownership rules for pausing charging and cutting off the adapter, on top of the key
 * groups, reads and writes that a subclass supplies. Taking a control means checking that it is
 * released, creating its journal and writing; giving it back means finding the journal, writing if
 * engaged, reading back and removing the journal. The journal files tie the two halves together,
 * also across a restart, so a control engaged without one is left alone.
 */
#include "Quorvel/ChargeHardwareAccess.h"

namespace quorvel {

namespace {

const QString& journalName(ChargeHardwareAccess::Journal journal) {
    return journal == ChargeHardwareAccess::Journal::charge ? ChargeHardwareAccess::chargeJournalName
                                                            : ChargeHardwareAccess::adapterJournalName;
}

} // namespace

QString ChargeHardwareAccess::failureName(Failure failure) {
    switch (failure) {
    case Failure::unsupported:
        return QStringLiteral("unsupported");
    case Failure::io:
        return QStringLiteral("io");
    case Failure::foreignState:
        return QStringLiteral("foreignState");
    case Failure::journal:
        return QStringLiteral("journal");
    }
    return {};
}

ChargeHardwareAccess::ChargeHardwareAccess(StateFolder folder, std::function<bool()> isRoot)
    : m_folder(std::move(folder))
    , m_isRoot(std::move(isRoot)) {}

std::expected<bool, ChargeHardwareAccess::Failure> ChargeHardwareAccess::journalPresent(Journal journal) {
    const auto bytes = m_folder.read(journalName(journal), 1);
    if (!bytes)
        return std::unexpected(Failure::journal);
    if (!*bytes)
        return false;
    // Other content is a failure and not an absent journal, so restore() stops instead of
    // reporting that there was nothing to do.
    if (**bytes != QByteArray(1, '\x01'))
        return std::unexpected(Failure::journal);
    return true;
}

ChargeHardwareAccess::Result ChargeHardwareAccess::createJournal(Journal journal) {
    if (!m_folder.create(journalName(journal), QByteArray(1, '\x01')))
        return std::unexpected(Failure::journal);
    return {};
}

ChargeHardwareAccess::Result ChargeHardwareAccess::removeJournal(Journal journal) {
    if (!m_folder.remove(journalName(journal)))
        return std::unexpected(Failure::journal);
    return {};
}

ChargeHardwareAccess::Result ChargeHardwareAccess::pauseCharging() {
    const auto group = chargeKeys();
    if (!eligible() || !group || !m_isRoot())
        return std::unexpected(Failure::unsupported);
    const auto engaged = isEngaged(*group);
    if (!engaged)
        return std::unexpected(engaged.error());
    // Engaged before this call has made its journal means the control is already taken. A second
    // pause in a row ends here too, since the first left it engaged.
    if (*engaged)
        return std::unexpected(Failure::foreignState);
    // Journal first: if the process dies before the write, restore() finds a journal with a
    // released control and just removes it. The other order could leave charging paused with no
    // record.
    if (auto created = createJournal(Journal::charge); !created)
        return created;
    if (auto written = write(*group, true); !written) {
        // The rollback's own result is dropped so the caller sees why the write failed.
        [[maybe_unused]] const auto rollback = restore();
        return written;
    }
    return {};
}

ChargeHardwareAccess::Result ChargeHardwareAccess::restore() {
    // The adapter goes first, and a failure there returns with the charge control and its journal
    // untouched.
    if (auto reconnected = reconnectAdapter(); !reconnected)
        return reconnected;
    const auto present = journalPresent(Journal::charge);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return {};
    const auto group = chargeKeys();
    if (!eligible() || !group)
        return std::unexpected(Failure::unsupported);
    const auto engaged = isEngaged(*group);
    // With our journal present, keys that disagree are our own write cut short half-way (the first key of
    // a pair written, the second refused): they are released like engaged ones, or a failed pause could
    // never be rolled back.
    if (!engaged && engaged.error() != Failure::foreignState)
        return std::unexpected(engaged.error());
    if (!engaged || *engaged) {
        if (auto written = write(*group, false); !written)
            return written;
    }
    // Read again even when nothing was written; a failure up to here keeps the journal, so
    // restoring can be tried again.
    const auto after = isEngaged(*group);
    if (!after)
        return std::unexpected(after.error());
    if (*after)
        return std::unexpected(Failure::io);
    return removeJournal(Journal::charge);
}

ChargeHardwareAccess::Result ChargeHardwareAccess::disconnectAdapter() {
    const auto group = adapterKeys();
    if (!eligible() || !m_isRoot() || !group)
        return std::unexpected(Failure::foreignState);
    const auto engaged = isEngaged(*group);
    if (!engaged)
        return std::unexpected(engaged.error());
    if (*engaged)
        return std::unexpected(Failure::foreignState);
    if (auto created = createJournal(Journal::adapter); !created)
        return created;
    if (auto written = write(*group, true); !written) {
        // Undoes the adapter part alone; a charging pause in force stays as it is.
        [[maybe_unused]] const auto rollback = reconnectAdapter();
        return written;
    }
    return {};
}

ChargeHardwareAccess::Result ChargeHardwareAccess::reconnectAdapter() {
    const auto present = journalPresent(Journal::adapter);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return {};
    const auto group = adapterKeys();
    if (!eligible() || !group)
        return std::unexpected(Failure::unsupported);
    const auto engaged = isEngaged(*group);
    // Unlike restore(), this passes foreignState on and leaves journal and control as they are.
    if (!engaged)
        return std::unexpected(engaged.error());
    if (*engaged) {
        if (auto written = write(*group, false); !written)
            return written;
    }
    const auto after = isEngaged(*group);
    if (!after)
        return std::unexpected(after.error());
    if (*after)
        return std::unexpected(Failure::journal);
    return removeJournal(Journal::adapter);
}

} // namespace quorvel
