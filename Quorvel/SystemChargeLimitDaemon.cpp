/*
 * Answers encoded charge-limit requests through callbacks, because confirming a change can take
 * several timed reads. A request passes through `handle`, which checks it and takes the busy flag,
 * then `serve`, which picks the operation, then where needed `confirm` and `rollBack`; the final
 * callback adds the current state and releases the flag. Launch recovery, removal and the tick
 * respect the same flag and work from the same journal, which is loaded afresh when needed instead
 * of being cached here.
 */
#include "Quorvel/SystemChargeLimitDaemon.h"

#include "shared/NativeChargeLimitError.h"

namespace quorvel {

namespace {

using talvorn::NativeChargeLimitError;
using talvorn::SystemChargeLimitReply;
using talvorn::SystemChargeLimitRequest;
using Kind = SystemChargeLimitFailure::Kind;

// Turns a reason into the text of a reply; callers pass lower-case fragments without a full stop.
QString refused(const QString& reason) { return NativeChargeLimitError::refused(reason).description(); }

// Serves both as the message a reply starts with and as the cause when a confirmation wait is cut
// short.
const QString notChanged = QStringLiteral("The charge limit could not be changed.");

} // namespace

// The services hold the writer and the sleeper by reference, so both must outlive this object.
SystemChargeLimitDaemon::SystemChargeLimitDaemon(Services services)
    : m_services(std::move(services)) {}

// Waiting callbacks hold weak pointers to this flag and return once it is false or freed. Their
// `done` is then not called, so a caller must not count on a reply after destruction.
SystemChargeLimitDaemon::~SystemChargeLimitDaemon() { *m_alive = false; }

void SystemChargeLimitDaemon::crashPoint(const char* point) const {
    if (m_services.crashPoint)
        m_services.crashPoint(point);
}

void SystemChargeLimitDaemon::handle(const QByteArray& request, std::function<void(const QByteArray&)> done) {
    // The size is compared before decoding, so oversized input is not parsed and takes the same
    // path as malformed input.
    const auto decoded = request.size() > SystemChargeLimitRequest::byteLimit
                             ? std::unexpected(talvorn::RecordError{})
                             : SystemChargeLimitRequest::decode(request);
    if (!decoded || decoded->version != 1) {
        // Either nothing was decoded or the version is one this code does not serve, so the reply
        // carries a fresh id, not the request's.
        done(SystemChargeLimitReply{QUuid::createUuid(), false, QStringLiteral("Unsupported charge-limit request."),
                                    std::nullopt, false, false}
                 .encode());
        return;
    }
    const QUuid id = decoded->id;
    if (m_replay.contains(id)) {
        done(SystemChargeLimitReply{id, false, QStringLiteral("This charge-limit request was already processed."),
                                    std::nullopt, false, false}
                 .encode());
        return;
    }
    // Remembered before the busy check, so a request turned away as busy has used up its id.
    // Trying again needs a new id, or the answer is that it was already processed.
    m_replay.remember(id);
    if (m_busy) {
        done(SystemChargeLimitReply{id, false, QStringLiteral("A charging change is still being confirmed. Try again."),
                                    std::nullopt, false, false}
                 .encode());
        return;
    }
    m_busy = true;
    std::weak_ptr<bool> alive = m_alive;
    // The reply starts out as a failure, so a path that succeeds has to set `success` itself.
    serve(*decoded, SystemChargeLimitReply{id, false, notChanged, std::nullopt, false, false},
          [this, alive, done = std::move(done)](SystemChargeLimitReply reply) {
              if (alive.expired() || !*alive.lock())
                  return;
              // State and journal are read after the operation, so a failed request also reports
              // how things stand now.
              reply.state = m_services.status();
              const auto journal = m_services.writer.storage().load();
              reply.toppingUp = journal && *journal && (*journal)->toppingUp;
              // A restoring journal waits for the user's restore (or the next launch): the tick leaves it
              // alone, so only a write-back the tick will retry is told as pending.
              reply.restorePending = journal && *journal && (*journal)->restoring;
              // A running one-time charge owes no write-back yet, so it counts as pending only
              // after an attempt to end it has failed.
              reply.writeBackPending = journal && *journal && !(*journal)->restoring &&
                                       ((*journal)->writeBackDue || ((*journal)->toppingUp && m_writeBackFailing));
              // Cleared before the callback, so `done` may send the next request at once without
              // being told the daemon is busy.
              m_busy = false;
              done(reply.encode());
          });
}

// Each path calls `finish` once, which is what releases the busy flag in `handle`. Paths that wait
// return early so the call at the bottom does not run as well.
void SystemChargeLimitDaemon::serve(const SystemChargeLimitRequest& request, SystemChargeLimitReply reply,
                                    std::function<void(SystemChargeLimitReply)> finish) {
    using Operation = SystemChargeLimitRequest::Operation;
    // Restore comes before the checks for support, location, removal and competing utilities, so
    // none of them can block the way back to the earlier thresholds.
    if (request.operation == Operation::restore) {
        restorePrevious([this, reply, finish](Outcome failure) mutable {
            if (failure) {
                reply.message = *failure;
            } else {
                reply.success = true;
                reply.message = QStringLiteral("Previous charging settings restored.");
                fillOwned(reply);
            }
            finish(reply);
        });
        return;
    }
    const auto state = m_services.status();
    if (!state || !state->supported) {
        reply.message = NativeChargeLimitError::unavailable().description();
        finish(reply);
        return;
    }
    // Status is also answered before the checks on changes, so a competing utility does not make
    // it fail; an unreadable journal or an unfinished restore does.
    if (request.operation == Operation::status) {
        const auto journal = m_services.writer.storage().load();
        if (!journal) {
            reply.message = journal.error().message();
        } else if (*journal && (*journal)->restoring) {
            reply.message = SystemChargeLimitFailure{Kind::recovery}.message();
        } else {
            reply.success = true;
            reply.message = QStringLiteral("Custom charge limits are available.");
            fillOwned(reply);
        }
        finish(reply);
        return;
    }
    if (m_services.locationFailure) {
        reply.message = talvorn::HardwareRuntimeLocation::description(*m_services.locationFailure);
    } else if (m_removing) {
        reply.message = refused(QStringLiteral("the service is being removed"));
    } else if (m_services.competitor()) {
        reply.message = refused(QStringLiteral("quit other charging utilities first"));
    } else if (request.operation == Operation::topUp) {
        // A one-time charge is reported as soon as the writer accepts it, without polling, and a
        // failure here starts no rollback.
        if (const auto lifted = m_services.writer.topUp(*state); !lifted) {
            reply.message = lifted.error().message();
        } else {
            reply.success = true;
            reply.message = QStringLiteral("Charging to 100 % this once. Your saved limit returns afterwards.");
            fillOwned(reply);
        }
    } else if (!request.limit || *request.limit < 20 || *request.limit > 100) {
        // A missing limit ends up here, as do 19 and 101, while 20 and 100 pass.
        reply.message = SystemChargeLimitFailure{Kind::invalid}.message();
    } else {
        const int limit = int(*request.limit);
        const auto applied = m_services.writer.apply(limit, *state);
        // No rollback for this kind: someone else changed the limit, and the message leaves the
        // decision to restore to the user.
        if (!applied && applied.error().kind == Kind::changed) {
            reply.message = applied.error().message();
        } else if (!applied && applied.error().kind == Kind::writeBackDue) {
            // Rolling back would write too, and fail the same way: the new limit waits for the tick.
            m_writeBackFailing = true;
            // `success` stays false although the limit is kept. Because the failing flag is
            // already set, the next failed tick logs nothing and the one that succeeds logs a
            // notice.
            reply.message = QStringLiteral("Your new limit of %1 % is kept, but the battery's thresholds could not be "
                                           "written yet. TALVORN's helper tries again every 2 seconds.")
                                .arg(limit);
            fillOwned(reply);
        } else if (!applied) {
            rollBack(applied.error().message(), [reply, finish](QString message) mutable {
                reply.message = message;
                finish(reply);
            });
            return;
        } else {
            crashPoint("preferences-written");
            confirm(limit, 0, [this, limit, reply, finish](std::optional<bool> confirmed) mutable {
                if (confirmed && *confirmed) {
                    reply.success = true;
                    reply.message = limit == 100 ? QStringLiteral("No limit \u2014 your computer can charge to 100 %.")
                                                 : QStringLiteral("Charge limit saved at %1 %.").arg(limit);
                    fillOwned(reply);
                    finish(reply);
                    return;
                }
                // False means every read ran out without a match; an empty result means the wait
                // itself did not complete.
                const QString cause =
                    confirmed ? refused(QStringLiteral("the system did not confirm the requested percentage")) : notChanged;
                rollBack(cause, [reply, finish](QString message) mutable {
                    reply.message = message;
                    finish(reply);
                });
            });
            return;
        }
    }
    finish(reply);
}

// `owned` is true while a journal exists. If the journal cannot be loaded, its error replaces the
// message, and the other fields stay as they were.
void SystemChargeLimitDaemon::fillOwned(SystemChargeLimitReply& reply) {
    const auto journal = m_services.writer.storage().load();
    if (!journal) {
        reply.message = journal.error().message();
        return;
    }
    reply.owned = journal->has_value();
}

// After a complete restore the caller gets the cause it passed in; otherwise the recovery sentence
// takes its place, since that is what the user must act on.
void SystemChargeLimitDaemon::rollBack(const QString& cause, std::function<void(QString)> done) {
    restorePrevious([cause, done = std::move(done)](Outcome failure) {
        done(failure ? refused(QStringLiteral(
                           "recovery is incomplete; keep the service installed and choose Restore Previous Settings"))
                     : cause);
    });
}

void SystemChargeLimitDaemon::restorePrevious(std::function<void(Outcome)> done) {
    const auto restored = m_services.writer.restore();
    if (!restored) {
        done(restored.error().message());
        return;
    }
    // The writer had nothing to restore, which counts as success and needs no confirmation.
    if (!*restored) {
        done(std::nullopt);
        return;
    }
    // An original limit of 80 is awaited as 80; one that was switched off is awaited as 100.
    const int target = (*restored)->enabled ? (*restored)->limit : 100;
    confirm(target, 0, [this, done = std::move(done)](std::optional<bool> confirmed) {
        if (!confirmed || !*confirmed) {
            // The journal stays, marked restoring, for the next attempt or the next launch.
            done(refused(QStringLiteral("the previous charging settings have not been confirmed yet")));
            return;
        }
        crashPoint("original-written");
        // The journal goes only after the old limit has been read back. Removing it earlier would
        // lose the original thresholds if the process stopped in between.
        const auto removed = m_services.writer.storage().remove();
        done(removed ? Outcome{} : Outcome{removed.error().message()});
    });
}

void SystemChargeLimitDaemon::confirm(int target, int attempt, std::function<void(std::optional<bool>)> done) {
    if (const auto state = m_services.status(); state && state->supported) {
        // A limit that is switched off matches only a target of 100; one that is on must equal the
        // target.
        if (state->enabled ? state->limit == target : target == 100) {
            done(true);
            return;
        }
    }
    if (attempt >= confirmationReads - 1) {
        done(false);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_services.sleeper.after(confirmationPause, [this, alive, target, attempt, done = std::move(done)](bool completed) {
        if (alive.expired() || !*alive.lock())
            return;
        if (!completed) {
            done(std::nullopt);
            return;
        }
        confirm(target, attempt + 1, done);
    });
}

void SystemChargeLimitDaemon::recoverAtLaunch(std::function<void()> done) {
    if (m_busy) {
        done();
        return;
    }
    m_busy = true;
    const auto finish = [this, done] {
        m_busy = false;
        done();
    };
    SystemChargeLimitStorage& storage = m_services.writer.storage();
    const auto journal = storage.load();
    // Without a readable journal there is no record to restore from, so the thresholds are left
    // alone.
    if (!journal || !*journal) {
        finish();
        return;
    }
    const auto now = storage.readPreferences();
    if (!now) {
        finish();
        return;
    }
    SystemChargeLimitJournal recorded = **journal;
    const bool rebooted = recorded.bootId != m_services.writer.bootId();
    // A journal marked restoring skips this block, so the interrupted restore is finished even if
    // the limit still looks in force.
    if (!recorded.restoring) {
        if (recorded.isInForce(*now)) {
            if (rebooted) {
                // Stamped with the current boot so that a later mismatch in this boot is not
                // mistaken for a reset by the reboot.
                recorded.bootId = m_services.writer.bootId();
                (void)storage.save(recorded);
            }
            finish();
            return;
        }
        // Many drivers forget the thresholds at boot and come up with the firmware's, which are the
        // original ones: the user's limit is put back, not given up.
        if (rebooted && SystemChargePreferences::sameControl(*now, recorded.original) &&
            m_services.writer.reapply(recorded)) {
            finish();
            return;
        }
    }
    // Reached for an interrupted restore, for thresholds that no longer match, or when reapplying
    // failed. The outcome is dropped, so launch goes on either way.
    restorePrevious([finish](Outcome) { finish(); });
}

void SystemChargeLimitDaemon::prepareForRemoval(std::function<void(bool)> done) {
    // Refused without setting the removal flag, so the caller has to ask again once the pending
    // work is over.
    if (m_busy) {
        done(false);
        return;
    }
    m_busy = true;
    // During the restore the busy flag already turns changes away; this one keeps refusing them
    // after a successful hand-back.
    m_removing = true;
    restorePrevious([this, done = std::move(done)](Outcome failure) {
        m_busy = false;
        // A removal that could not hand the thresholds back does not go ahead; left set, the flag would
        // refuse every later limit until the helper restarts.
        if (failure)
            m_removing = false;
        done(!failure);
    });
}

void SystemChargeLimitDaemon::tick(const std::function<talvorn::BatterySnapshot()>& sampleBattery) {
    if (m_busy || !sampleBattery)
        return;
    const auto journal = m_services.writer.storage().load();
    if (journal && *journal && (*journal)->writeBackDue && !(*journal)->restoring) {
        const auto written = m_services.writer.writeBack();
        // Only a change of outcome is logged: starting with the flag clear, three failed ticks and
        // then a success give one error and one notice.
        if (!written && !m_writeBackFailing)
            m_services.log.write(HelperLog::Level::error, QStringLiteral("ChargeLimit"),
                                 QStringLiteral("The new charge limit could not be written: %1 It is tried again every 2 "
                                                "seconds.")
                                     .arg(written.error().message()));
        else if (written && m_writeBackFailing)
            m_services.log.write(HelperLog::Level::notice, QStringLiteral("ChargeLimit"),
                                 QStringLiteral("The new charge limit was written."));
        m_writeBackFailing = !written;
        return;
    }
    if (!journal || !*journal || !(*journal)->toppingUp) {
        m_writeBackFailing = false; // a set or restore since took the thresholds over
        return;
    }
    const talvorn::BatterySnapshot battery = sampleBattery();
    // An unknown percentage counts as 0 and an unknown full flag as not full, so missing readings
    // do not end the charge; 98 continues, 99 ends it.
    const bool ended = battery.hardwareFullyCharged.value_or(false) || battery.percentage.value_or(0) >= 99 ||
                       battery.isExternalPower == false;
    if (!ended)
        return;
    const auto writtenBack = m_services.writer.endTopUp();
    if (!writtenBack && !m_writeBackFailing) {
        m_services.log.write(HelperLog::Level::error, QStringLiteral("ChargeLimit"),
                             QStringLiteral("The charge limit could not be put back after charging to 100 %: %1 "
                                            "It is tried again every 2 seconds.")
                                 .arg(writtenBack.error().message()));
    } else if (writtenBack && m_writeBackFailing) {
        m_services.log.write(HelperLog::Level::notice, QStringLiteral("ChargeLimit"),
                             QStringLiteral("The charge limit was put back after charging to 100 %."));
    }
    // `handle` also reads this flag to report a pending write-back during a one-time charge.
    m_writeBackFailing = !writtenBack;
}

} // namespace quorvel
