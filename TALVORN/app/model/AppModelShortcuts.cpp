/*
 * Decides which global shortcuts are registered at a given moment and publishes the outcome.
 * Changes to shortcuts, behaviour or recording end in registerGlobalShortcuts(), which gathers the
 * claims of window regions, window arrangements and the other shortcut owners, finds conflicts
 * across all of them, and only then lets each party register its keys. The value setters only
 * store and signal; the public operations around them set the value first, then save it, then
 * register. States are compared before they are stored, so signals go out only on a real change.
 */
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/windows/hotkeys/DefaultWindowShortcuts.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"
#include "platform/instances/RunningApplications.h"

#include <QUuid>
#include <algorithm>

namespace talvorn {

namespace {

// Window-management applications that may hold the same keys as the window shortcuts. The list only
// informs the user; the same shortcuts are registered whether or not one runs.
struct KnownWindowUtility {
    QLatin1StringView identifier;
    // Shown when the running application reports no name of its own.
    QLatin1StringView fallbackName;
};

constexpr KnownWindowUtility knownWindowUtilities[] = {
    {QLatin1StringView("com.knollsoft.Rectangle"), QLatin1StringView("Rectangle")},
};

// The prefixes keep identifiers from different sources apart in the one conflict check. No
// shortcut owner may use "region" or "windows" as its own prefix, or its conflicts would mix with
// these.
const QString regionPrefix = QStringLiteral("region.");
const QString windowsPrefix = QStringLiteral("windows.");

// QUuid prints lower case with braces; this is the one spelling used for region claims,
// assignments and states, so lookups between them match.
QString regionKey(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Matches the identifier exactly. The application's own name is preferred over the fallback, and
// an application without an identifier never matches.
std::optional<QString> AppModel::competingWindowUtilityName(const platform::RunningApplication& application) {
    if (application.identifier.isEmpty())
        return std::nullopt;
    for (const KnownWindowUtility& utility : knownWindowUtilities) {
        if (application.identifier == utility.identifier)
            return application.name.isEmpty() ? QString(utility.fallbackName) : application.name;
    }
    return std::nullopt;
}

void AppModel::refreshCompetingWindowUtilities() {
    QStringList names;
    for (const platform::RunningApplication& application : m_platform.runningApplications->all()) {
        if (const std::optional<QString> name = competingWindowUtilityName(application))
            names.append(*name);
    }
    // Sorted so that a mere change in the order of running applications does not count as a
    // change. Two matching applications with the same name both stay in the list.
    std::sort(names.begin(), names.end());
    if (names == m_competingWindowUtilities)
        return;
    m_competingWindowUtilities = std::move(names);
    emit competingWindowUtilitiesChanged();
}

bool AppModel::frontmostApplicationIsExcluded() const {
    // No frontmost application, or one without an identifier, blocks nothing.
    const std::optional<platform::RunningApplication> frontmost = m_platform.runningApplications->frontmost();
    return frontmost && !frontmost->identifier.isEmpty() &&
           m_windowBehavior.excludedBundleIDs.contains(frontmost->identifier);
}

// Regions without a shortcut are left out.
QMap<QString, KeyboardShortcut> AppModel::regionShortcutMap() const {
    QMap<QString, KeyboardShortcut> shortcuts;
    for (const SavedWindowRegion& region : m_windowBehavior.regions) {
        if (region.shortcut)
            shortcuts.insert(regionKey(region.id), *region.shortcut);
    }
    return shortcuts;
}

// Can be called at any time to bring registrations in line with the current state. The order
// matters: conflicts must be known for all claims before anyone registers, because two parties
// with the same keys would otherwise depend on who came first.
void AppModel::registerGlobalShortcuts() {
    refreshCompetingWindowUtilities();

    // Recording holds back registration but not the claims, so conflicts are still found and
    // reported while the user records a shortcut.
    const bool recording = m_activeWindowShortcutRecorders > 0;
    // When the module is off, lacks its permission or an excluded application is in front, the
    // window keys are not even claimed. Another owner can then use the same keys without a
    // conflict.
    const bool windowKeysAllowed =
        isModuleOnAndGranted(TalvornModule::windows) && !frontmostApplicationIsExcluded();

    QList<ShortcutAssignment> claims;
    const QMap<QString, KeyboardShortcut> regionShortcuts = regionShortcutMap();
    if (windowKeysAllowed) {
        for (auto it = regionShortcuts.cbegin(); it != regionShortcuts.cend(); ++it)
            claims.append({regionPrefix + it.key(), it.value(), false});
        for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it)
            claims.append({windowsPrefix + rawValue(it.key()), it.value(), false});
    }
    // Each owner is asked once and the answer is kept by position, so the second loop tells it the
    // same thing its claims were based on, even if applying one owner's context affects another.
    std::vector<bool> included;
    included.reserve(m_shortcutOwners.size());
    for (const ShortcutOwner* owner : m_shortcutOwners) {
        included.push_back(owner->isIncluded());
        if (!included.back())
            continue;
        const QString prefix = owner->identifierPrefix() + QLatin1Char('.');
        for (const ShortcutClaim& claim : owner->claims())
            claims.append({prefix + claim.key, claim.shortcut, claim.includesReverse});
    }

    const QSet<QString> conflicts = conflictingShortcutIdentifiers(claims);

    for (std::size_t position = 0; position < m_shortcutOwners.size(); ++position) {
        ShortcutOwner* owner = m_shortcutOwners[position];
        // The dot is part of the prefix, so an owner named "clip" does not pick up conflicts of
        // one named "clipboard". Cutting the prefix off turns "clip.open" back into the owner's
        // own key "open".
        const QString prefix = owner->identifierPrefix() + QLatin1Char('.');
        ShortcutOwnerContext context;
        context.recording = recording;
        context.isIncluded = included[position];
        for (const QString& identifier : conflicts) {
            if (identifier.startsWith(prefix))
                context.conflictingKeys.insert(identifier.mid(prefix.size()));
        }
        // Excluded owners receive their context too, which is how they learn to let go of their
        // keys.
        owner->applyContext(context);
    }

    const bool registerWindowKeys = windowKeysAllowed && !recording;
    registerRegionShortcuts(regionShortcuts, conflicts, registerWindowKeys);
    // The owners are told after the new window states are stored, so they can read them right
    // away. Changes to region states do not trigger this.
    if (registerWindowShortcuts(conflicts, registerWindowKeys)) {
        for (ShortcutOwner* owner : m_shortcutOwners)
            owner->windowShortcutStatesChanged();
    }
}

// Conflicting regions are not passed to the registry. Of three regions with one in conflict, two
// are assigned and the third is only marked as a conflict. When keys are not to be registered, all
// are released and the state map becomes empty.
void AppModel::registerRegionShortcuts(const QMap<QString, KeyboardShortcut>& regionShortcuts,
                                       const QSet<QString>& conflicts, bool registerKeys) {
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (registerKeys) {
        QMap<QString, KeyboardShortcut> assignments;
        for (auto it = regionShortcuts.cbegin(); it != regionShortcuts.cend(); ++it) {
            if (!conflicts.contains(regionPrefix + it.key()))
                assignments.insert(it.key(), it.value());
        }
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
    m_regionShortcutStates = std::move(states);
    emit regionShortcutStatesChanged();
}

// Works like the region version, but returns whether the states changed, so that the caller can
// notify the owners.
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
        // Every arrangement is listed as inactive here, including those without a shortcut.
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

// Registers again only if the owner reports a change.
void AppModel::setSwitcherShortcuts(const std::optional<KeyboardShortcut>& primary,
                                    const std::optional<KeyboardShortcut>& currentApp) {
    if (m_switcherShortcutOwner->setShortcuts(primary, currentApp))
        registerGlobalShortcuts();
}

void AppModel::setSwitcherShortcutConflicts(const QSet<QString>& conflicts) {
    if (conflicts == m_switcherShortcutConflicts)
        return;
    m_switcherShortcutConflicts = conflicts;
    emit switcherShortcutConflictsChanged();
}

QList<ShortcutAssignment> AppModel::otherOwnerShortcuts() const {
    QList<ShortcutAssignment> shortcuts;
    for (const ShortcutOwner* owner : m_shortcutOwners)
        shortcuts.append(owner->titledShortcuts());
    return shortcuts;
}

std::optional<KeyboardShortcut> AppModel::windowShortcut(WindowArrangement arrangement) const {
    const auto it = m_windowShortcuts.constFind(arrangement);
    if (it == m_windowShortcuts.cend())
        return std::nullopt;
    return it.value();
}

// An arrangement without a stored state counts as inactive.
GlobalHotKeyRegistrationState AppModel::windowShortcutState(WindowArrangement arrangement) const {
    return m_windowShortcutRegistrationStates.value(arrangement, GlobalHotKeyRegistrationState::inactive);
}

// Neither saves nor registers; callers do both afterwards.
void AppModel::setWindowShortcutsValue(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) {
    if (shortcuts == m_windowShortcuts)
        return;
    m_windowShortcuts = shortcuts;
    emit windowShortcutsChanged();
}

void AppModel::setWindowBehaviorValue(const WindowManagementPreferences& behavior) {
    if (behavior == m_windowBehavior)
        return;
    m_windowBehavior = behavior;
    emit windowBehaviorChanged();
}

// An invalid shortcut is refused before anything changes, while nullopt removes the arrangement's
// shortcut. Saving and registering follow even if the value was already the same.
bool AppModel::setWindowShortcut(WindowArrangement arrangement,
                                 const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut && !shortcut->isValid())
        return false;
    QMap<WindowArrangement, KeyboardShortcut> shortcuts = m_windowShortcuts;
    if (shortcut)
        shortcuts.insert(arrangement, *shortcut);
    else
        shortcuts.remove(arrangement);
    setWindowShortcutsValue(shortcuts);
    m_settingsStore.saveWindowShortcuts(m_windowShortcuts);
    registerGlobalShortcuts();
    return true;
}

void AppModel::resetWindowShortcuts() {
    setWindowShortcutsValue(defaultWindowShortcuts());
    m_settingsStore.saveWindowShortcuts(m_windowShortcuts);
    registerGlobalShortcuts();
}

// Counts recorders rather than keeping a flag, because several can be open at once. With two open,
// closing one leaves 1 and the keys stay released; closing the second gives 0 and they return. An
// extra stop stays at 0.
void AppModel::setShortcutRecording(bool recording) {
    const int count =
        recording ? m_activeWindowShortcutRecorders + 1 : std::max(m_activeWindowShortcutRecorders - 1, 0);
    if (count != m_activeWindowShortcutRecorders) {
        m_activeWindowShortcutRecorders = count;
        emit activeWindowShortcutRecordersChanged();
    }
    registerGlobalShortcuts();
}

// An invalid configuration changes nothing, not even the recovery copy.
bool AppModel::applyWindowConfiguration(const WindowConfiguration& configuration) {
    if (!configuration.isValid())
        return false;

    // The settings in effect before the import, so the user can go back to them.
    WindowConfiguration previous;
    previous.version = WindowConfiguration::currentVersion;
    previous.behavior = m_windowBehavior;
    for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it)
        previous.shortcuts.insert(rawValue(it.key()), it.value());
    // Must be written before the setters below replace the current values. Each import overwrites
    // the copy of the one before.
    m_settingsStore.defaults()->setValue(QString(windowConfigurationRecoveryKey), previous.toJsonData());

    QMap<WindowArrangement, KeyboardShortcut> shortcuts;
    // Names that match no known arrangement are skipped. The result replaces the current shortcuts
    // rather than merging, so an arrangement missing from the configuration loses its shortcut.
    for (auto it = configuration.shortcuts.cbegin(); it != configuration.shortcuts.cend(); ++it) {
        if (const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(it.key()))
            shortcuts.insert(*arrangement, it.value());
    }
    setWindowShortcutsValue(shortcuts);
    m_settingsStore.saveWindowShortcuts(m_windowShortcuts);

    // A valid configuration carries valid behaviour.
    setWindowBehaviorValue(configuration.behavior);
    m_settingsStore.saveWindowBehavior(m_windowBehavior);
    // Registers once, after both shortcuts and behaviour are in place, so that new regions and
    // exclusions are taken into account together with the new keys.
    registerGlobalShortcuts();
    return true;
}

} // namespace talvorn
