#include "TALVORN/devices/audio/MicrophoneMuteController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace talvorn {

const QString MicrophoneMuteController::holdTimedOut =
    QStringLiteral("The hold ended after 60 seconds. Release the shortcut before holding it again.");
const QString MicrophoneMuteController::shortcutsUnreadable =
    QStringLiteral("Saved microphone shortcuts could not be read. Assign them again in Keyboard Shortcuts.");
const QString MicrophoneMuteController::shortcutsNotSaved = QStringLiteral("Microphone shortcuts could not be saved. Try again.");
const QString MicrophoneMuteController::inputLeftAsIs =
    QStringLiteral("The input was left as it is. No further restoration will be attempted.");
const QString MicrophoneMuteController::leftHoldMutedAgain = QStringLiteral(
    "TALVORN stopped while the microphone was held open, so it was muted again as it was before the hold.");

QString MicrophoneMuteController::inputDidNotReturn(const QString& name) {
    return QStringLiteral("“%1” did not come back after the sound server restarted. The input in use now is as the "
                          "server left it.")
        .arg(name);
}

QString MicrophoneMuteController::leftHoldSentence(const MicrophoneLeftHold& done) {
    if (done.others.isEmpty())
        return leftHoldMutedAgain;
    QStringList quoted;
    for (const QString& input : done.others)
        quoted << QStringLiteral("“%1”").arg(input);
    const QString last = quoted.takeLast();
    const QString names = quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    const bool several = done.others.size() > 1;
    if (!done.heldMuted)
        return QStringLiteral("TALVORN stopped while the microphone was held open. That input is gone, so %1 %2 "
                              "muted instead.")
            .arg(names, several ? QStringLiteral("were") : QStringLiteral("was"));
    return QStringLiteral("TALVORN stopped while the microphone was held open, so it was muted again as it was "
                          "before the hold. %1 %2 muted too, standing in while it was gone.")
        .arg(names, several ? QStringLiteral("were") : QStringLiteral("was"));
}

namespace {

QByteArray encodeShortcuts(const QMap<MicrophoneAction, KeyboardShortcut>& shortcuts) {
    QJsonArray pairs;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) {
        pairs.append(microphoneActionID(it.key()));
        pairs.append(it.value().toJson());
    }
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

std::optional<QMap<MicrophoneAction, KeyboardShortcut>> decodeShortcuts(const QByteArray& data) {
    if (data.size() > MicrophoneMuteController::maxShortcutBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray pairs = document.array();
    if (pairs.size() % 2 != 0 || pairs.size() > 6)
        return std::nullopt;
    QMap<MicrophoneAction, KeyboardShortcut> shortcuts;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        const std::optional<MicrophoneAction> action = microphoneActionFromID(pairs[i].toString());
        const auto shortcut = KeyboardShortcut::fromJson(pairs[i + 1]);
        if (!pairs[i].isString() || !action || !shortcut || !shortcut->isValid() || shortcuts.contains(*action))
            return std::nullopt;
        shortcuts.insert(*action, *shortcut);
    }
    return shortcuts;
}

} // namespace

MicrophoneMuteController::MicrophoneMuteController(std::shared_ptr<MicrophoneMuteOperating> engine,
                                                   platform::Defaults* defaults,
                                                   std::unique_ptr<GlobalShortcutRegistering> registry,
                                                   std::chrono::milliseconds holdDuration, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_defaults(defaults)
    , m_registry(std::move(registry))
    , m_holdDuration(holdDuration) {
    m_holdTimer.setSingleShot(true);
    m_inputWait.setSingleShot(true);
    connect(&m_inputWait, &QTimer::timeout, this, [this] { endInputWait(true); });
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        setIssue(holdTimedOut);
        releaseHold();
        emit changed();
    });
    loadShortcuts();
    // Before anything else touches the mute: a hold a crash left must not keep the microphone live.
    {
        QPointer<MicrophoneMuteController> self(this);
        m_busy = true;
        thenQueued(m_engine->recoverLeftHold(), qApp, [self](MicrophoneLeftHold recovered) {
            if (!self)
                return;
            if (!recovered.isEmpty())
                self->setIssue(leftHoldSentence(recovered));
            self->m_pendingRefresh = true;
            self->finishOperation();
        });
    }
    if (m_registry) {
        QPointer<MicrophoneMuteController> self(this);
        m_registry->setOnShortcut([self](const QString& id) {
            if (self)
                self->handleShortcut(id);
        });
        m_registry->setOnShortcutReleased([self](const QString& id) {
            if (self)
                self->handleShortcutReleased(id);
        });
    }
}

MicrophoneMuteController::~MicrophoneMuteController() {
    m_holdTimer.stop();
    if (m_registry)
        m_registry->unregisterAll();
}

void MicrophoneMuteController::loadShortcuts() {
    if (!m_defaults)
        return;
    const std::optional<QVariant> stored = m_defaults->value(shortcutsKey);
    if (!stored)
        return;
    std::optional<QMap<MicrophoneAction, KeyboardShortcut>> read;
    if (stored->typeId() == QMetaType::QByteArray)
        read = decodeShortcuts(stored->toByteArray());
    // Unreadable data stays stored until the user assigns again.
    if (read)
        m_shortcuts = *read;
    else
        setIssue(shortcutsUnreadable);
}

void MicrophoneMuteController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        releaseHold();
        m_state.reset();
        m_input.reset();
        m_confirmed.reset();
        m_muteOnReturn = false;
        m_serverAway = false;
        m_mutedWhenLost.reset();
        m_restoreAfterReturn = false;
        m_awaitedInput.reset();
        m_inputMeanwhile.reset();
        m_unreturnedInput.reset();
        m_inputWait.stop();
        m_writeTarget.reset();
        m_holdBefore.reset();
    }
    applyShortcutRegistration();
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
    emit changed();
}

void MicrophoneMuteController::observeInput(const std::optional<AudioRouteIdentity>& input) {
    if (!m_enabled || m_terminating)
        return;
    if (m_awaitedInput && (!input || input->uid != *m_awaitedInput)) {
        // What a server that is going or still loading reports before the followed input is back.
        m_inputMeanwhile = input;
        return;
    }
    if (input != m_input) {
        // A hold belongs to the input it was made on.
        if (!input || !followReturned(*input))
            releaseHold();
        m_state.reset();
        m_input = input;
        emit changed();
    }
    refresh();
}

bool MicrophoneMuteController::followReturned(const AudioRouteIdentity& input) {
    if (input.objectID == 0 || input.uid.isEmpty() || !m_confirmed || m_confirmed->identity.uid != input.uid ||
        m_confirmed->identity.objectID == input.objectID)
        return false;
    m_input = input;
    keepAfterReturn();
    return true;
}

void MicrophoneMuteController::tellLeftHold(const MicrophoneLeftHold& done) {
    if (done.isEmpty())
        return;
    setIssue(leftHoldSentence(done));
    refresh();
    emit changed();
}

void MicrophoneMuteController::soundServerLost() {
    if (std::exchange(m_serverAway, true))
        return;
    ++m_serverLosses;
    m_mutedWhenLost = m_confirmed ? m_confirmed->muted : std::nullopt;
    // A toggle under way is the user's last word, whether the going server confirmed it or not.
    if (m_writeTarget)
        m_mutedWhenLost = m_writeTarget;
    m_inputWait.stop();
    if (!m_awaitedInput && m_enabled && m_input && m_input->objectID != 0 && !m_input->uid.isEmpty()) {
        m_awaitedInput = m_input->uid;
        m_awaitedName = m_confirmed && !m_confirmed->name.isEmpty() ? m_confirmed->name : m_input->uid;
    }
}

void MicrophoneMuteController::soundServerReturned() {
    // Already back: a read of the followed input found the server before its watch did.
    if (m_serverAway)
        serverBack();
}

void MicrophoneMuteController::serverBack() {
    if (m_enabled && !m_terminating && m_confirmed)
        keepAfterReturn();
    m_serverAway = false;
    if (m_awaitedInput)
        m_inputWait.start(m_inputReturnWait);
}

void MicrophoneMuteController::endInputWait(bool timedOut) {
    m_inputWait.stop();
    const std::optional<QString> awaited = std::exchange(m_awaitedInput, std::nullopt);
    if (!awaited)
        return;
    const std::optional<AudioRouteIdentity> meanwhile = std::exchange(m_inputMeanwhile, std::nullopt);
    if (!timedOut || !m_enabled || m_terminating)
        return;
    m_unreturnedInput = awaited;
    // Not back by its name: what was kept for it is not written on another input, and a hold on it
    // ends, its put-back said on the card should it fail.
    m_muteOnReturn = false;
    setIssue(inputDidNotReturn(m_awaitedName));
    observeInput(meanwhile);
    emit changed();
}

void MicrophoneMuteController::keepAfterReturn() {
    // A hold to talk ends here, which mutes the input again by its name; a hold to mute, or a mute the
    // user had, is written again at the next read should the input come back live. While the server is
    // away, what the input was kept at is what it was when the server went: a server started meanwhile
    // reads every input live, and that is not the user's mute. A hold's put-back that the server's
    // going cut short is tried again.
    if (m_heldAction == MicrophoneAction::talk || (!m_heldAction && m_restoreIssue)) {
        m_restoreAfterReturn = true;
        releaseHold();
        return;
    }
    const std::optional<bool> kept = m_serverAway ? m_mutedWhenLost : m_confirmed->muted;
    m_muteOnReturn = m_muteOnReturn || m_heldAction == MicrophoneAction::mute || kept == std::optional<bool>(true);
}

void MicrophoneMuteController::refresh() {
    if (!m_enabled || m_terminating)
        return;
    if (m_busy) {
        m_pendingRefresh = true;
        return;
    }
    if (!m_input || m_input->objectID == 0) {
        m_state.reset();
        emit changed();
        return;
    }
    m_busy = true;
    m_pendingRefresh = false;
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    const AudioRouteIdentity asked = *m_input;
    const quint64 losses = m_serverLosses;
    thenQueued(
        m_engine->currentState(), qApp,
        [self, asked, losses](std::expected<MicrophoneMuteState, MicrophoneMuteError> read) {
            if (!self)
                return;
            // A read begun on a server that has gone since tells nothing of the one that answers now.
            if (losses != self->m_serverLosses) {
                self->m_pendingRefresh = true;
                self->finishOperation();
                return;
            }
            // A read for an input that is no longer the one followed is dropped; the next one comes.
            if (self->m_enabled && self->m_input == asked && self->m_awaitedInput) {
                if (!read || read->identity.uid != *self->m_awaitedInput) {
                    // The server going, or another input it reports first while it loads: the hold
                    // and the mute to keep wait for the followed input by its name.
                    self->finishOperation();
                    return;
                }
                // Read again by its name: the server is back, whether or not its watch said so yet, and
                // what we kept the input at stands before this read is taken for a change of the user's.
                self->endInputWait(false);
                if (self->m_serverAway)
                    self->serverBack();
            }
            if (self->m_enabled && self->m_input == asked) {
                // The followed input by its name, under the object id the server gives it now.
                if (read && read->identity != asked && read->identity.uid == asked.uid)
                    self->followReturned(read->identity);
                if (read && self->m_input == read->identity) {
                    self->m_state = *read;
                    self->m_confirmed = *read;
                    self->m_writeTarget.reset();
                    // What a failed read said no longer holds once one succeeds, nor the word that an
                    // input did not come back once it is read again.
                    if (self->m_issueFromRead ||
                        (self->m_unreturnedInput == read->identity.uid &&
                         self->m_issue == inputDidNotReturn(self->m_awaitedName)))
                        self->setIssue(std::nullopt);
                    if (self->m_unreturnedInput == read->identity.uid)
                        self->m_unreturnedInput.reset();
                    if (std::exchange(self->m_muteOnReturn, false) && read->muted == std::optional<bool>(false) &&
                        read->writable) {
                        emit self->changed();
                        // A hold that muted a live input is written again as that hold, so that its
                        // release opens the input again even where the first write went with the server.
                        const bool asHold = self->m_heldAction == MicrophoneAction::mute &&
                                            self->m_holdBefore == std::optional<bool>(false);
                        self->m_writeLosses = self->m_serverLosses;
                        thenQueued(asHold ? self->m_engine->hold(MicrophoneAction::mute, *read) : self->m_engine->toggle(*read),
                                   qApp, [self, asHold](std::expected<MicrophoneMuteState, MicrophoneMuteError> result) {
                                       if (self)
                                           self->finishWrite(result, asHold);
                                   });
                        return;
                    }
                    // A server that answers before it has loaded its inputs fails the put-back made at
                    // its return: tried once more now the input is there.
                    if (self->m_restoreIssue && !self->m_heldAction && std::exchange(self->m_restoreAfterReturn, false))
                        self->m_pendingRelease = true;
                    // The user changed the mute on the device during a hold: the hold is over.
                    if (self->m_heldAction &&
                        read->muted != std::optional<bool>(*self->m_heldAction == MicrophoneAction::mute))
                        self->m_pendingRelease = true;
                } else {
                    self->m_state.reset();
                    self->setIssue(read ? MicrophoneMuteError::of(MicrophoneMuteError::Kind::changed).errorDescription()
                                        : read.error().errorDescription(),
                                   true);
                    // A server that cannot be asked ends no hold: its watch tells of its going, and the
                    // hold waits for its return or ends by its own rules.
                    if (self->m_heldAction && !(!read && read.error().serverUnanswered()))
                        self->m_pendingRelease = true;
                }
            }
            self->finishOperation();
        });
}

void MicrophoneMuteController::setIssue(std::optional<QString> issue, bool fromRead) {
    m_issue = std::move(issue);
    m_issueFromRead = fromRead && m_issue;
}

void MicrophoneMuteController::inputMuteChanged() {
    if (m_input && m_input->objectID != 0)
        refresh();
}

bool MicrophoneMuteController::canToggleMute() const {
    return m_enabled && !m_terminating && !m_busy && !m_heldAction && !m_restoreIssue && m_state &&
           m_state->muted.has_value() && m_state->writable;
}

void MicrophoneMuteController::toggleMute() {
    if (!canToggleMute())
        return;
    m_busy = true;
    setIssue(std::nullopt);
    m_writeTarget = !*m_state->muted;
    m_writeLosses = m_serverLosses;
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    thenQueued(m_engine->toggle(*m_state), qApp,
               [self](std::expected<MicrophoneMuteState, MicrophoneMuteError> result) {
                   if (self)
                       self->finishWrite(result, false);
               });
}

void MicrophoneMuteController::handleShortcut(const QString& id) {
    const std::optional<MicrophoneAction> action = microphoneActionFromID(id);
    if (!action)
        return;
    if (*action == MicrophoneAction::toggle)
        toggleMute();
    else
        beginHold(*action);
}

void MicrophoneMuteController::handleShortcutReleased(const QString& id) {
    if (m_heldAction && microphoneActionID(*m_heldAction) == id)
        releaseHold();
}

void MicrophoneMuteController::beginHold(MicrophoneAction action) {
    if (action == MicrophoneAction::toggle || !canToggleMute())
        return;
    m_heldAction = action;
    m_holdBefore = m_state->muted;
    m_writeLosses = m_serverLosses;
    m_busy = true;
    setIssue(std::nullopt);
    m_holdTimer.start(m_holdDuration);
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    thenQueued(m_engine->hold(action, *m_state), qApp,
               [self](std::expected<MicrophoneMuteState, MicrophoneMuteError> result) {
                   if (self)
                       self->finishWrite(result, true);
               });
}

void MicrophoneMuteController::releaseHold() {
    if (!m_heldAction && !m_restoreIssue)
        return;
    m_holdTimer.stop();
    // A key-up during the hold's own write ends the hold right after it.
    if (m_busy) {
        m_pendingRelease = true;
        return;
    }
    m_pendingRelease = false;
    m_busy = true;
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    thenQueued(m_engine->restore(), qApp, [self](std::expected<std::optional<bool>, MicrophoneMuteError> result) {
        if (!self)
            return;
        if (result) {
            self->m_restoreAfterReturn = false;
            self->m_restoreIssue.reset();
            // What the hold left is what the input is kept at, should the server go before a read
            // confirms it.
            if (*result && self->m_confirmed)
                self->m_confirmed->muted = *result;
            if (*result && self->m_serverAway)
                self->m_mutedWhenLost = *result;
            // Nothing stood to put back, yet the input was muted when the hold began and the server has
            // gone since: the hold's own write went with it, and the server that answers now opens every
            // input. The mute the hold began on is what its end keeps.
            if (!*result && self->m_holdBefore == std::optional<bool>(true) && self->m_writeLosses != self->m_serverLosses)
                self->m_muteOnReturn = true;
        }
        else if (result.error().kind == MicrophoneMuteError::Kind::restore)
            self->m_restoreIssue = result.error().errorDescription(); // said once, not twice over
        else
            self->m_restoreIssue = MicrophoneMuteError::of(MicrophoneMuteError::Kind::restore).errorDescription() +
                                   QLatin1Char(' ') + result.error().errorDescription();
        self->m_heldAction.reset();
        self->m_holdBefore.reset();
        self->m_pendingRefresh = true;
        self->finishOperation();
    });
}

void MicrophoneMuteController::keepInputAsIs() {
    if (!m_restoreIssue || m_busy)
        return;
    m_busy = true;
    emit changed();
    QPointer<MicrophoneMuteController> self(this);
    thenQueued(m_engine->forget(), qApp, [self] {
        if (!self)
            return;
        self->m_restoreIssue.reset();
        self->setIssue(inputLeftAsIs);
        self->finishOperation();
    });
}

void MicrophoneMuteController::finishWrite(const std::expected<MicrophoneMuteState, MicrophoneMuteError>& result, bool hold) {
    // A toggle the server's going overtook: what the user asked is what is kept through the return,
    // whether the going server confirmed it or not, never a read of the server that answers next.
    if (!hold && m_writeTarget && m_writeLosses != m_serverLosses) {
        if (m_confirmed)
            m_confirmed->muted = m_writeTarget;
        m_muteOnReturn = m_muteOnReturn || m_writeTarget == std::optional<bool>(true);
        m_writeTarget.reset();
        m_pendingRefresh = true;
        finishOperation();
        return;
    }
    // A hold whose write the server's going overtook, or a server that failed it, is still the user's
    // word: it stands, is written again on its input when the server answers, and ends by its own rules.
    // A server that answers and shows the input otherwise ends it at the next read.
    if (hold && !result &&
        (m_writeLosses != m_serverLosses || result.error().kind == MicrophoneMuteError::Kind::device)) {
        m_state.reset();
        setIssue(result.error().errorDescription(), true);
        m_pendingRefresh = true;
        finishOperation();
        return;
    }
    // A toggle that failed stays the user's word until a read tells the mute, should the server go first.
    if (result) {
        m_writeTarget.reset();
        if (m_enabled && m_input == result->identity)
            m_state = m_confirmed = *result;
    } else {
        m_state.reset();
        setIssue(result.error().errorDescription());
        // A failed hold puts back at once whatever half-happened; a failed toggle reads again.
        (hold ? m_pendingRelease : m_pendingRefresh) = true;
    }
    finishOperation();
}

void MicrophoneMuteController::finishOperation() {
    m_busy = false;
    if (!m_enabled)
        m_state.reset();
    if (m_pendingRelease) {
        m_pendingRelease = false;
        if (m_heldAction || m_restoreIssue) {
            emit changed();
            releaseHold();
            return;
        }
    }
    emit changed();
    if (m_pendingRefresh) {
        m_pendingRefresh = false;
        refresh();
    }
}

void MicrophoneMuteController::setShortcut(const std::optional<KeyboardShortcut>& shortcut, MicrophoneAction action) {
    if (m_busy || (shortcut && !shortcut->isValid()))
        return;
    QMap<MicrophoneAction, KeyboardShortcut> next = m_shortcuts;
    if (shortcut)
        next.insert(action, *shortcut);
    else
        next.remove(action);
    const QByteArray data = encodeShortcuts(next);
    if (m_defaults && m_defaults->setValue(shortcutsKey, data) && m_defaults->data(shortcutsKey) == data) {
        m_shortcuts = next;
        emit changed();
        if (onShortcutConfigurationChanged)
            onShortcutConfigurationChanged();
        applyShortcutRegistration();
    } else {
        setIssue(shortcutsNotSaved);
        emit changed();
    }
}

QMap<QString, KeyboardShortcut> MicrophoneMuteController::shortcutAssignments() const {
    QMap<QString, KeyboardShortcut> assignments;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        assignments.insert(microphoneActionID(it.key()), it.value());
    return assignments;
}

void MicrophoneMuteController::applyShortcutContext(bool recording, const QSet<QString>& conflicts) {
    const bool anyConflict = std::any_of(m_shortcutStates.cbegin(), m_shortcutStates.cend(),
                                         [](GlobalHotKeyRegistrationState s) { return s == GlobalHotKeyRegistrationState::conflict; });
    if (m_contextApplied && recording == m_recording && conflicts == m_conflicts && !anyConflict)
        return;
    m_recording = recording;
    m_conflicts = conflicts;
    m_contextApplied = true;
    applyShortcutRegistration();
}

void MicrophoneMuteController::applyShortcutRegistration() {
    if (!m_registry)
        return;
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (m_enabled && !m_recording && !m_terminating) {
        QMap<QString, KeyboardShortcut> assignments = shortcutAssignments();
        for (const QString& id : std::as_const(m_conflicts))
            assignments.remove(id);
        states = m_registry->applyAssignments(assignments);
        for (const QString& id : std::as_const(m_conflicts))
            states.insert(id, GlobalHotKeyRegistrationState::conflict);
    } else {
        m_registry->unregisterAll();
    }
    if (states != m_shortcutStates) {
        m_shortcutStates = states;
        emit changed();
    }
}

void MicrophoneMuteController::prepareForQuit() {
    m_terminating = true;
    if (m_registry)
        m_registry->unregisterAll();
    // The restore still runs while quitting; reads do not.
    releaseHold();
    emit changed();
}

void MicrophoneMuteController::resumeAfterQuitCancelled() {
    m_terminating = false;
    const std::optional<AudioRouteIdentity> input = std::exchange(m_input, std::nullopt);
    if (m_enabled)
        observeInput(input);
    applyShortcutRegistration();
    emit changed();
}

} // namespace talvorn
