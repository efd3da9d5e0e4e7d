/*
 * Turns sleep off for a client and back on when the hold is released, expires or loses its client.
 * Requests, departures, ticks and restores all become pieces of work in one queue; a piece runs
 * until it calls its finished callback, so the asynchronous reads and writes of two pieces do not
 * interleave. m_owner and m_expires say who holds and until when, while the journal file records
 * that a change may need undoing. It is written before the setting changes and removed once the
 * change was refused or is seen to be gone.
 */
#include "Quorvel/SleepGuardDaemon.h"

#include "shared/SleepGuardReply.h"
#include "shared/SleepGuardRequest.h"

namespace quorvel {

namespace {

using talvorn::SleepGuardReply;
using talvorn::SleepGuardRequest;

const QByteArray journalContents = QByteArrayLiteral("held\n");

// Used before any work is queued: the state fields are false because the setting was not read, not
// because sleep is known to be on.
QByteArray refusal(const QUuid& id, const QString& message) {
    return SleepGuardReply{id, false, message, false, false, false}.encode();
}

} // namespace

SleepGuardDaemon::SleepGuardDaemon(Services services)
    : m_services(std::move(services)) {}

SleepGuardDaemon::~SleepGuardDaemon() = default;

bool SleepGuardDaemon::journalExists() const {
    // A file that fails the folder's checks still stands for a change to undo: only its removal, after a
    // confirmed restore, clears it.
    const auto journal = m_services.folder.read(journalName, 64);
    // The outer level tells whether the read succeeded, the inner one whether there is a file.
    return !journal || journal->has_value();
}

// A journal left by a failed restore keeps this false even with no owner and no work.
bool SleepGuardDaemon::isIdle() const { return !m_owner && !working() && !journalExists(); }

// With nothing running, the piece starts at once and may even have finished when this returns.
void SleepGuardDaemon::enqueue(Work work) {
    m_work.push_back(std::move(work));
    runNext();
}

void SleepGuardDaemon::runNext() {
    // A piece that finishes before its call returns hands over to this loop rather than recursing.
    while (!m_running && !m_work.empty()) {
        // Taken off the queue before it runs, since the piece may itself enqueue more.
        Work work = std::move(m_work.front());
        m_work.pop_front();
        m_running = true;
        // The number makes a late or repeated finish harmless: if piece 7 calls back again while
        // piece 8 runs, 7 no longer equals m_turn and the call is ignored.
        const quint64 turn = ++m_turn;
        // Shared, because the callback can outlive this pass of the loop. Once work has returned,
        // no loop is left to go on, and the callback must call runNext itself.
        auto inside = std::make_shared<bool>(true);
        work(whileAlive([this, turn, inside] {
            if (!m_running || m_turn != turn)
                return;
            m_running = false;
            if (!*inside)
                runNext();
        }));
        *inside = false;
    }
}

void SleepGuardDaemon::handle(const QByteArray& request, const QUuid& client, std::function<void(const QByteArray&)> done) {
    // The size is tested first, so an oversized request is never parsed.
    const auto decoded = request.size() > SleepGuardRequest::byteLimit
                             ? std::unexpected(talvorn::RecordError{})
                             : SleepGuardRequest::decode(request);
    if (!decoded || decoded->version != 1) {
        // Without a usable record there is no id to echo, so the refusal carries a fresh one.
        done(refusal(QUuid::createUuid(), QStringLiteral("Unsupported request.")));
        return;
    }
    const QUuid id = decoded->id;
    if (m_replay.contains(id)) {
        done(refusal(id, QStringLiteral("This request was already processed.")));
        return;
    }
    // Remembered before the work is queued, so a duplicate is refused even while the first still
    // waits. A request that fails uses up its id as well.
    m_replay.remember(id);
    const auto operation = decoded->operation;
    enqueue([this, operation, id, client, done = std::move(done)](Finished finished) {
        switch (operation) {
        case SleepGuardRequest::Operation::status:
            answerRead(id, client, true, {}, done, finished);
            return;
        case SleepGuardRequest::Operation::hold:
            hold(id, client, done, finished);
            return;
        case SleepGuardRequest::Operation::release: {
            // The state fields tell the client what is really in force, also when the restore is pending.
            const auto released = [this, id, client, done, finished](bool) {
                answerRead(id, client, true, QStringLiteral("Your computer sleeps with its lid closed again."), done,
                           finished);
            };
            // Another client's hold stays untouched; the caller has nothing to give up and gets
            // the same answer.
            if (m_owner != client) {
                released(true);
                return;
            }
            // Cleared before the restore: if that fails, the next expireLease finds no owner and
            // tries again.
            m_owner.reset();
            restoreNow(released);
            return;
        }
        }
        answerRead(id, client, false, QStringLiteral("Unsupported request."), done, finished);
    });
}

// Ownership and lease are set only on the paths that succeed, so a failed hold leaves an earlier
// owner in place. A successful one takes over from any other client.
void SleepGuardDaemon::hold(const QUuid& id, const QUuid& client, Reply done, Finished finished) {
    m_services.setting.read(whileAlive([this, id, client, done, finished](std::optional<SleepSettingState> current) {
        if (!current) {
            answerRead(id, client, false, QStringLiteral("The sleep setting couldn't be read."), done, finished);
            return;
        }
        const QString unrecorded = QStringLiteral("The helper couldn't record the change.");
        const auto recorded = m_services.folder.read(journalName, 64);
        if (!recorded) { // a folder or file the helper cannot trust: no change it could not record
            answer(id, client, false, unrecorded, current, done, finished);
            return;
        }
        const bool journal = recorded->has_value();
        // Sleep off without a journal counts as someone else's change. Nothing is written, so a
        // later restore finds no journal and leaves that change alone.
        if (current->sleepDisabled() && !journal) {
            m_owner = client;
            m_expires = m_services.uptime() + leaseSeconds;
            answer(id, client, true, QStringLiteral("Sleep is already off on this computer."), current, done, finished);
            return;
        }
        // The journal is on disk (exclusive, flushed with its folder) before the setting changes, so a
        // crash right after the change still leaves the record that it must be undone.
        if (!journal && !m_services.folder.create(journalName, journalContents)) {
            answer(id, client, false, unrecorded, current, done, finished);
            return;
        }
        // The change is already in force and recorded, so a repeated hold just renews the lease.
        if (current->ours) {
            m_owner = client;
            m_expires = m_services.uptime() + leaseSeconds;
            answer(id, client, true, QStringLiteral("Your computer stays awake with its lid closed."), current, done,
                   finished);
            return;
        }
        confirmHold(id, client, done, finished);
    }));
}

void SleepGuardDaemon::confirmHold(const QUuid& id, const QUuid& client, Reply done, Finished finished) {
    const QString refused = QStringLiteral("The system didn't accept turning sleep off.");
    m_services.setting.write(true, whileAlive([this, id, client, done, finished, refused](bool accepted) {
        if (!accepted) {
            // A refused write is taken to have changed nothing, so there is nothing left to undo.
            m_services.folder.remove(journalName);
            answerRead(id, client, false, refused, done, finished);
            return;
        }
        m_services.setting.read(whileAlive([this, id, client, done, finished, refused](std::optional<SleepSettingState> after) {
            // An accepted write is not enough, nor is sleep being off through another program: the
            // helper's own change must show.
            const bool confirmed = after && after->ours;
            // A re-read that failed proves nothing: the change may be in force, so its record stays for
            // the next restore. Only a re-read showing the helper's change absent drops the record.
            if (!confirmed) {
                if (after)
                    m_services.folder.remove(journalName);
                // When the re-read failed, after is empty and answer reads the setting once more.
                answer(id, client, false, refused, after, done, finished);
                return;
            }
            m_owner = client;
            m_expires = m_services.uptime() + leaseSeconds;
            answer(id, client, true, QStringLiteral("Your computer stays awake with its lid closed."), after, done,
                   finished);
        }));
    }));
}

// Spares a second read when the caller has just made one; an empty state falls back to answerRead.
void SleepGuardDaemon::answer(const QUuid& id, const QUuid& client, bool success, const QString& message,
                              std::optional<SleepSettingState> known, Reply done, Finished finished) {
    if (!known) {
        answerRead(id, client, success, message, std::move(done), std::move(finished));
        return;
    }
    const bool sleepDisabled = known->sleepDisabled();
    const bool held = m_owner == client;
    // The last field is true only if sleep is off with no journal, that is, not through a change
    // the helper recorded.
    done(SleepGuardReply{id, success, message, held, sleepDisabled, sleepDisabled && !journalExists()}.encode());
    finished();
}

void SleepGuardDaemon::answerRead(const QUuid& id, const QUuid& client, bool success, const QString& message,
                                  Reply done, Finished finished) {
    m_services.setting.read(whileAlive([this, id, client, success, message, done, finished](std::optional<SleepSettingState> state) {
        const bool sleepDisabled = state && state->sleepDisabled();
        const bool held = m_owner == client;
        done(SleepGuardReply{id, success, message, held, sleepDisabled, sleepDisabled && !journalExists()}.encode());
        finished();
    }));
}

// Does not queue itself, so call it only from inside a piece of work. Each false result leaves the
// journal in place for another try; without a journal, done runs before this returns.
void SleepGuardDaemon::restoreNow(std::function<void(bool)> done) {
    if (!journalExists()) {
        done(true);
        return;
    }
    m_services.setting.write(false, whileAlive([this, done](bool accepted) {
        if (!accepted) {
            done(false);
            return;
        }
        m_services.setting.read(whileAlive([this, done](std::optional<SleepSettingState> after) {
            // Another program's lock is not the helper's to undo: the restore is done once the helper's
            // own change is gone.
            if (!after || after->ours) {
                done(false);
                return;
            }
            m_services.folder.remove(journalName);
            done(true);
        }));
    }));
}

// Leaves m_owner as it is, unlike prepareForRemoval, and accepts an empty callback.
void SleepGuardDaemon::restore(std::function<void(bool restored)> done) {
    enqueue([this, done = std::move(done)](Finished finished) {
        restoreNow([done, finished](bool restored) {
            if (done)
                done(restored);
            finished();
        });
    });
}

// Being queued, this runs after a hold the same client still had in progress, and so undoes that
// one too.
void SleepGuardDaemon::clientLeft(const QUuid& client) {
    enqueue([this, client](Finished finished) {
        if (m_owner != client) {
            finished();
            return;
        }
        m_owner.reset();
        restoreNow([finished](bool) { finished(); });
    });
}

// Doubles as the retry for failed restores: with no owner it calls restoreNow, which ends at once
// if there is no journal.
void SleepGuardDaemon::expireLease() {
    // With logind slow to answer, ticks would otherwise pile up behind the one that waits.
    if (m_tickWaiting)
        return;
    // Set before enqueue, which may run the piece immediately; set afterwards, the flag would stay
    // true and block every later tick.
    m_tickWaiting = true;
    enqueue([this](Finished finished) {
        m_tickWaiting = false;
        // The limit itself counts as expired: with m_expires at 560, a tick at 559 keeps the owner
        // and one at 560 drops it.
        if (m_owner && m_services.uptime() >= m_expires)
            m_owner.reset();
        if (m_owner) {
            finished();
            return;
        }
        restoreNow([finished](bool) { finished(); });
    });
}

// The owner is dropped inside the queue, after earlier holds have finished, whatever is left of
// the lease. Unlike in restore, done must be callable.
void SleepGuardDaemon::prepareForRemoval(std::function<void(bool restored)> done) {
    enqueue([this, done = std::move(done)](Finished finished) {
        m_owner.reset();
        restoreNow([done, finished](bool restored) {
            done(restored);
            finished();
        });
    });
}

} // namespace quorvel
