/*
 * Turns user actions and battery samples into requests to the charging service and publishes the
 * outcome through `changed`. A request passes the checks in `send`, travels through `rpc`, and its
 * reply lands in `apply`, which updates the control state and, while a lease is held, arms the
 * heartbeat that sends the next renewal. `m_busy` keeps these requests from overlapping, and
 * `m_generation` lets a reply that arrives after a disconnect be ignored. Profile and rule edits
 * replace the copies in memory only after the settings have been saved.
 */
#include "TALVORN/power/charge/ChargeControlController.h"

#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "shared/BatterySnapshot.h"
#include "shared/JsonFields.h"

#include <QPointer>

namespace talvorn {

using Status = ServiceRegistration::Status;
using Operation = ChargeRequest::Operation;
namespace Text = ChargeControlText;

ChargeControlController::ChargeControlController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_settings(dependencies.settings),
      m_compatibility(dependencies.compatibility),
      m_registration(std::move(dependencies.registration)),
      m_client(std::move(dependencies.client)),
      m_clock(dependencies.clock),
      m_locationProblem(std::move(dependencies.locationProblem)),
      m_releaseCheck(std::move(dependencies.releaseCheck)) {
    firstRegistrationCheck();
    // An unreadable library stays empty instead of being replaced by a default. `canEditProfiles`
    // then refuses every profile edit, so the stored data is not overwritten.
    if (auto library = ChargeProfileLibrary::load(m_settings)) {
        m_profileLibrary = *library;
        const auto selected = m_profileLibrary->selected();
        m_limit = selected ? selected->configuration.limit : 60;
    } else {
        m_profileError = Text::profilesUnreadable;
    }
    if (auto automation = ChargeAutomation::load(m_settings))
        m_automation = *automation;
    else
        m_automationError = Text::rulesUnreadable;
}

ChargeControlController::~ChargeControlController() {
    // The heartbeat goes first, so no renewal can start once the client is being shut down.
    m_heartbeat.reset();
    if (m_client)
        m_client->invalidate();
}

void ChargeControlController::setStatusText(const QString& text) { m_status = text; }

void ChargeControlController::setLimit(int limit) {
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit changed();
}

void ChargeControlController::setAutomationPaused(bool paused) {
    if (m_automationPaused == paused)
        return;
    m_automationPaused = paused;
    emit changed();
}

void ChargeControlController::openApprovalSettings() {
    if (canOpenApprovalSettings())
        m_registration->openApprovalSettings();
}

void ChargeControlController::setDischargeTarget(int target) {
    if (m_dischargeTarget == target)
        return;
    m_dischargeTarget = target;
    emit changed();
}

// A start saves the profile through this same check, so it cannot succeed while a limit is active
// or the library could not be loaded.
bool ChargeControlController::canEditProfiles() const {
    return !m_busy && m_state != QStringLiteral("active") && m_profileLibrary.has_value();
}

std::optional<NamedChargeProfile> ChargeControlController::selectedProfile() const {
    return m_profileLibrary ? m_profileLibrary->selected() : std::nullopt;
}

// The service reports only a configuration, so the name is found by value. Two profiles with equal
// settings give the name of the first, and a configuration that matches no profile gives none.
std::optional<QString> ChargeControlController::activeProfileName() const {
    if (!m_activeProfile || !m_profileLibrary)
        return std::nullopt;
    for (const NamedChargeProfile& profile : m_profileLibrary->profiles)
        if (profile.configuration == *m_activeProfile)
            return profile.name;
    return std::nullopt;
}

void ChargeControlController::firstRegistrationCheck() {
    if (!m_registration)
        return;
    QPointer<ChargeControlController> self(this);
    m_registration->refresh([self](Status status) {
        // A user action that came first wins.
        if (!self || self->m_state != QStringLiteral("uninstalled") || self->m_busy)
            return;
        self->m_serviceStatus = status;
        // Being registered says nothing about who controls charging, so the state is "unknown"
        // until a reply arrives. Any other status keeps the initial text and state.
        if (status == Status::enabled || status == Status::requiresApproval) {
            self->m_state = QStringLiteral("unknown");
            self->m_status = status == Status::enabled ? Text::installed : Text::allowService;
        }
        emit self->changed();
    });
}

// Each check that fails ends the call before anything is sent, and all but the busy check also
// emit `changed`. Only a start builds its own profile; for other operations the caller's argument
// is passed on as it is.
void ChargeControlController::send(Operation operation, std::optional<ChargeProfile> profile) {
    if (m_busy)
        return;
    const auto compatibilitySentence = ChargeCompatibilityText::sentence(m_compatibility);
    // Status and stop are let through so that control can still be read and released on a computer
    // that may not start it. They still need an enabled service below.
    if (operation != Operation::status && operation != Operation::stop && compatibilitySentence) {
        setStatusText(*compatibilitySentence);
        emit changed();
        return;
    }
    // Read afresh for each request, because the user can allow or withdraw the service between two
    // of them.
    m_serviceStatus = m_registration ? m_registration->status() : Status::notRegistered;
    if (m_serviceStatus != Status::enabled) {
        if (compatibilitySentence)
            setStatusText(*compatibilitySentence);
        else
            setStatusText(m_serviceStatus == Status::requiresApproval ? Text::allowService : Text::installToContinue);
        emit changed();
        return;
    }
    if (operation == Operation::start) {
        const auto selected = selectedProfile();
        if (!selected) {
            setStatusText(Text::chooseProfile);
            emit changed();
            return;
        }
        // The distance between limit and resume point is kept when the user moves the limit. A
        // profile of 80 and 75 has a gap of 5, so a limit of 60 resumes below 55; a limit of 12
        // would give 7, which is raised to 10.
        const int gap = selected->configuration.limit - selected->configuration.resumeBelow;
        ChargeProfile built{m_limit, std::max(10, m_limit - gap), selected->configuration.maximumTemperature};
        NamedChargeProfile edited = *selected;
        edited.configuration = built;
        // This has to run before `m_busy` is set, since `canEditProfiles` refuses while busy. If
        // saving fails nothing is sent, so a started limit always matches what is stored.
        if (!saveProfile(edited)) {
            emit changed();
            return;
        }
        profile = built;
        // A lost reply or a disconnect pauses the rules; a new start lets them run again.
        m_automationPaused = false;
    }
    m_busy = true;
    m_isChecking = operation == Operation::validate || operation == Operation::validateDischarge;
    if (m_isChecking)
        setStatusText(Text::checking);
    ChargeRequest request;
    request.version = 1;
    request.id = QUuid::createUuid();
    request.operation = operation;
    request.lease = m_lease;
    request.profile = profile;
    if (operation == Operation::discharge)
        request.dischargeTarget = m_dischargeTarget;
    emit changed();
    // `disconnect` raises the generation and clears `m_busy` itself, so a late reply must leave
    // both the flag and the state alone: a newer request may already own them.
    const quint64 generation = m_generation;
    QPointer<ChargeControlController> self(this);
    rpc(request, false, [self, generation](std::optional<ChargeReply> reply) {
        if (!self || self->m_generation != generation)
            return;
        self->apply(reply);
    });
}

// Makes one call and hands `done` either the matching reply or none. It neither reads nor sets
// `m_busy`, so callers have to guard against overlap themselves.
void ChargeControlController::rpc(const ChargeRequest& request, bool preparingRemoval,
                                  std::function<void(std::optional<ChargeReply>)> done) {
    if (!m_client) {
        // Queued so that `done` does not run inside the caller's own call. With `this` as context,
        // the answer is dropped if the controller is destroyed first.
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const bool validation = request.operation == Operation::validate || request.operation == Operation::validateDischarge;
    // The two validation operations get 180 seconds and the rest 10; a removal call gets 10
    // whatever its operation says.
    const auto limit = std::chrono::seconds(validation && !preparingRemoval ? validationSeconds : replySeconds);
    // A removal call carries only the id as text, so the other fields of the request are not sent.
    const QByteArray payload = preparingRemoval ? json::uuidText(request.id).toLatin1() : request.encode();
    QPointer<ChargeControlController> self(this);
    m_client->call(preparingRemoval ? QuorvelClient::Method::removal : QuorvelClient::Method::charge, payload, limit,
                   [self, id = request.id, done](std::optional<QByteArray> bytes) {
                       std::optional<ChargeReply> reply;
                       if (bytes) {
                           // A readable reply with a different id belongs to some other request
                           // and counts as no reply.
                           if (auto decoded = ChargeReply::decode(*bytes); decoded && decoded->id == id)
                               reply = *decoded;
                       }
                       // A call that ended without an accepted reply leaves a connection nobody can trust.
                       if (!reply && self && self->m_client)
                           self->m_client->invalidate();
                       done(reply);
                   });
}

void ChargeControlController::apply(const std::optional<ChargeReply>& reply) {
    m_busy = false;
    m_isChecking = false;
    // The old wake-up is dropped on every outcome, so at most one renewal is pending.
    m_heartbeat.reset();
    // Without an answer nothing is known about the hardware, so the lease, the verification and
    // the active profile are given up and the rules are paused. The "error" state set here is the
    // one `returnToSystem` requires.
    if (!reply) {
        setStatusText(Text::noResponse);
        m_state = QStringLiteral("error");
        if (m_client)
            m_client->invalidate();
        m_lease.reset();
        m_verified = false;
        m_topUp = false;
        m_activeProfile.reset();
        m_automationPaused = true;
        m_dischargeVerified = false;
        m_cycle.reset();
        emit changed();
        return;
    }
    setStatusText(reply->message);
    m_state = reply->state;
    m_verified = reply->verified;
    m_topUp = reply->topUp;
    m_lease = reply->lease;
    m_activeProfile = reply->profile;
    m_dischargeVerified = reply->dischargeVerified;
    m_dischargeUnavailableReason = reply->dischargeUnavailableReason;
    m_cycle = reply->cycle;
    m_cycleMessage = reply->cycleMessage;
    if (m_lease) {
        QPointer<ChargeControlController> self(this);
        // Each renewal's reply comes back through `apply` and arms the next wake-up, so the chain
        // ends with the first reply that carries no lease. If another request is in flight when it
        // fires, `send` drops the renewal and that request's reply arms the next one.
        m_heartbeat = m_clock.wakeAt(m_clock.continuousNow() + std::chrono::seconds(heartbeatSeconds), [self] {
            if (!self)
                return;
            // This wake-up is firing: it is dropped on the next turn of the event loop, not within its delivery.
            QMetaObject::invokeMethod(self, [firing = std::exchange(self->m_heartbeat, nullptr)] {}, Qt::QueuedConnection);
            self->send(Operation::renew);
        });
    }
    emit changed();
}

// Gives up the connection and the lease locally without sending a stop, which is why the state
// becomes "unknown" rather than released.
void ChargeControlController::disconnect() {
    m_automationPaused = true;
    m_activeProfile.reset();
    m_dischargeVerified = false;
    m_cycle.reset();
    // With neither a connection nor a lease there is nothing to cut, so the generation, the state
    // and the status sentence stay as they are.
    if (!(m_client && m_client->isConnected()) && !m_lease) {
        emit changed();
        return;
    }
    // Raised before the client is invalidated, so a callback that ends during the invalidation
    // already counts as outdated.
    ++m_generation;
    m_heartbeat.reset();
    if (m_client)
        m_client->invalidate();
    m_lease.reset();
    m_state = QStringLiteral("unknown");
    m_verified = false;
    m_topUp = false;
    m_busy = false;
    m_isChecking = false;
    setStatusText(Text::disconnected);
    emit changed();
}

void ChargeControlController::applyRules(const BatterySnapshot& snapshot, bool externalDisplay, const QDateTime& now,
                                         const QTimeZone& zone) {
    // Rules only swap the profile of a limit that is already running, verified and leased; they
    // never start one. A top-up or a cycle in progress takes precedence over them.
    if (m_state != QStringLiteral("active") || !m_verified || !m_lease || m_busy || m_topUp || m_cycle ||
        m_automationPaused)
        return;
    if (snapshot.isPresent != true || snapshot.isExternalPower != true)
        return;
    // A sample stamped in the future or older than 30 seconds is ignored: one of exactly 30,000 ms
    // still counts, one of 30,001 ms does not.
    if (!snapshot.capturedAt.isValid() || snapshot.capturedAt > now || snapshot.capturedAt.msecsTo(now) > 30'000)
        return;
    if (!m_profileLibrary || !m_automation || !m_automation->isValid() || !m_automation->enabled ||
        !m_profileLibrary->isValid())
        return;
    const auto target = m_automation->choose(*m_profileLibrary, now, zone, externalDisplay);
    if (!target)
        return;
    // Without this comparison every sample would send the same selection again.
    if (!m_activeProfile || *m_activeProfile != target->configuration)
        send(Operation::selectProfile, target->configuration);
}

// Saves first and updates memory after, so a failed write leaves the previous library in use.
// Success also resets `m_limit` to the selected profile's limit, or to 60 when none is selected,
// which discards an unsaved limit.
bool ChargeControlController::storeLibrary(const ChargeProfileLibrary& library) {
    if (!library.save(m_settings)) {
        m_profileError = Text::profileNotSaved;
        emit changed();
        return false;
    }
    m_profileLibrary = library;
    const auto selected = library.selected();
    m_limit = selected ? selected->configuration.limit : 60;
    m_profileError.reset();
    emit changed();
    return true;
}

// Returns false without a message while editing is locked; an invalid profile or a failed write
// also sets `m_profileError`.
bool ChargeControlController::saveProfile(const NamedChargeProfile& profile) {
    if (!canEditProfiles())
        return false;
    const auto saved = m_profileLibrary->saving(profile);
    if (!saved) {
        m_profileError = Text::profileInvalid;
        emit changed();
        return false;
    }
    return storeLibrary(*saved);
}

void ChargeControlController::selectProfile(const QUuid& id) {
    if (!canEditProfiles())
        return;
    // The selection changes on a copy, so an unknown id or a failed save leaves the current one in
    // place.
    ChargeProfileLibrary copy = *m_profileLibrary;
    if (std::none_of(copy.profiles.begin(), copy.profiles.end(), [&](const NamedChargeProfile& p) { return p.id == id; }))
        return;
    copy.selectedID = id;
    storeLibrary(copy);
}

void ChargeControlController::deleteSelectedProfile() {
    if (!canEditProfiles())
        return;
    const auto removed = m_profileLibrary->removing(m_profileLibrary->selectedID);
    if (!removed) {
        m_profileError = Text::keepOneProfile;
        emit changed();
        return;
    }
    storeLibrary(*removed);
}

// A busy or active controller and invalid rules are refused without a message; only a failed write
// sets `m_automationError`.
bool ChargeControlController::saveAutomation(const ChargeAutomation& automation) {
    if (m_busy || m_state == QStringLiteral("active"))
        return false;
    if (!automation.isValid())
        return false;
    if (!automation.save(m_settings)) {
        m_automationError = Text::rulesNotSaved;
        emit changed();
        return false;
    }
    m_automation = automation;
    m_automationError.reset();
    emit changed();
    return true;
}

} // namespace talvorn
