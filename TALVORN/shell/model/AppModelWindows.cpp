#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"
#include "TALVORN/windows/core/WindowConfiguration.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"
#include "platform/instances/RunningApplications.h"
#include "platform/windows/WindowManagerTiling.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {

void AppModel::subscribeToApplicationChanges() {
    // The facility may report several changes in one turn of the loop and calls in the middle of its
    // own delivery: the running set is read again on the next turn, once for all of them.
    m_platform.runningApplications->setOnApplicationChanges(
        [this](const platform::ApplicationChanges& changes) { applicationsChanged(changes); });
}

void AppModel::applicationsChanged(const platform::ApplicationChanges& changes) {
    if (changes.frontmostChanged)
        clipboardFrontmostChanged();
    if (changes.frontmostChanged && m_input)
        m_input->frontmostChanged();
    passApplicationsToKeepAwakeRules();
    if (changes.launchedOrQuit) {
        // A program that started may hold keys the window shortcuts want, and one that quit may
        // have freed some: the list is read again and every owner registers again.
        scheduleCompetingWindowUtilitiesRefresh();
        scheduleGlobalShortcutPass();
        return;
    }
    // A focus change matters only when it moves between an excluded application and another.
    if (changes.frontmostChanged && frontmostApplicationIsExcluded() != m_frontmostExcluded)
        scheduleGlobalShortcutPass();
}

void AppModel::scheduleCompetingWindowUtilitiesRefresh() {
    if (m_utilitiesRefreshScheduled)
        return;
    m_utilitiesRefreshScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reading the whole process table is nothing the first window shows, and the pool thread
            // doing it took the processor from the main thread while that window was made: held for
            // start, it waits for the deferred start (the first window's own map asks for it again).
            if (m_passesHeldForStart) {
                m_deferredStart.push_back([this] {
                    m_utilitiesRefreshScheduled = false;
                    refreshCompetingWindowUtilities();
                });
                return;
            }
            m_utilitiesRefreshScheduled = false;
            refreshCompetingWindowUtilities();
        },
        Qt::QueuedConnection);
}

void AppModel::refreshCompetingWindowUtilities() {
    if (m_utilitiesReading) {
        m_utilitiesReadAgain = true;
        return;
    }
    m_utilitiesReading = true;
    const platform::RunningApplications* applications = m_platform.runningApplications.get();
    const platform::WindowManagerTiling* tiling = m_platform.windowManagerTiling.get();
    // Asked of this display's manager on the shared connection, here on the main thread; its saved
    // settings are read with the process table.
    const QString windowManager = tiling ? windowManagerName() : QString();
    m_utilitiesRead = QtConcurrent::run([this, applications, tiling, windowManager] {
        QStringList names;
        for (const platform::RunningApplication& application : applications->all()) {
            if (const std::optional<QString> name = competingWindowUtilityName(application))
                names.append(*name);
        }
        // The window manager may snap windows at the edges itself.
        if (tiling)
            names.append(tiling->enabled(windowManager));
        std::sort(names.begin(), names.end());
        // Posted from here, not from a continuation: the model waits for this function before it
        // goes, so it is still there to be posted to, and a model that went takes the post with it.
        QMetaObject::invokeMethod(
            this,
            [this, names = std::move(names)]() mutable { competingWindowUtilitiesRead(std::move(names)); },
            Qt::QueuedConnection);
    });
}

void AppModel::competingWindowUtilitiesRead(QStringList names) {
    m_utilitiesReading = false;
    if (std::exchange(m_utilitiesReadAgain, false))
        refreshCompetingWindowUtilities();
    if (names == m_competingWindowUtilities)
        return;
    m_competingWindowUtilities = std::move(names);
    emit competingWindowUtilitiesChanged();
}

bool AppModel::frontmostApplicationIsExcluded() const {
    // Without exclusions nobody needs to ask which application is in front.
    if (m_windowBehavior.excludedBundleIDs.isEmpty())
        return false;
    // No frontmost application, or one without an identifier, blocks nothing.
    const std::optional<platform::RunningApplication> frontmost = m_platform.runningApplications->frontmost();
    return frontmost && !frontmost->identifier.isEmpty() &&
           m_windowBehavior.excludedBundleIDs.contains(frontmost->identifier);
}

bool AppModel::windowKeysAllowed() const {
    m_frontmostExcluded = frontmostApplicationIsExcluded();
    return isModuleOnAndGranted(TalvornModule::windows) && !m_frontmostExcluded;
}

std::optional<KeyboardShortcut> AppModel::windowShortcut(WindowArrangement arrangement) const {
    const auto it = m_windowShortcuts.constFind(arrangement);
    if (it == m_windowShortcuts.cend())
        return std::nullopt;
    return it.value();
}

GlobalHotKeyRegistrationState AppModel::windowShortcutState(WindowArrangement arrangement) const {
    return m_windowShortcutRegistrationStates.value(arrangement, GlobalHotKeyRegistrationState::inactive);
}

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
    scheduleGlobalShortcutPass();
    return true;
}

void AppModel::resetWindowShortcuts() {
    setWindowShortcutsValue(defaultWindowShortcuts());
    m_settingsStore.saveWindowShortcuts(m_windowShortcuts);
    scheduleGlobalShortcutPass();
}

bool AppModel::applyWindowConfiguration(const WindowConfiguration& configuration) {
    if (!configuration.isValid())
        return false;

    // The settings in effect before the import, so the user can go back to them.
    WindowConfiguration previous;
    previous.version = WindowConfiguration::currentVersion;
    previous.behavior = m_windowBehavior;
    for (auto it = m_windowShortcuts.cbegin(); it != m_windowShortcuts.cend(); ++it)
        previous.shortcuts.insert(rawValue(it.key()), it.value());
    m_settingsStore.defaults()->setValue(QString(windowConfigurationRecoveryKey), previous.toJsonData());

    QMap<WindowArrangement, KeyboardShortcut> shortcuts;
    for (auto it = configuration.shortcuts.cbegin(); it != configuration.shortcuts.cend(); ++it) {
        if (const std::optional<WindowArrangement> arrangement = windowArrangementFromRaw(it.key()))
            shortcuts.insert(*arrangement, it.value());
    }
    setWindowShortcutsValue(shortcuts);
    m_settingsStore.saveWindowShortcuts(m_windowShortcuts);

    // A valid configuration carries valid behaviour.
    setWindowBehaviorValue(configuration.behavior);
    m_settingsStore.saveWindowBehavior(m_windowBehavior);
    m_windowActionService->updatePreferences(m_windowBehavior);
    m_edgeSnapService->updatePreferences(m_windowBehavior);
    scheduleGlobalShortcutPass();
    return true;
}

bool AppModel::updateWindowBehavior(const WindowManagementPreferences& behavior) {
    // What the settings store would not keep must not look applied: it would be gone after a restart.
    if (!behavior.isValid() || behavior.toJsonData().size() > LocalSettingsStore::windowRecordByteLimit)
        return false;
    setWindowBehaviorValue(behavior);
    m_settingsStore.saveWindowBehavior(m_windowBehavior);
    m_windowActionService->updatePreferences(m_windowBehavior);
    m_edgeSnapService->updatePreferences(m_windowBehavior);
    scheduleGlobalShortcutPass();
    return true;
}

void AppModel::setEdgeSnappingEnabled(bool enabled) {
    if (m_isEdgeSnappingEnabled != enabled) {
        m_isEdgeSnappingEnabled = enabled;
        emit isEdgeSnappingEnabledChanged();
    }
    m_settingsStore.defaults()->setValue(m_settingsStore.edgeSnappingKey(), enabled);
    setWindowPermission(trustedPermission());
}

} // namespace talvorn
