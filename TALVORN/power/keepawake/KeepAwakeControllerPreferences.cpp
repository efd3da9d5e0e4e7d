// Preferences, per-session display and names, and the global shortcuts of the session controller.
#include "TALVORN/power/keepawake/KeepAwakeController.h"

#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"

#include <QRegularExpression>

namespace talvorn {

// Applies preference edits, per-session display and name changes, global shortcuts and task
// requests to the controller's state. A preference edit runs on a copy: the battery limit is
// clamped, and an invalid shortcut refuses the whole edit before anything is stored. An accepted
// edit is saved, announced to the shortcut callback and used to register the shortcuts again, then
// checked against running sessions, since new limits may require them to stop. Task requests start
// and end sessions through the same paths as other callers, identified by the session's id in text
// form.
void KeepAwakeController::applyPreferenceChange(const std::function<void(KeepAwakePreferences&)>& change) {
    KeepAwakePreferences copy = m_preferences;
    change(copy);
    copy.lowBatteryPercentage = std::clamp(copy.lowBatteryPercentage, KeepAwakePreferences::lowestBatteryLimit,
                                           KeepAwakePreferences::highestBatteryLimit);
    if (copy.shortcuts && !copy.shortcuts->isValid()) {
        reportFailure(QStringLiteral("Choose a valid keyboard shortcut."));
        return;
    }
    m_preferences = copy;
    m_settings.saveKeepAwakePreferences(m_preferences);
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
    applyShortcuts();
    if (hasAnySession()) {
        // New limits take effect on running sessions at once. Returning here keeps the reset below
        // from clearing the message that the stop was given.
        if (const auto stop = readEnvironment().safetyMessage(m_preferences)) {
            endAllSessions(*stop);
            return;
        }
    }
    m_message.reset();
    m_hasFailure = false;
    notifyChanged();
}

// The preference is stored the other way round: allowing display sleep means not keeping the
// display awake. This edit leaves the flag that each running session carries as it is.
void KeepAwakeController::setAllowsDisplaySleep(bool allows) {
    applyPreferenceChange([allows](KeepAwakePreferences& preferences) { preferences.keepDisplayAwake = !allows; });
}

// Out-of-range values are accepted here because applyPreferenceChange clamps them before saving.
void KeepAwakeController::setLowBatteryPercentage(int percentage) {
    applyPreferenceChange(
        [percentage](KeepAwakePreferences& preferences) { preferences.lowBatteryPercentage = percentage; });
}

void KeepAwakeController::setLidClosed(bool lidClosed) {
    applyPreferenceChange([lidClosed](KeepAwakePreferences& preferences) { preferences.lidClosed = lidClosed; });
}

void KeepAwakeController::setPreferenceFlag(PreferenceFlag flag, bool value) {
    applyPreferenceChange([flag, value](KeepAwakePreferences& preferences) {
        switch (flag) {
        case PreferenceFlag::keepDisplayAwake: preferences.keepDisplayAwake = value; break;
        case PreferenceFlag::stopOnBattery: preferences.stopOnBattery = value; break;
        case PreferenceFlag::stopAtLowBattery: preferences.stopAtLowBattery = value; break;
        }
    });
}

// Starts from the stored pair so that the other slot survives: clearing the toggle shortcut keeps
// the one for ending all sessions. An empty shortcut clears the slot.
void KeepAwakeController::setShortcut(ShortcutSlot slot, const std::optional<KeyboardShortcut>& shortcut) {
    applyPreferenceChange([slot, shortcut](KeepAwakePreferences& preferences) {
        KeepAwakeShortcuts shortcuts = preferences.shortcuts.value_or(KeepAwakeShortcuts{});
        (slot == ShortcutSlot::toggle ? shortcuts.toggle : shortcuts.endAll) = shortcut;
        preferences.shortcuts = shortcuts;
    });
}

// Lets a caller change several fields in one edit, with one validation, one save and one
// notification.
void KeepAwakeController::updatePreferences(const std::function<void(KeepAwakePreferences&)>& change) {
    applyPreferenceChange(change);
}

void KeepAwakeController::setKeepsDisplayAwake(bool keepsDisplayAwake, const QUuid& id) {
    // This may end sessions and shift the list, so the index is looked up only afterwards.
    enforceLimits();
    const qsizetype index = indexOfSession(id);
    if (index < 0)
        return;
    QList<KeepAwakeSession> copy = m_sessions;
    copy[index].keepDisplayAwake = keepsDisplayAwake;
    // The power activity is tried with the proposed list first; if it fails, m_sessions still
    // holds the old flag.
    if (const auto applied = applyPowerActivity(copy); !applied) {
        reportFailure(QStringLiteral("The display setting could not be changed. ") + applied.error().message);
        return;
    }
    m_sessions = copy;
    m_message.reset();
    m_hasFailure = false;
    notifyChanged();
}

bool KeepAwakeController::keepsDisplayAwake() const {
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [](const KeepAwakeSession& session) { return session.keepDisplayAwake; });
}

void KeepAwakeController::renameSession(const QUuid& id, const QString& name) {
    const qsizetype index = indexOfSession(id);
    if (index < 0)
        return;
    // When normalizedName returns nothing, the session loses its name instead of keeping the old
    // one.
    m_sessions[index].name = normalizedName(name);
    notifyChanged();
}

void KeepAwakeController::applyShortcuts() {
    if (!m_shortcutRegistry)
        return;
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (m_isEnabled && !m_isRecordingShortcut && m_preferences.shortcuts && m_preferences.shortcuts->isValid()) {
        QMap<QString, KeyboardShortcut> assigned;
        if (m_preferences.shortcuts->toggle)
            assigned.insert(toggleAction, *m_preferences.shortcuts->toggle);
        if (m_preferences.shortcuts->endAll)
            assigned.insert(endAllAction, *m_preferences.shortcuts->endAll);
        QMap<QString, KeyboardShortcut> registered;
        for (auto it = assigned.begin(); it != assigned.end(); ++it) {
            // A conflicting shortcut is held back from the registry but still reported. With both
            // actions assigned and "toggle" in conflict, only "endAll" is passed on, and "toggle"
            // is then added to the states as a conflict.
            if (!m_shortcutConflicts.contains(it.key()))
                registered.insert(it.key(), it.value());
        }
        states = m_shortcutRegistry->applyAssignments(registered);
        for (auto it = assigned.begin(); it != assigned.end(); ++it) {
            if (m_shortcutConflicts.contains(it.key()))
                states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
        }
    } else {
        // Disabled, recording or without valid shortcuts, all registrations are dropped and the
        // states become empty, which performShortcut reads as inactive.
        m_shortcutRegistry->unregisterAll();
    }
    if (states == m_shortcutStates)
        return;
    m_shortcutStates = states;
    emit shortcutStatesChanged();
}

// Recording releases the shortcuts, so pressing a current combination does not trigger its action
// while a new one is chosen; ending the recording registers them again.
void KeepAwakeController::setShortcutContext(bool recording, const QSet<QString>& conflicts) {
    if (recording == m_isRecordingShortcut && conflicts == m_shortcutConflicts)
        return;
    m_isRecordingShortcut = recording;
    m_shortcutConflicts = conflicts;
    applyShortcuts();
}

void KeepAwakeController::performShortcut(const QString& action) {
    // A key press may still arrive after the state has changed, so it counts only while its action
    // is registered as active.
    if (!m_isEnabled || m_isRecordingShortcut ||
        m_shortcutStates.value(action, GlobalHotKeyRegistrationState::inactive) != GlobalHotKeyRegistrationState::active)
        return;
    if (action == endAllAction) {
        endAllSessions();
        return;
    }
    toggleSession();
}

std::expected<QString, AwakeTaskError> KeepAwakeController::startTaskSession(const QString& name, qint64 minutes,
                                                                             bool display) {
    if (!m_isEnabled)
        return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::disabled));
    const auto normalized = normalizedName(name);
    // The upper bound matches longestSeconds: 10,080 minutes times 60 is 604,800 seconds. A task
    // must also have a name that survives normalizing.
    if (!normalized || minutes < 1 || minutes > 10'080)
        return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::invalid));
    const auto id = startSession(KeepAwakeLength::duration(double(minutes) * 60.0), std::nullopt, display, normalized,
                                 true);
    if (!id) {
        // The refusal names its cause, as the start reported it; a system service that refused or could
        // not be reached (no system bus, no logind) also says what to start, in the sentence the Keep
        // Awake page shows: a script's caller learns the same.
        AwakeTaskError error = AwakeTaskError::unavailable(m_message);
        if (m_hasFailure && m_message) {
            if (const QString hint = keepAwakeSystemHint(*m_message); !hint.isEmpty())
                error.message = m_message->trimmed() + QLatin1Char(' ') + hint;
        }
        return std::unexpected(error);
    }
    return id->toString(QUuid::WithoutBraces).toUpper();
}

std::expected<void, AwakeTaskError> KeepAwakeController::finishTaskSession(const QString& identifier,
                                                                          AwakeTaskOutcome outcome) {
    // Accepts the form that startTaskSession returns, in either letter case and without braces.
    // Malformed text gets the same error as an id whose session is gone.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(identifier).hasMatch())
        return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::expired));
    const QUuid id = QUuid::fromString(identifier);
    for (const KeepAwakeSession& session : std::as_const(m_sessions)) {
        // Only sessions started as tasks can be finished this way; the id of another session is
        // reported as expired. The loop is left right after endSession, because that call changes
        // the list being walked.
        if (session.id == id && session.isTaskSession) {
            endSession(id, QStringLiteral("Task reported %1.").arg(awakeTaskOutcomeText(outcome)));
            return {};
        }
    }
    return std::unexpected(AwakeTaskError::make(AwakeTaskError::Kind::expired));
}

} // namespace talvorn
