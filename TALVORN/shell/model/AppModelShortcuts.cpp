/*
 * Decides which global shortcuts may be live and passes them to the objects that register them.
 * Requests are merged into one pass run from the event loop. A pass collects claims from regions,
 * window arrangements and shortcut owners under prefixed identifiers, finds conflicts over the
 * whole list, and only then hands results to the owners, the region registry and the window key
 * service, in that order. Region and window states are stored and announced only when they differ
 * from the last pass. The count of open shortcut recorders is shared state: above zero, region and
 * window keys are unregistered.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shell/model/SwitcherShortcutOwner.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"
#include "platform/Platform.h"
#include "platform/hotkeys/HotKeys.h"

#include <QMetaObject>
#include <QUuid>
#include <algorithm>

namespace talvorn {

namespace {

// The prefixes keep the two kinds of key apart in the shared claim list. They are used both when
// claims are made and when conflicts are looked up, so both places have to use the same text.
const QString regionPrefix = QStringLiteral("region.");
const QString windowsPrefix = QStringLiteral("windows.");

// The text is a map key, part of a conflict identifier and the key of the published states, so
// lookups need exactly this form: upper case, no braces.
QString regionKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Regions without a shortcut are left out. If two regions had the same id, the later one in the
// list would win, since inserting into the map replaces.
QMap<QString, KeyboardShortcut> AppModel::regionShortcutMap() const {
    QMap<QString, KeyboardShortcut> shortcuts;
    for (const SavedWindowRegion& region : m_windowBehavior.regions) {
        if (region.shortcut)
            shortcuts.insert(regionKey(region.id), *region.shortcut);
    }
    return shortcuts;
}

// Three requests made before the event loop runs again queue one call, because the flag set by the
// first turns the others away. A direct registerGlobalShortcuts() clears the flag, and the queued
// call then does nothing.
void AppModel::scheduleGlobalShortcutPass() {
    if (m_passScheduled)
        return;
    // During a hold the request lives only in this flag and nothing is queued. As a set flag also
    // turns later requests away, whoever ends the hold has to run the pass.
    m_passScheduled = true;
    if (m_passesHeldForStart)
        return;
    // Queued on the model itself, so the request dies with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // One asked for before a hold began waits for the hold's end like the rest.
            if (m_passScheduled && !m_passesHeldForStart)
                registerGlobalShortcuts();
        },
        Qt::QueuedConnection);
}

void AppModel::followWindowManager() {
    if (!m_platform.hotKeys)
        return;
    // The old manager's bindings left with it: a shortcut it held is free now, and the new one may
    // hold another; the pages also name the manager. The switcher registers its own keys on the signal.
    m_platform.hotKeys->setOnWindowManagerReplaced([this] {
        emit windowManagerChanged();
        scheduleGlobalShortcutPass();
    });
}

void AppModel::registerGlobalShortcuts() {
    // Cleared before the work, so a change requested by an owner or a slot during this pass queues
    // another one instead of being lost.
    m_passScheduled = false;
    const bool recording = m_activeWindowShortcutRecorders > 0;
    const bool windowKeysAllowed = this->windowKeysAllowed();

    QList<ShortcutAssignment> claims;
    const QMap<QString, KeyboardShortcut> regionShortcuts = regionShortcutMap();
    // While window keys are not allowed their shortcuts are not claimed either, so they cannot put
    // an owner's equal shortcut in conflict.
    if (windowKeysAllowed) {
        for (auto it = regionShortcuts.cbegin(); it != regionShortcuts.cend(); ++it)
            claims.append({regionPrefix + it.key(), it.value(), false});
        for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it)
            claims.append({windowsPrefix + rawValue(it.key()), it.value(), false});
    }
    // Each owner's answer is kept by position, so the context it gets below matches the one its
    // claims were collected under.
    std::vector<bool> included;
    included.reserve(m_shortcutOwners.size());
    for (const ShortcutOwner* owner : m_shortcutOwners) {
        included.push_back(owner->isIncluded());
        if (!included.back())
            continue;
        // The dot ends the prefix: without it an owner named "tool" would also pick up the
        // conflicts of one named "toolbox".
        const QString prefix = owner->identifierPrefix() + QLatin1Char('.');
        for (const ShortcutClaim& claim : owner->claims())
            claims.append({prefix + claim.key, claim.shortcut, claim.includesReverse});
    }

    const QSet<QString> conflicts = conflictingShortcutIdentifiers(claims);

    // Owners that were left out get a context too, with isIncluded false.
    for (std::size_t position = 0; position < m_shortcutOwners.size(); ++position) {
        ShortcutOwner* owner = m_shortcutOwners[position];
        const QString prefix = owner->identifierPrefix() + QLatin1Char('.');
        ShortcutOwnerContext context;
        context.recording = recording;
        context.isIncluded = included[position];
        for (const QString& identifier : conflicts) {
            // With the prefix "tool.", the identifier "tool.open" reaches the owner as "open", the
            // key it used in its own claim.
            if (identifier.startsWith(prefix))
                context.conflictingKeys.insert(identifier.mid(prefix.size()));
        }
        owner->applyContext(context);
    }

    // Recording holds back registration but not the claims, so conflicts are still worked out
    // while a recorder is open.
    const bool registerWindowKeys = windowKeysAllowed && !recording;
    registerRegionShortcuts(regionShortcuts, conflicts, registerWindowKeys);
    if (registerWindowShortcuts(conflicts, registerWindowKeys)) {
        for (ShortcutOwner* owner : m_shortcutOwners)
            owner->windowShortcutStatesChanged();
    }
    updateArrangeHints();
}

void AppModel::registerRegionShortcuts(const QMap<QString, KeyboardShortcut>& regionShortcuts,
                                       const QSet<QString>& conflicts, bool registerKeys) {
    // Stays empty when keys are not registered, so the published region states are cleared then.
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (registerKeys) {
        QMap<QString, KeyboardShortcut> assignments;
        for (auto it = regionShortcuts.cbegin(); it != regionShortcuts.cend(); ++it) {
            if (!conflicts.contains(regionPrefix + it.key()))
                assignments.insert(it.key(), it.value());
        }
        // Conflicting regions are withheld from the registry and added to its answer afterwards.
        // With A, B and C assigned and B in conflict, the registry gets A and C, and B is reported
        // as a conflict.
        states = m_regionRegistry->applyAssignments(assignments);
        for (auto it = regionShortcuts.cbegin(); it != regionShortcuts.cend(); ++it) {
            if (conflicts.contains(regionPrefix + it.key()))
                states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
        }
    } else {
        m_regionRegistry->unregisterAll();
    }
    if (states == m_regionShortcutStates)
        return;
    // Stored before the signal, so a slot that reads the states sees the new ones.
    m_regionShortcutStates = std::move(states);
    emit regionShortcutStatesChanged();
}

// Returns whether the published states changed, which decides if the owners are told.
bool AppModel::registerWindowShortcuts(const QSet<QString>& conflicts, bool registerKeys) {
    QMap<WindowArrangement, GlobalHotKeyRegistrationState> states;
    if (registerKeys) {
        QMap<WindowArrangement, KeyboardShortcut> assignments;
        for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it) {
            if (!conflicts.contains(windowsPrefix + rawValue(it.key())))
                assignments.insert(it.key(), it.value());
        }
        states = m_globalHotKeyService->apply(assignments);
        for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it) {
            if (conflicts.contains(windowsPrefix + rawValue(it.key())))
                states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
        }
    } else {
        m_globalHotKeyService->unregisterAll();
        // Unlike the regions, each arrangement is listed as inactive here, including those with no
        // shortcut.
        for (const WindowArrangement arrangement : allWindowArrangements())
            states.insert(arrangement, GlobalHotKeyRegistrationState::inactive);
    }
    if (states == m_windowShortcutRegistrationStates)
        return false;
    m_windowShortcutRegistrationStates = std::move(states);
    emit windowShortcutRegistrationStatesChanged();
    return true;
}

const QMap<QString, KeyboardShortcut>& AppModel::switcherShortcuts() const {
    return m_switcherShortcutOwner->shortcuts();
}

void AppModel::setSwitcherShortcuts(const std::optional<KeyboardShortcut>& primary,
                                    const std::optional<KeyboardShortcut>& currentApp) {
    if (m_switcherShortcutOwner->setShortcuts(primary, currentApp))
        scheduleGlobalShortcutPass();
}

void AppModel::setSwitcherShortcutConflicts(const QSet<QString>& conflicts) {
    if (conflicts == m_switcherShortcutConflicts)
        return;
    m_switcherShortcutConflicts = conflicts;
    emit switcherShortcutConflictsChanged();
}

// Asks the owners whether or not they are included at the moment, unlike a pass.
QList<ShortcutAssignment> AppModel::otherOwnerShortcuts() const {
    QList<ShortcutAssignment> shortcuts;
    for (const ShortcutOwner* owner : m_shortcutOwners)
        shortcuts.append(owner->titledShortcuts());
    return shortcuts;
}

void AppModel::setShortcutRecording(bool recording) {
    // Recorders are counted because several can be open: going 0, 1, 2, 1, 0 asks for a pass only
    // at the first and last step. A surplus close at 0 stays at 0 and returns below.
    const int count =
        recording ? m_activeWindowShortcutRecorders + 1 : std::max(m_activeWindowShortcutRecorders - 1, 0);
    if (count == m_activeWindowShortcutRecorders)
        return;
    // Only the first recorder to open and the last to close change what may be live.
    const bool pausedBefore = m_activeWindowShortcutRecorders > 0;
    m_activeWindowShortcutRecorders = count;
    emit activeWindowShortcutRecordersChanged();
    if (pausedBefore != (count > 0)) {
        scheduleGlobalShortcutPass();
        updateEdgeSnapMonitoring();
    }
}

} // namespace talvorn
