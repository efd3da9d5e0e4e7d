/*
 * Runs one profile at a time against the audio engine and Keep Awake, and keeps the saved list,
 * edit draft and preview around it. A saved profile becomes a preview, start() applies that
 * preview, and finishEnd() closes the Keep Awake session and restores the audio. Engine calls
 * answer later through thenQueued(), so setBusy(true) shuts out conflicting commands until
 * finishOperation() clears it and runs whatever waited. Listeners get a bare changed() signal and
 * read the getters again. An ending that could not finish leaves m_active and m_restorationIssue
 * set, which blocks editing and starting until it is settled.
 */
#include "TALVORN/automation/profiles/TalvornProfileController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/vocabulary/AudioDeviceFollowing.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"
#include "platform/defaults/Defaults.h"
#include "platform/power/PowerEvents.h"

#include <algorithm>
#include <chrono>

namespace talvorn {
namespace {

const QString awakeEndedMessage = QStringLiteral("Profile ended.");
const QString awakeStillRunning = QStringLiteral("The profile's Keep Awake session could not be ended. Try End Profile again.");
const QString leaveSessionReason = QStringLiteral("Profile ended because the computer is leaving the active session.");

// What a save or delete says: `done`, or, while the settings store holds changes the disk refused,
// that the change is in effect but not on disk yet. Never "saved" for what is not.
QString doneOrUnsaved(const platform::Defaults& defaults, const QString& done, const QString& kept) {
    // Asked after persist() has succeeded, because the store can accept a change and still not
    // have it on disk.
    const auto unsaved = defaults.unsavedChanges();
    if (!unsaved)
        return done;
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // store's message is not taken for another placeholder.
    return QStringLiteral("%1 %2 TALVORN saves it as soon as it can.").arg(kept, unsaved->message);
}

} // namespace

const QString TalvornProfileController::savedMessage =
    QStringLiteral("Profile saved. It starts only when you preview and confirm it.");
const QString TalvornProfileController::deletedMessage = QStringLiteral("Profile deleted.");
const QString TalvornProfileController::endedReason = QStringLiteral("Profile ended.");

KeepAwakeProfileAccess::KeepAwakeProfileAccess(KeepAwakeSessions* controller)
    : m_controller(controller) {}

bool KeepAwakeProfileAccess::canStartSession() const {
    return m_controller && m_controller->canStartSession();
}

std::optional<QUuid> KeepAwakeProfileAccess::startSession(const TalvornProfile& profile) {
    if (!m_controller)
        return std::nullopt;
    // Minutes become seconds here: a 90-minute profile asks for 5400.0.
    return m_controller->startTimedSession(double(profile.maximumMinutes) * 60.0, profile.keepDisplayAwake,
                                           QStringLiteral("Profile: ") + profile.name, false);
}

void KeepAwakeProfileAccess::endSession(const QUuid& id, const QString& message) {
    if (m_controller)
        m_controller->endSession(id, message);
}

bool KeepAwakeProfileAccess::hasSession(const QUuid& id) const {
    // Once the sessions object is gone this is false, which lets finishEnd() drop m_ownedAwake
    // instead of waiting for a session nobody can end.
    return m_controller && std::ranges::any_of(m_controller->activeSessions(),
                                               [&](const KeepAwakeSessions::Active& session) { return session.id == id; });
}

// The checks run from the broadest cause to the narrowest, so a session that is refused while Keep
// Awake is off is not reported as a full list. With none of them true, the answer is whatever
// message the sessions object holds.
std::optional<QString> KeepAwakeProfileAccess::refusal() const {
    if (!m_controller)
        return QStringLiteral("Keep Awake isn't running.");
    if (!m_controller->isEnabled())
        return QStringLiteral("Keep Awake is turned off.");
    if (!m_controller->canStartSession())
        return QStringLiteral("Keep Awake already holds as many sessions as it can.");
    return m_controller->message();
}

TalvornProfileController::TalvornProfileController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_engine(dependencies.engine)
    , m_awake(std::move(dependencies.awake))
    , m_audioAvailable(std::move(dependencies.audioAvailable))
    , m_clock(dependencies.clock)
    , m_timers(dependencies.timers)
    , m_sleepEvents(dependencies.sleepEvents) {
    if (m_defaults) {
        // A failed load leaves m_profiles empty and sets m_libraryIssue. canEdit() is then false,
        // so a save cannot replace the unread library with a list built from nothing.
        auto loaded = TalvornProfileLibrary::load(*m_defaults);
        if (loaded)
            m_profiles = *loaded;
        else
            m_libraryIssue = errorDescription(loaded.error());
    }
    if (m_sleepEvents) {
        // The callbacks are held by m_sleepEvents, not by this object, so they reach it through a
        // QPointer that turns null on destruction.
        QPointer<TalvornProfileController> self(this);
        m_sleepEvents->setOnEvent([self](platform::PowerEvent event) {
            if (!self || event != platform::PowerEvent::sleep || !self->hasPendingWork())
                return;
            // The sleep waits until the routes are back (or the system's own delay limit passes).
            self->m_sleepHeld = true;
            // The hold must come before end(), which only begins the restore and returns while the
            // routes are still switched.
            self->m_sleepEvents->holdSleep(true);
            self->end(leaveSessionReason);
            // While an operation runs, finishOperation() releases the hold. This covers the case
            // where end() leaves none running, so the sleep is not kept waiting for an answer that
            // will not come.
            if (!self->m_busy && !self->m_operationRunning)
                self->followSleep(self->hasPendingWork());
        });
        m_sleepEvents->setOnSessionInactive([self] {
            if (self)
                self->end(leaveSessionReason);
        });
    }
}

// m_sleepEvents is borrowed and used here, so it must still be alive when the controller is
// destroyed.
TalvornProfileController::~TalvornProfileController() {
    m_expiration.reset();
    if (m_sleepEvents)
        m_sleepEvents->stop();
}

void TalvornProfileController::settingsSaveChanged() {
    if (!m_unsavedLine || !m_defaults || m_defaults->unsavedChanges())
        return;
    // The pair is taken out whether or not it is used: once the store has caught up, the line has
    // no further purpose.
    const auto [unsaved, done] = *std::exchange(m_unsavedLine, std::nullopt);
    // A newer message, or a cleared one, stays as it is; only the exact "not on disk yet" line is
    // replaced.
    if (m_message != unsaved)
        return;
    m_message = done;
    publish();
}

void TalvornProfileController::publish() {
    emit changed();
}

// Both flags change here and nowhere else. m_busy gates commands and the sleep hold, while the
// quit code looks at m_operationRunning.
void TalvornProfileController::setBusy(bool busy) {
    m_busy = busy;
    m_operationRunning = busy;
}

// Closes an engine operation whether it succeeded, failed or had its result dropped.
// setBusy(false) has to come first, since hasPendingWork() counts m_busy and would otherwise
// report this finished operation as work still to do.
void TalvornProfileController::finishOperation() {
    setBusy(false);
    // Sleep may go on once nothing of the run is left to put back, or nothing more can be.
    followSleep(hasPendingWork());
    publish();
    // The list is swapped out before it is walked, so a callback that queues another one does not
    // change the vector under the loop.
    for (auto& waiting : std::exchange(m_afterOperation, {}))
        waiting();
}

// A held sleep is released when nothing is left to do, or when no operation is running. A restore
// in progress therefore keeps the computer waiting, but one that ended incomplete (running true,
// m_busy false) lets it sleep. The isRunning() checks make repeated calls with the same value
// harmless to the channel.
void TalvornProfileController::followSleep(bool running) {
    if (m_sleepHeld && (!running || !m_busy)) {
        m_sleepHeld = false;
        m_sleepEvents->holdSleep(false);
    }
    if (!m_sleepEvents)
        return;
    if (running && !m_sleepEvents->isRunning())
        m_sleepEvents->start();
    else if (!running && m_sleepEvents->isRunning())
        m_sleepEvents->stop();
}

// The common gate for drafts, saves, deletes, previews and starts. m_active stays set after an
// incomplete end, so these remain shut until end() or leaveCurrentAudio() succeeds.
bool TalvornProfileController::canEdit() const {
    return !m_busy && !m_terminating && !m_active && !m_restorationIssue && !m_libraryIssue;
}

// Worked out on each call from the modules' present state, so the answer can change without the
// preview changing. Audio is checked first, and its reason is the one given when both modules are
// in the way.
std::optional<QString> TalvornProfileController::startBlocker() const {
    if (!m_preview)
        return QStringLiteral("Preview a profile before starting it.");
    if (m_preview->profile.usesAudio() && !(m_audioAvailable && m_audioAvailable()))
        return QStringLiteral("Enable Audio Devices and finish any pending audio action before starting this profile.");
    if (m_preview->profile.keepAwake && !(m_awake && m_awake->canStartSession()))
        return QStringLiteral("Enable Keep Awake and make room for one independent session before starting this profile.");
    return std::nullopt;
}

bool TalvornProfileController::canStart() const {
    return canEdit() && !m_draft && m_preview && !startBlocker();
}

// Refused while a draft is open, so the list a draft was taken from does not change beneath it. A
// failed read keeps the earlier m_profiles but records the issue, which blocks editing until a
// later reload succeeds.
void TalvornProfileController::reloadLibrary() {
    if (m_busy || m_active || m_draft || !m_defaults)
        return;
    auto loaded = TalvornProfileLibrary::load(*m_defaults);
    if (loaded) {
        m_profiles = *loaded;
        m_libraryIssue.reset();
    } else {
        m_libraryIssue = errorDescription(loaded.error());
    }
    publish();
}

void TalvornProfileController::beginDraft(const std::optional<TalvornProfile>& profile) {
    if (!canEdit())
        return;
    TalvornProfile draft;
    if (profile)
        draft = *profile;
    else
        draft.name = QStringLiteral("New Profile");
    m_draft = draft;
    // The untouched copy is the baseline for hasUnsavedDraft(): opening a draft and closing it
    // again counts as no change, and so does typing a letter and removing it.
    m_originalDraft = draft;
    m_preview.reset();
    m_message.reset();
    publish();
}

// Not stopped by m_busy, so typing can go on while a device read is under way.
void TalvornProfileController::editDraft(const std::function<void(TalvornProfile&)>& change) {
    if (!m_draft)
        return;
    change(*m_draft);
    publish();
}

void TalvornProfileController::discardDraft() {
    if (m_busy)
        return;
    m_draft.reset();
    m_originalDraft.reset();
    publish();
}

bool TalvornProfileController::hasUnsavedDraft() const {
    return m_draft && (!m_originalDraft || *m_draft != *m_originalDraft);
}

void TalvornProfileController::saveDraft() {
    if (!canEdit() || !m_draft || !m_defaults)
        return;
    if (const auto invalid = m_draft->validationMessage()) {
        m_message = *invalid;
        publish();
        return;
    }
    // Work happens on a copy that replaces m_profiles only after persist() succeeds. On failure
    // the list and the draft both stay, and the user can try again.
    QList<TalvornProfile> next = m_profiles;
    const auto same = std::ranges::find(next, m_draft->id, &TalvornProfile::id);
    // A known id is overwritten in place and keeps its position; a new one goes to the end.
    if (same != next.end())
        *same = *m_draft;
    else
        next.push_back(*m_draft);
    if (auto saved = TalvornProfileLibrary::persist(*m_defaults, next); !saved) {
        m_message = errorDescription(saved.error());
        publish();
        return;
    }
    m_profiles = next;
    m_draft.reset();
    m_originalDraft.reset();
    // The preview may have been made from the profile just replaced, so it is dropped.
    m_preview.reset();
    m_message = doneOrUnsaved(*m_defaults, savedMessage, QStringLiteral("The profile is kept, but not saved to disk yet."));
    // Remembered only when the message differs from the plain success line; settingsSaveChanged()
    // later swaps one for the other.
    m_unsavedLine = *m_message == savedMessage ? std::nullopt : std::optional(std::pair(*m_message, savedMessage));
    publish();
}

void TalvornProfileController::deleteProfile(const QUuid& id) {
    if (!canEdit() || m_draft || !m_defaults)
        return;
    QList<TalvornProfile> next = m_profiles;
    next.removeIf([&](const TalvornProfile& profile) { return profile.id == id; });
    if (auto saved = TalvornProfileLibrary::persist(*m_defaults, next); !saved) {
        m_message = errorDescription(saved.error());
        publish();
        return;
    }
    m_profiles = next;
    m_preview.reset();
    m_message = doneOrUnsaved(*m_defaults, deletedMessage, QStringLiteral("The profile is deleted here, but the change is not saved to disk yet."));
    m_unsavedLine = *m_message == deletedMessage ? std::nullopt : std::optional(std::pair(*m_message, deletedMessage));
    publish();
}

// Allowed while a draft is open, unlike previewProfile(), because the editor needs the device
// list. A failed read leaves the earlier list in place.
void TalvornProfileController::refreshDevices() {
    if (m_busy || m_terminating || m_active || !m_engine)
        return;
    setBusy(true);
    m_message.reset();
    // The continuation compares this number with m_operation when it runs. beginTermination()
    // raises the counter, so an answer that arrives after it is ignored.
    const quint64 operation = ++m_operation;
    publish();
    thenQueued(m_engine->readDevices(), this, [this, operation](std::expected<AudioDeviceSnapshot, AudioDeviceError> read) {
        if (operation == m_operation) {
            if (read) {
                m_devices = read->devices;
                m_message = read->issues.isEmpty() ? std::nullopt : std::optional(read->issues.join(QLatin1Char(' ')));
            } else {
                m_message = read.error().errorDescription();
            }
        }
        // Runs for a dropped result too, otherwise the controller would stay busy and a waiting
        // quit would not proceed.
        finishOperation();
    });
}

void TalvornProfileController::previewProfile(const QUuid& id) {
    if (!canEdit() || m_draft || !m_engine)
        return;
    const auto saved = std::ranges::find(m_profiles, id, &TalvornProfile::id);
    if (saved == m_profiles.end())
        return;
    setBusy(true);
    m_preview.reset();
    m_message.reset();
    const quint64 operation = ++m_operation;
    publish();
    thenQueued(m_engine->preview(*saved), this,
               [this, operation](std::expected<ProfileAudioPreview, ProfileAudioFailure> previewed) {
                   if (operation == m_operation) {
                       if (previewed)
                           m_preview = *previewed;
                       else
                           m_message = failureText(previewed.error());
                   }
                   finishOperation();
               });
}

void TalvornProfileController::cancelPreview() {
    if (m_busy)
        return;
    m_preview.reset();
    m_message.reset();
    publish();
}

// Takes the Keep Awake session first and touches audio second, so a refusal there leaves no route
// to undo. m_preview stays set until the engine has answered.
void TalvornProfileController::start() {
    if (!canStart() || !m_preview || !m_engine)
        return;
    const TalvornProfile profile = m_preview->profile;
    // An edited or deleted profile needs a new preview.
    if (std::ranges::find(m_profiles, profile) == m_profiles.end())
        return;
    const QUuid run = QUuid::createUuid();
    const std::chrono::seconds length{profile.maximumMinutes * 60};
    const QDateTime startedAt = m_clock ? m_clock->wallNow() : QDateTime::currentDateTime();
    m_runID = run;
    setBusy(true);
    // Marks the operation as a start, so beginTermination() does not mistake it for a preview or
    // device read.
    m_accepting = true;
    m_message.reset();
    m_restorationIssue.reset();
    m_endRequested = false;
    m_active = profile;
    if (profile.keepAwake) {
        const std::optional<QUuid> session = m_awake ? m_awake->startSession(profile) : std::nullopt;
        if (!session) {
            // Undoes what was set above, so a refused start leaves no active run. The preview is
            // kept and can be tried again.
            m_active.reset();
            m_runID.reset();
            m_accepting = false;
            setBusy(false);
            // The refusal is fitted in as a sentence of its own: "Out of room" becomes "Out of
            // room." between the two fixed sentences, and a blank one adds nothing.
            QString reason = m_awake ? m_awake->refusal().value_or(QString()).trimmed() : QString();
            if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.')))
                reason += QLatin1Char('.');
            m_message = QStringLiteral("Keep Awake could not start this profile's session.")
                        + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason)
                        + QStringLiteral(" No audio routes were changed.");
            publish();
            return;
        }
        m_ownedAwake = *session;
    }
    // The wall time is for showing, the continuous clock does the ending. A 90-minute profile
    // started at 10:00 shows 11:30, and setting the computer's clock back does not make it run
    // longer.
    m_endsAt = startedAt.addSecs(length.count());
    if (m_clock)
        scheduleExpiration(m_clock->continuousNow() + length, run);
    followSleep(true);
    publish();
    thenQueued(m_engine->apply(*m_preview), this, [this](std::expected<void, ProfileAudioFailure> applied) {
        if (applied) {
            m_preview.reset();
            // end() may have been called while the engine was still switching routes. It could
            // only set m_endRequested then, so the run is ended here, now that there is a complete
            // set of routes to restore.
            if (m_endRequested || m_terminating) {
                finishEnd(QStringLiteral("Profile ended before startup finished."), [this] {
                    m_accepting = false;
                    finishOperation();
                });
                return;
            }
            m_message = QStringLiteral("Profile started. Later manual route changes are preserved when it ends.");
            m_accepting = false;
            finishOperation();
            return;
        }
        // Routes switched before the failure are put back.
        finishEnd(QStringLiteral("Profile could not start. ") + failureText(applied.error()), [this] {
            m_preview.reset();
            m_accepting = false;
            finishOperation();
        });
    });
}

void TalvornProfileController::scheduleExpiration(platform::ContinuousClock::Instant deadline, const QUuid& run) {
    if (!m_timers || !m_clock)
        return;
    QPointer<TalvornProfileController> self(this);
    // The run id travels with the wake so that expire() can ignore one meant for an earlier run.
    m_expiration = m_clock->wakeAt(deadline, [self, run] {
        if (self)
            self->expire(run);
    });
}

void TalvornProfileController::expire(const QUuid& run) {
    if (m_runID == run)
        end(QStringLiteral("Profile duration ended."));
}

void TalvornProfileController::end(const QString& reason) {
    if (!m_active && !m_restorationIssue && !m_ownedAwake)
        return;
    m_expiration.reset();
    // While the engine is busy the request is only noted. A start in progress picks it up in its
    // continuation, under its own message rather than this reason.
    if (m_busy) {
        m_endRequested = true;
        return;
    }
    setBusy(true);
    publish();
    finishEnd(reason, [this] { finishOperation(); });
}

void TalvornProfileController::finishEnd(const QString& reason, std::function<void()> done) {
    m_expiration.reset();
    if (m_ownedAwake && m_awake) {
        m_awake->endSession(*m_ownedAwake, awakeEndedMessage);
        // Ownership is given up only when the session is really gone. Otherwise the id stays, so a
        // later end() can try again.
        if (!m_awake->hasSession(*m_ownedAwake))
            m_ownedAwake.reset();
    }
    thenQueued(m_engine->restore(), this, [this, reason, done = std::move(done)](ProfileRestoration restoration) {
        QStringList issues = restoration.messages;
        if (m_ownedAwake)
            issues.push_back(awakeStillRunning);
        // The run is closed only when no route is held and no session is owned. With stillHeld at
        // 0 but the session alive, m_active and m_runID stay and the issue text tells the user
        // what remains.
        if (restoration.stillHeld <= 0 && !m_ownedAwake) {
            m_restorationIssue.reset();
            m_active.reset();
            m_runID.reset();
            m_endsAt.reset();
        } else {
            m_restorationIssue = issues.join(QLatin1Char(' '));
        }
        // Issues are shown even for a run that closed, since the engine may have something to say
        // about routes it no longer holds.
        m_message = (QStringList{reason} + issues).join(QLatin1Char(' '));
        m_endRequested = false;
        done();
    });
}

void TalvornProfileController::leaveCurrentAudio() {
    if (m_busy || !m_restorationIssue || !m_engine)
        return;
    setBusy(true);
    publish();
    // Gives up the engine's claim on the routes instead of restoring them. The Keep Awake session
    // still has to end, and while it does not, the run stays open with a new issue text.
    thenQueued(m_engine->releaseLeases(), this, [this] {
        if (m_ownedAwake && m_awake) {
            m_awake->endSession(*m_ownedAwake, awakeEndedMessage);
            if (!m_awake->hasSession(*m_ownedAwake))
                m_ownedAwake.reset();
        }
        if (!m_ownedAwake) {
            m_active.reset();
            m_runID.reset();
            m_endsAt.reset();
            m_restorationIssue.reset();
            m_message = QStringLiteral("Current audio routes were left unchanged.");
        } else {
            m_restorationIssue = QStringLiteral("The profile's Keep Awake session still needs to be ended.");
        }
        finishOperation();
    });
}

void TalvornProfileController::observe(AudioDeviceFollowing* audio, KeepAwakeSessions* awake) {
    if (audio) {
        // The lambda is mutable and keeps its own memory between signals: the last enabled state,
        // and the date of the last snapshot passed on. Several signals carrying the same snapshot
        // lead to one reconcile().
        connect(audio, &AudioDeviceFollowing::changed, this, [this, audio, enabled = audio->isEnabled(),
                                                               reconciled = std::optional<QDateTime>()]() mutable {
            if (m_active && audio->snapshot() && !audio->snapshot()->devices.isEmpty() &&
                reconciled != audio->snapshot()->date && m_engine) {
                reconciled = audio->snapshot()->date;
                // Not an operation: it may run beside one, and the engine keeps them apart.
                (void)m_engine->reconcile(*audio->snapshot());
            }
            const bool nowEnabled = audio->isEnabled();
            // Only the change from on to off ends the run; a signal that arrives while the module
            // was already off does not.
            const bool turnedOff = enabled && !nowEnabled;
            enabled = nowEnabled;
            if (turnedOff && m_active && m_active->usesAudio())
                end(QStringLiteral("Audio Devices was turned off."));
            publish();
        });
        connect(audio, &AudioDeviceFollowing::microphoneChanged, this, &TalvornProfileController::publish);
    }
    if (awake) {
        connect(awake, &KeepAwakeSessions::enabledChanged, this, [this, awake] {
            if (!awake->isEnabled() && m_active && m_active->keepAwake)
                end(QStringLiteral("Keep Awake was turned off."));
        });
        connect(awake, &KeepAwakeSessions::changed, this, &TalvornProfileController::publish);
    }
}

bool TalvornProfileController::hasPendingWork() const {
    return m_busy || m_active || m_ownedAwake || m_restorationIssue;
}

void TalvornProfileController::beginTermination() {
    m_terminating = true;
    m_endRequested = true;
    m_expiration.reset();
    // A start is left alone here, because its continuation sees m_terminating and ends the run
    // itself.
    if (!m_accepting && !m_active && m_operationRunning)
        ++m_operation; // a preview or device read: its result is dropped
    publish();
}

void TalvornProfileController::endForQuit(std::function<void()> done) {
    beginTermination();
    // After a running start has ended itself nothing is left, and done() is called at once. If its
    // restore was incomplete, this makes one more attempt.
    auto finish = [this, done = std::move(done)] {
        if (!m_active && !m_restorationIssue && !m_ownedAwake) {
            m_preview.reset();
            publish();
            done();
            return;
        }
        setBusy(true);
        publish();
        // done() follows whatever the outcome, so a route that cannot be restored does not stop
        // the program from quitting.
        finishEnd(QStringLiteral("Profile ended before quitting."), [this, done] {
            setBusy(false);
            m_preview.reset();
            followSleep(hasPendingWork());
            publish();
            done();
        });
    };
    if (m_operationRunning)
        m_afterOperation.push_back(std::move(finish));
    else
        finish();
}

} // namespace talvorn
