#include "Quorvel/SleepGuardDaemon.h"

#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"

namespace quorvel {

namespace {

using talvorn::SleepGuardReply;
using talvorn::SleepGuardRequest;

const QByteArray journalContents = QByteArrayLiteral("held\n");

} // namespace

SleepGuardDaemon::SleepGuardDaemon(Services services)
    : m_services(std::move(services)) {}

bool SleepGuardDaemon::journalExists() const {
    // A file that fails the folder's checks still stands for a change to undo: only its removal, after a
    // confirmed restore, clears it.
    const auto journal = m_services.folder.read(journalName, 64);
    return !journal || journal->has_value();
}

bool SleepGuardDaemon::isIdle() const { return !m_owner && !journalExists(); }

QByteArray SleepGuardDaemon::handle(const QByteArray& request, const QUuid& client) {
    const auto decoded = request.size() > SleepGuardRequest::byteLimit
                             ? std::unexpected(talvorn::RecordError{})
                             : SleepGuardRequest::decode(request);
    if (!decoded || decoded->version != 1)
        return SleepGuardReply{QUuid::createUuid(), false, QStringLiteral("Unsupported request."), false, false, false}
            .encode();
    const QUuid id = decoded->id;
    if (m_replay.contains(id))
        return SleepGuardReply{id, false, QStringLiteral("This request was already processed."), false, false, false}
            .encode();
    m_replay.remember(id);
    switch (decoded->operation) {
    case SleepGuardRequest::Operation::status:
        return reply(id, client, true, {});
    case SleepGuardRequest::Operation::hold:
        return hold(id, client);
    case SleepGuardRequest::Operation::release:
        if (m_owner == client) {
            m_owner.reset();
            restore();
        }
        // The state fields tell the client what is really in force, also when the restore is pending.
        return reply(id, client, true, QStringLiteral("Your computer sleeps with its lid closed again."));
    }
    return reply(id, client, false, QStringLiteral("Unsupported request."));
}

QByteArray SleepGuardDaemon::hold(const QUuid& id, const QUuid& client) {
    const auto current = m_services.setting.read();
    if (!current)
        return reply(id, client, false, QStringLiteral("The sleep setting couldn't be read."));
    const auto recorded = m_services.folder.read(journalName, 64);
    if (!recorded) // a folder or file the helper cannot trust: no change it could not record
        return reply(id, client, false, QStringLiteral("The helper couldn't record the change."));
    const bool journal = recorded->has_value();
    if (current->sleepDisabled() && !journal) {
        m_owner = client;
        m_expires = m_services.uptime() + leaseSeconds;
        return reply(id, client, true, QStringLiteral("Sleep is already off on this computer."));
    }
    // The journal is on disk (exclusive, flushed with its folder) before the setting changes, so a crash
    // right after the change still leaves the record that it must be undone.
    if (!journal && !m_services.folder.create(journalName, journalContents))
        return reply(id, client, false, QStringLiteral("The helper couldn't record the change."));
    bool confirmed = current->ours;
    if (!confirmed && m_services.setting.write(true)) {
        const auto after = m_services.setting.read();
        confirmed = after && after->ours;
        // A re-read that failed proves nothing: the change may be in force, so its record stays for the
        // next restore. Only a re-read showing the helper's change absent drops the record.
        if (!confirmed && after)
            m_services.folder.remove(journalName);
    } else if (!confirmed) {
        m_services.folder.remove(journalName);
    }
    if (!confirmed)
        return reply(id, client, false, QStringLiteral("The system didn't accept turning sleep off."));
    m_owner = client;
    m_expires = m_services.uptime() + leaseSeconds;
    return reply(id, client, true, QStringLiteral("Your computer stays awake with its lid closed."));
}

QByteArray SleepGuardDaemon::reply(const QUuid& id, const QUuid& client, bool success, const QString& message) {
    const auto state = m_services.setting.read();
    const bool sleepDisabled = state && state->sleepDisabled();
    const bool held = m_owner == client;
    return SleepGuardReply{id, success, message, held, sleepDisabled, sleepDisabled && !journalExists()}.encode();
}

bool SleepGuardDaemon::restore() {
    if (!journalExists())
        return true;
    if (!m_services.setting.write(false))
        return false;
    const auto after = m_services.setting.read();
    // Another program's lock is not the helper's to undo: the restore is done once the helper's own change
    // is gone.
    if (!after || after->ours)
        return false;
    m_services.folder.remove(journalName);
    return true;
}

void SleepGuardDaemon::clientLeft(const QUuid& client) {
    if (m_owner != client)
        return;
    m_owner.reset();
    restore();
}

void SleepGuardDaemon::expireLease() {
    if (m_owner && m_services.uptime() >= m_expires)
        m_owner.reset();
    if (!m_owner)
        restore();
}

bool SleepGuardDaemon::prepareForRemoval() {
    m_owner.reset();
    return restore();
}

} // namespace quorvel
