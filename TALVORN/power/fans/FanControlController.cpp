/*
 * Drives the fan service through a chain of callbacks. perform admits, absorbs or queues a
 * request, runRequest puts a stop before a replacing start, exchange reads the service status and
 * sends, and accept stores the reply, from which armHeartbeat plans the next renewal. The run
 * state, fan limits and start checks are computed from m_reply, so they change with the latest
 * reply. m_busy covers a start, a stop or a removal, while m_inFlight marks the request under way.
 * Profile editing is a separate path through the injected read and write functions, closed while
 * busy or running.
 */
#include "TALVORN/power/fans/FanControlController.h"

#include "TALVORN/power/fans/FanControlText.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace talvorn {

namespace Text = FanControlText;

// m_eligible and m_locationFailure are read from m_dependencies, not from the parameter, which has
// been moved from by then. This relies on m_dependencies being declared before them in the class,
// because members are initialised in declaration order.
FanControlController::FanControlController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_status(Text::installService),
      m_eligible(m_dependencies.eligible), m_locationFailure(m_dependencies.locationFailure) {
    QPointer<FanControlController> self(this);
    const quint64 generation = m_generation;
    // The answer may arrive after the controller is gone or after a disconnect, hence the QPointer
    // and the captured generation. An unchanged status emits nothing.
    m_dependencies.service.status([self, generation](ServiceStatus status) {
        if (!self || self->m_generation != generation || status == self->m_serviceStatus)
            return;
        self->m_serviceStatus = status;
        Q_EMIT self->changed();
        Q_EMIT self->stateChanged();
    });
    loadProfiles();
    // Missing eligibility outranks a location failure; either replaces the install hint set in the
    // initialiser list.
    if (!m_eligible)
        m_status = Text::notAvailable;
    else if (m_locationFailure)
        m_status = *m_locationFailure;
}

FanControlController::~FanControlController() {
    // No stop: Quorvel lets the lease lapse.
    m_heartbeat.reset();
    m_dependencies.service.invalidate();
}

// Settling counts as running, so a profile whose fans have not yet responded already blocks
// editing and a plain start.
bool FanControlController::isRunning() const {
    return m_reply && (m_reply->state == FanReply::State::settling || m_reply->state == FanReply::State::active);
}

bool FanControlController::holdsLease() const { return isRunning() && m_reply->lease.has_value(); }

// Keeps just the ranges that are finite, above zero, ordered and within maximumRPM. A fan
// reporting 1200 to 6000 is included; one reporting 0 to 6000, 6000 to 1200 or 1200 to 31000 is
// left out. Without a reply the map is empty, and if an id occurs twice the first usable entry
// stays, since emplace does not overwrite.
std::map<qint64, FanLimits> FanControlController::fanLimits() const {
    std::map<qint64, FanLimits> limits;
    if (!m_reply)
        return limits;
    for (const FanControlReading& fan : m_reply->fans) {
        if (std::isfinite(fan.minimum) && std::isfinite(fan.maximum) && fan.minimum > 0 && fan.minimum <= fan.maximum &&
            fan.maximum <= maximumRPM)
            limits.emplace(fan.id, FanLimits{fan.minimum, fan.maximum});
    }
    return limits;
}

// Unlike canStart, this also accepts a running profile under our lease, because perform with
// `replacing` can stop that one first.
bool FanControlController::canApplySpeed() const {
    return m_eligible && !m_locationFailure && !m_busy && m_serviceStatus == ServiceStatus::enabled &&
           ((m_reply && m_reply->canStart) || holdsLease());
}

namespace {

// Curve rules need their sensor in the latest reply; rules in other modes are skipped. A profile
// without curves therefore passes even when there is no reply, while one with a curve fails then.
bool sensorsPresent(const FanProfile& profile, const std::optional<FanReply>& reply) {
    for (const FanControlRule& rule : profile.rules) {
        if (rule.mode != FanControlRule::Mode::curve)
            continue;
        if (!reply)
            return false;
        const bool found = std::any_of(reply->sensors.begin(), reply->sensors.end(),
                                       [&rule](const FanSensorReading& sensor) { return sensor.id == rule.sensorID; });
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// validationMessage yields a text when something is wrong, so the negation means the profile is
// valid for the current limits.
bool FanControlController::canStart(const FanProfile& profile) const {
    return m_enabled && m_eligible && !m_locationFailure && !m_busy && !isRunning() &&
           m_serviceStatus == ServiceStatus::enabled && m_reply && m_reply->canStart &&
           !profile.validationMessage(fanLimits()) && sensorsPresent(profile, m_reply);
}

bool FanControlController::canEditProfiles() const { return !m_busy && !isRunning() && m_library.has_value(); }

QString FanControlController::statusTitle() const {
    // Applies just while there is no reply; once one exists, its state decides the title even on
    // an ineligible machine.
    if ((!m_eligible || m_locationFailure) && !m_reply)
        return QStringLiteral("Unavailable");
    if (m_loadingInitialState)
        return QStringLiteral("Checking Service");
    if (!m_reply)
        return m_serviceStatus == ServiceStatus::enabled ? QStringLiteral("Status Unknown") : QStringLiteral("Service Required");
    switch (m_reply->state) {
    case FanReply::State::automatic: return QStringLiteral("Automatic");
    case FanReply::State::externalControl: return QStringLiteral("External Control");
    case FanReply::State::settling: return QStringLiteral("Waiting for Fan Response");
    case FanReply::State::active: return QStringLiteral("Profile Active");
    case FanReply::State::stopped: return QStringLiteral("Profile Stopped");
    case FanReply::State::recoveryFailed: return QStringLiteral("Recovery Needed");
    case FanReply::State::unavailable: return QStringLiteral("Unavailable");
    }
    return QStringLiteral("Unavailable");
}

ModuleRuntimeState FanControlController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_reply && m_reply->state == FanReply::State::recoveryFailed)
        return ModuleRuntimeState::failed;
    if (isRunning())
        return ModuleRuntimeState::active;
    // Ready needs a reply that permits a start, so an enabled service that has not yet answered
    // still counts as blocked.
    if (m_eligible && !m_locationFailure && m_serviceStatus == ServiceStatus::enabled && m_reply && m_reply->canStart)
        return ModuleRuntimeState::ready;
    return ModuleRuntimeState::blocked;
}

void FanControlController::setEnabled(bool enabled) {
    // Stored before the disconnect, whose signals would otherwise reach listeners that still read
    // the module as enabled. Switching on sends no request by itself.
    m_enabled = enabled;
    if (!enabled)
        disconnect();
    Q_EMIT changed();
    Q_EMIT stateChanged();
}

void FanControlController::setStatus(const QString& status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

// The queue is emptied in order of arrival when the request under way completes, in perform. A
// disconnect leaves it alone, so queued work that touches state must compare the generation
// itself.
void FanControlController::afterInFlight(std::function<void()> work) { m_waitingForInFlight.push_back(std::move(work)); }

// Repeats the start conditions without m_busy, which perform has already set for this very start
// and which would make canStart refuse it. The service status is left out too, as exchange reads
// it afresh.
bool FanControlController::startAllowed(const std::optional<FanProfile>& profile, bool replacing) const {
    if (!profile || !m_enabled || !m_eligible || m_locationFailure)
        return false;
    if (!((m_reply && m_reply->canStart) || (replacing && holdsLease())))
        return false;
    return !profile->validationMessage(fanLimits()) && sensorsPresent(*profile, m_reply);
}

// Refused work still calls `done`, possibly before this method returns. Start and stop set m_busy
// and wait for a request under way; status and renew do not set it and simply share the end of
// such a request.
void FanControlController::perform(Operation operation, std::optional<FanProfile> profile, bool replacing,
                                   std::function<void()> done) {
    const auto finish = [done] {
        if (done)
            done();
    };
    if (m_busy) {
        finish();
        return;
    }
    const quint64 generation = m_generation;
    const bool changing = operation == Operation::start || operation == Operation::stop;
    if (!changing && m_inFlight) {
        // Absorbed by the request under way.
        afterInFlight(finish);
        return;
    }
    QPointer<FanControlController> self(this);
    auto proceed = [self, generation, operation, profile, replacing, changing, finish]() {
        if (!self)
            return;
        // Time may have passed in the queue. If a disconnect came in between, the work sends
        // nothing and just reports its end.
        if (self->m_generation != generation) {
            finish();
            return;
        }
        // After a disconnect m_busy may already belong to a newer operation, so it is released
        // only when the generation still matches.
        const auto end = [self, generation, changing, finish] {
            if (self && self->m_generation == generation && changing) {
                self->m_busy = false;
                self->m_pendingOperation.reset();
                Q_EMIT self->changed();
                Q_EMIT self->stateChanged();
            }
            finish();
        };
        // Checked here and not on entry, because the request waited for may have brought a reply
        // that changes the limits, the sensors or canStart.
        if (operation == Operation::start && !self->startAllowed(profile, replacing)) {
            end();
            return;
        }
        // The number tells requests apart. If request 5 is cut off by a disconnect and request 6
        // starts, the late end of 5 finds 6 in m_inFlight and leaves it set.
        const quint64 task = self->m_nextTask++;
        self->m_inFlight = task;
        self->runRequest(generation, replacing, operation, profile, [self, task, end] {
            if (self && self->m_inFlight == task)
                self->m_inFlight.reset();
            if (self) {
                // The list is taken out before it is run, since the work may queue more or start a
                // request, which must not alter the vector being walked.
                auto waiting = std::move(self->m_waitingForInFlight);
                self->m_waitingForInFlight.clear();
                for (auto& work : waiting)
                    work();
            }
            end();
        });
    };
    if (changing) {
        // Set before waiting, so that no second start, stop or removal can join the queue behind
        // this one.
        m_busy = true;
        m_pendingOperation = operation;
        Q_EMIT changed();
        Q_EMIT stateChanged();
        if (m_inFlight) {
            afterInFlight(std::move(proceed));
            return;
        }
    }
    proceed();
}

// For a replacement, two exchanges run under one task number, so m_inFlight stays set from the
// stop to the end of the start.
void FanControlController::runRequest(quint64 generation, bool replacing, Operation operation,
                                      std::optional<FanProfile> profile, std::function<void()> done) {
    if (m_generation != generation) {
        done();
        return;
    }
    if (replacing && holdsLease()) {
        QPointer<FanControlController> self(this);
        exchange(Operation::stop, std::nullopt, [self, generation, operation, profile, done] {
            // The start goes out only if the stop's reply shows nothing running and permits a
            // start. Otherwise the sequence ends with the stop's reply as the published state.
            if (self && self->m_generation == generation && self->m_reply && self->m_reply->canStart && !self->isRunning()) {
                self->exchange(operation, profile, done);
                return;
            }
            done();
        });
        return;
    }
    exchange(operation, profile, std::move(done));
}

// Performs one round trip: service status first, then the request. Each path calls `done`,
// including the stale and failed ones, because perform clears m_inFlight and runs the queue from
// it.
void FanControlController::exchange(Operation operation, std::optional<FanProfile> profile, std::function<void()> done) {
    // A stop is exempt, so a location failure does not prevent ending a profile.
    if (operation != Operation::stop && m_locationFailure) {
        setStatus(*m_locationFailure);
        Q_EMIT stateChanged();
        done();
        return;
    }
    QPointer<FanControlController> self(this);
    const quint64 generation = m_generation;
    m_dependencies.service.status([self, generation, operation, profile, done](ServiceStatus status) {
        if (!self || self->m_generation != generation) {
            done();
            return;
        }
        self->m_serviceStatus = status;
        if (status != ServiceStatus::enabled) {
            self->m_status = status == ServiceStatus::requiresApproval ? Text::allowService : Text::installService;
            self->refreshOtherFanApps();
            // A reply from a service that is not enabled no longer describes the present, so the
            // run state and limits derived from it go as well.
            self->m_reply.reset();
            Q_EMIT self->changed();
            Q_EMIT self->stateChanged();
            done();
            return;
        }
        // The checking state is shown only for a first reply; later requests keep the previous
        // reply visible while they wait.
        const bool hadNoReply = !self->m_reply;
        if (hadNoReply) {
            self->m_loadingInitialState = true;
            Q_EMIT self->changed();
        }
        FanRequest request;
        request.id = QUuid::createUuid();
        // A status request made while a lease is held goes out as a renewal carrying that lease;
        // without one it stays a plain status request.
        request.operation = operation == Operation::status && self->m_lease ? Operation::renew : operation;
        request.lease = self->m_lease;
        request.profile = profile;
        self->m_dependencies.service.send(request, [self, generation, hadNoReply, done](std::optional<FanReply> reply) {
            if (!self || self->m_generation != generation) {
                done();
                return;
            }
            if (hadNoReply)
                self->m_loadingInitialState = false;
            if (!reply) {
                // The disconnect comes first because it writes its own status line, which the
                // no-response text then replaces. It also bumps the generation, so the caller's
                // `end` leaves m_busy alone; the disconnect has already cleared it.
                self->disconnect();
                self->setStatus(Text::noResponse);
                done();
                return;
            }
            self->accept(*reply);
            done();
        });
    });
}

// Takes the lease from each reply as it is: a reply without one clears m_lease and leaves no
// heartbeat. Other fan programs are looked for only when a start is not permitted and nothing of
// ours is running; in the other cases the list is emptied.
void FanControlController::accept(const FanReply& reply) {
    m_reply = reply;
    m_status = reply.message;
    m_lease = reply.lease;
    if (!reply.canStart && !isRunning())
        refreshOtherFanApps();
    else
        setOtherFanApps({});
    m_heartbeat.reset();
    if (reply.lease)
        armHeartbeat();
    Q_EMIT changed();
    Q_EMIT stateChanged();
}

// Plans a single wake-up, not a repeating timer. A reply at 100 s leads to a renewal at 102 s, and
// if that is answered at 102.5 s the next is due at 104.5 s. A wake-up that finds m_busy set is
// refused, and the rhythm resumes with the next accepted reply that carries a lease.
void FanControlController::armHeartbeat() {
    QPointer<FanControlController> self(this);
    m_heartbeat = m_dependencies.clock.wakeAt(m_dependencies.clock.continuousNow() + heartbeatInterval, [self] {
        if (self)
            self->perform(Operation::renew);
    });
}

void FanControlController::refreshOtherFanApps() {
    if (!m_dependencies.detectOtherFanApps)
        return;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture, so a detection that finishes at once is still noticed. The
    // result is handled on this object's thread, and the watcher is deleted after use.
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        setOtherFanApps(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(m_dependencies.detectOtherFanApps));
}

void FanControlController::setOtherFanApps(const QStringList& names) {
    if (names == m_otherFanApps)
        return;
    m_otherFanApps = names;
    Q_EMIT changed();
}

// Inside this class the name hides QObject::disconnect. Raising the generation makes pending
// callbacks drop their results; m_busy and m_inFlight are cleared here because those callbacks
// will no longer do it. The profile library, m_enabled and the last known service status are kept,
// and the latter picks the status line.
void FanControlController::disconnect() {
    ++m_generation;
    m_heartbeat.reset();
    m_lease.reset();
    m_busy = false;
    m_pendingOperation.reset();
    m_loadingInitialState = false;
    m_inFlight.reset();
    m_dependencies.service.invalidate();
    m_reply.reset();
    m_status = m_serviceStatus == ServiceStatus::enabled ? Text::disconnectedEnabled : Text::disconnectedInactive;
    Q_EMIT changed();
    Q_EMIT stateChanged();
}

void FanControlController::installService() {
    if (!m_eligible || !m_enabled || m_busy)
        return;
    if (m_locationFailure) {
        setStatus(*m_locationFailure);
        Q_EMIT stateChanged();
        return;
    }
    QPointer<FanControlController> self(this);
    m_dependencies.service.registerService([self](std::expected<void, QString> result) {
        if (!self)
            return;
        if (!result)
            self->setStatus(Text::registerFailed);
        // Asked after success and failure alike, since the resulting status decides the text:
        // approval needed or enabled replaces a failure message, any other status leaves it
        // standing.
        self->m_dependencies.service.status([self](ServiceStatus status) {
            if (!self)
                return;
            self->m_serviceStatus = status;
            if (status == ServiceStatus::requiresApproval)
                self->setStatus(Text::allowService);
            else if (status == ServiceStatus::enabled)
                self->setStatus(Text::installed);
            Q_EMIT self->changed();
            Q_EMIT self->stateChanged();
        });
    });
}

// Runs in three steps: prepare, unregister, read the status again. m_busy is held from the start
// and blocks other operations, and a request already under way is allowed to finish first.
void FanControlController::removeService(std::function<void()> done) {
    const auto finish = [done] {
        if (done)
            done();
    };
    if (m_busy) {
        finish();
        return;
    }
    m_busy = true;
    m_heartbeat.reset();
    Q_EMIT changed();
    const quint64 generation = m_generation;
    QPointer<FanControlController> self(this);
    auto remove = [self, generation, finish] {
        if (!self || self->m_generation != generation) {
            finish();
            return;
        }
        self->m_dependencies.service.prepareForRemoval([self, generation, finish](bool confirmed) {
            if (!self || self->m_generation != generation) {
                finish();
                return;
            }
            // Ends the session whether or not preparation was confirmed. Unconfirmed, the service
            // stays registered, and the status is set afterwards because disconnect writes its
            // own.
            self->disconnect();
            if (!confirmed) {
                self->setStatus(Text::recoveryIncomplete);
                finish();
                return;
            }
            // The disconnect has just cleared m_busy and raised the generation, so both are taken
            // anew for the unregistration. If removal began at generation 4, this step compares
            // against 5.
            self->m_busy = true;
            const quint64 next = self->m_generation;
            self->m_dependencies.service.unregisterService([self, next, finish](std::expected<void, QString> result) {
                if (!self || self->m_generation != next) {
                    finish();
                    return;
                }
                if (result) {
                    self->disconnect();
                    self->m_dependencies.service.status([self, finish](ServiceStatus status) {
                        if (self) {
                            self->m_serviceStatus = status;
                            self->m_status = Text::removed;
                            self->m_busy = false;
                            Q_EMIT self->changed();
                            Q_EMIT self->stateChanged();
                        }
                        finish();
                    });
                    return;
                }
                self->m_status = Text::removalFailed;
                self->m_busy = false;
                Q_EMIT self->changed();
                Q_EMIT self->stateChanged();
                finish();
            });
        });
    };
    if (m_inFlight)
        afterInFlight(std::move(remove));
    else
        remove();
}

// Nothing stored, or no read function, gives an empty library that can be edited. A read error or
// bytes that fail validation leave m_library empty, which makes saving and deleting refuse.
void FanControlController::loadProfiles() {
    const auto stored = m_dependencies.readProfiles ? m_dependencies.readProfiles()
                                                    : std::expected<std::optional<QByteArray>, QString>(std::nullopt);
    std::optional<FanProfileLibrary> library;
    if (stored) {
        if (!*stored) {
            library = FanProfileLibrary{};
        } else if (auto decoded = FanProfileLibrary::validated(**stored)) {
            library = *decoded;
        }
    }
    m_library = library;
    // The stored bytes stay as they are: nothing is written while the library could not be read.
    m_profileError = library ? std::nullopt : std::optional(Text::profilesUnreadable);
    Q_EMIT changed();
}

bool FanControlController::saveProfile(const FanProfile& profile) {
    if (!canEditProfiles())
        return false;
    if (auto message = profile.validationMessage(fanLimits())) {
        m_profileError = *message;
        Q_EMIT changed();
        return false;
    }
    // Works on a copy, so a failed write leaves the published library as it was. A profile with a
    // known id is replaced in place; a new one goes to the end.
    QList<FanProfile> profiles = m_library->profiles;
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const FanProfile& p) { return p.id == profile.id; });
    if (it != profiles.end())
        *it = profile;
    else
        profiles.append(profile);
    return persistLibrary(m_library->version, profiles);
}

// An unknown id removes nothing, yet the library is still written again.
void FanControlController::deleteProfile(const QUuid& id) {
    if (m_busy || isRunning() || !m_library)
        return;
    QList<FanProfile> profiles = m_library->profiles;
    profiles.removeIf([&id](const FanProfile& p) { return p.id == id; });
    persistLibrary(m_library->version, profiles);
}

// The encoded bytes must pass the same validation that loading uses before they are written. The
// checks stop at the first failure, so invalid bytes do not reach the writer, and m_library
// changes only once the write has succeeded.
bool FanControlController::persistLibrary(qint64 version, const QList<FanProfile>& profiles) {
    const FanProfileLibrary library{version, profiles};
    const QByteArray bytes = library.encode();
    const bool stored = FanProfileLibrary::validated(bytes) && m_dependencies.writeProfiles &&
                        m_dependencies.writeProfiles(bytes).has_value();
    if (!stored) {
        m_profileError = Text::profileNotSaved;
        Q_EMIT changed();
        return false;
    }
    m_library = library;
    m_profileError.reset();
    Q_EMIT changed();
    return true;
}

} // namespace talvorn
