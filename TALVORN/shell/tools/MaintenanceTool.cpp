/*
 * Builds the widgets for updates, moving settings, diagnostics and the onboarding tour from the
 * app model. The larger factories fill a struct of callbacks and move it into a new view, so what
 * the user does there later runs through these lambdas back to the model's controllers. The
 * transfer and diagnostics callbacks guard the model with a QPointer and give empty results once
 * it is gone; the tour's hold plain references, so the model and the scene bridge must outlive
 * that view. Widgets are returned without a parent, and the caller must place or delete them.
 */
#include "TALVORN/shell/tools/ToolRegistration.h"

#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/vocabulary/AudioDeviceSnapshot.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioSettingsAccess.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/devices/radial/RadialOptions.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/files/favorites/FavoritesSettingsSection.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/favorites/FolderAccess.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"
#include "TALVORN/maintenance/transferpage/ConfigurationTransferView.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/maintenance/update/AppInfo.h"
#include "TALVORN/maintenance/update/DiagnosticSources.h"
#include "TALVORN/maintenance/update/DiagnosticsView.h"
#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/maintenance/update/UpdateSettingsGroup.h"
#include "TALVORN/maintenance/update/UpdateWindowView.h"
#include "TALVORN/power/awakerules/AwakeRulesSettingsSection.h"
#include "TALVORN/shell/entry/CommandLine.h"
#include "TALVORN/shell/delegate/TrayPresence.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "TALVORN/windows/workspaces/WorkspacesSettingsSection.h"
#include "platform/Platform.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/hotkeys/HotKeys.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace talvorn {

namespace {

// What the tour offers the launcher, in order: Alt+Space, whatever the user chose before on the Launcher
// page, unless another program holds it (openbox's window menu is Alt+Space), then the first of the others
// that is free. The launcher's own grab counts as free.
KeyboardShortcut tourLauncherShortcut(platform::HotKeys* hotKeys, const LauncherController& launcher) {
    using M = ShortcutModifiers;
    // The order is the preference: the loop below returns the first entry it can use. The same
    // list supplies the fallback, so Alt+Space must stay first.
    const KeyboardShortcut choices[] = {
        {49, QStringLiteral("Space"), M(M::option)},
        {49, QStringLiteral("Space"), M(M::control | M::option)},
        {49, QStringLiteral("Space"), M(M::command | M::option)},
        {49, QStringLiteral("Space"), M(M::control | M::shift)},
    };
    // With no way to test a grab, the first choice is offered untested.
    if (!hotKeys || !hotKeys->isSupported())
        return choices[0];
    // The launcher's own active shortcut is compared before the trial grab, because a combination
    // it already holds could look taken. For example, if another program holds Alt+Space and the
    // launcher has Control+Alt+Space active, the first entry fails both tests and the second is
    // returned without a grab. If Alt+Space is free, it is returned even though the launcher now
    // uses the second.
    for (const KeyboardShortcut& choice : choices) {
        if (launcher.preferences().shortcut == choice
            && launcher.shortcutState() == GlobalHotKeyRegistrationState::active)
            return choice;
        // A grab taken and given back at once: the only way X tells whether another client holds keys.
        if (hotKeys->grab(platform::HotKeyCombination{choice.keyCode, quint32(choice.modifiers.rawValue)}, {}, {}))
            return choice;
    }
    // With all four taken, Alt+Space is offered anyway. Turning the launcher on may then end in a
    // conflict, which the tour reads through launcherConflict.
    return choices[0];
}

// What switching windows takes on this desktop, for the tour's Windows card. The switcher's own state
// answers while it is on; while it is off, a grab taken and let go at once tells whether another
// program (most often the window manager, which binds Alt+Tab itself) holds the keys.
std::optional<QString> tourWindowSwitching(AppModel& model) {
    // An empty result means there is nothing to tell: no switcher, no shortcut set, or, while the
    // switcher is off, no means of testing the keys.
    const WindowSwitcherController* switcher = model.switcher();
    if (!switcher || !switcher->preferences().shortcut)
        return std::nullopt;
    const KeyboardShortcut& shortcut = *switcher->preferences().shortcut;
    const QString keys = shortcut.displayText();
    const QString switches = QStringLiteral("%1 switches windows.").arg(keys);
    // A clash between two TALVORN shortcuts is looked for before the registration state, so that
    // it isn't blamed on another program.
    if (model.switcherShortcutConflicts().contains(QStringLiteral("primary")))
        return QStringLiteral("%1 is set for another TALVORN shortcut too; the Window Switcher needs keys of its "
                              "own.")
            .arg(keys);
    bool taken = false;
    // Only the inactive state needs a trial grab. An active switcher holds the keys itself, so
    // probing them there could wrongly report them as taken.
    switch (switcher->registrationState()) {
    case GlobalHotKeyRegistrationState::active: break;
    case GlobalHotKeyRegistrationState::conflict: taken = true; break;
    case GlobalHotKeyRegistrationState::inactive: {
        platform::HotKeys* hotKeys = model.platform().hotKeys.get();
        if (!hotKeys || !hotKeys->isSupported())
            return std::nullopt;
        const platform::HotKeyCombination combination{shortcut.keyCode, quint32(shortcut.modifiers.rawValue)};
        // The grab is a temporary that ends with this statement, so the keys are free again before
        // the text is chosen. The empty callbacks are there because no key press is meant to be
        // handled.
        taken = !hotKeys->grab(combination, [] {}, [] {}).has_value();
        break;
    }
    }
    if (!taken)
        return switches;
    // Both values go into one arg call, which fills the places in a single pass. Chained calls
    // would also replace a place marker that happened to stand in the inserted key text.
    return QStringLiteral("Another program holds %1 here, so the Window Switcher can't use it. %2")
        .arg(keys, WindowManagementModel::takenShortcutAdvice(model.windowManagerName()));
}

// The portable build folder this program runs from holds its identity file; an installed copy has none.
std::optional<AppInfo> runningAppInfo(const QString& executable) {
    // The program's own folder is tried first, then the one above it. For /opt/app/bin/program
    // that means /opt/app/bin and then /opt/app; nothing higher is searched.
    const QDir folder = QFileInfo(executable).dir();
    if (auto info = AppInfo::read(folder.path()))
        return info;
    QDir parent = folder;
    return parent.cdUp() ? AppInfo::read(parent.path()) : std::nullopt;
}

// Tells the controller when the user closes the update window with the window's own button.
class UpdateWindowCloseWatch final : public QObject {
public:
    // The view is the parent, so the watch is deleted with it and its reference to the view can't
    // outlast the view. The controller isn't owned and must live at least as long.
    UpdateWindowCloseWatch(UpdateController& updates, QWidget& view)
        : QObject(&view)
        , m_updates(updates)
        , m_view(view) {}

    // The window is asked for at each close event instead of being remembered. If the view has
    // since moved to another window, closing the old one no longer reaches the controller.
    // Returning false lets the event go on, so the window still closes as usual; true would
    // swallow it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == m_view.window())
            m_updates.windowWillClose();
        return false;
    }

private:
    UpdateController& m_updates;
    QWidget& m_view;
};

// Bridges the time between making the update view and placing it in a window. It filters the
// view's own events, waits for a parent to be set, and then puts an UpdateWindowCloseWatch on the
// window found.
class UpdateViewInstaller final : public QObject {
public:
    UpdateViewInstaller(UpdateController& updates, QWidget& view)
        : QObject(&view)
        , m_updates(updates)
        , m_view(view) {
        view.installEventFilter(this);
    }

    // The window exists once the view is in it: then its closing is watched.
    bool eventFilter(QObject*, QEvent* event) override {
        // A widget without a parent is its own window, so the comparison holds back until the view
        // really sits inside another widget. Qt sends ParentChange after the parent has changed,
        // so window() already gives the new one here.
        if (event->type() == QEvent::ParentChange && m_view.window() != &m_view && !m_watching) {
            m_watching = true;
            m_view.window()->installEventFilter(new UpdateWindowCloseWatch(m_updates, m_view));
        }
        return false;
    }

private:
    UpdateController& m_updates;
    QWidget& m_view;
    // Set at the first window found and not cleared, so later moves of the view don't add a second
    // watch and report one closing twice.
    bool m_watching = false;
};

} // namespace

QWidget* makeUpdateView(AppModel& model) {
    UpdateWindowView::Actions actions;
    actions.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Copied only when the controller has one; otherwise the action keeps its default value.
    if (model.updates().offerMove())
        actions.offerMove = model.updates().offerMove();
    auto* view = new UpdateWindowView(model.updates(), std::move(actions));
    // Must be made before the view is placed in a window, since it learns of the window from the
    // view's ParentChange event. The view owns it, so the pointer needn't be kept.
    new UpdateViewInstaller(model.updates(), *view);
    return view;
}

QWidget* makeConfigurationView(AppModel& model) {
    ConfigurationTransferDependencies dependencies;
    platform::Defaults* defaults = model.settingsStore().defaults().get();
    dependencies.defaults = defaults;
    dependencies.storeFolder = ConfigurationFileStore::defaultDirectory(model.platform().paths);
    // Clears itself when the model is destroyed. The callbacks below test it before use, so a view
    // that outlives the model sees empty lists instead of a dangling pointer.
    QPointer<AppModel> owner(&model);
    // Nothing is created yet: each call makes a new controller with its own lookups. The settings
    // are captured as a plain pointer, so they must still exist when the controller is made and
    // used.
    dependencies.makeController = [owner, defaults, folder = dependencies.storeFolder,
                                   audio = model.platform().audio] {
        ConfigurationTransferController::Lookups lookups;
        // The applications a rule names are desktop entries; the first applications folder that holds
        // the id is the one the desktop uses.
        lookups.applicationLocation = [](const QString& id) -> std::optional<QUrl> {
            // The folders are read from the environment at each lookup, and their order decides.
            // If the id's entry is in both the first and the second folder, the first one's path
            // is returned; with no match the result is empty.
            for (const QString& applications :
                 platform::DesktopEntryIndex::Locations::fromEnvironment().applicationFolders) {
                const QFileInfo entry(QDir(applications).filePath(id + QStringLiteral(".desktop")));
                if (entry.isFile())
                    return QUrl::fromLocalFile(entry.absoluteFilePath());
            }
            return std::nullopt;
        };
        lookups.applicationAt = &awakeRuleApplicationChoice;
        lookups.captureCandidates = [owner] {
            return owner ? settingsOpenWindows(owner->workspaceCandidates()) : QList<SettingsOpenWindow>{};
        };
        lookups.currentDisplays = [owner] {
            return owner ? settingsDisplays(owner->workspaceDisplays()) : QList<SettingsDisplay>{};
        };
        // Each controller gets a folder access object of its own, kept alive by the shared pointer
        // handed over here.
        lookups.folders = settingsFolderAccess(std::make_shared<FolderAccess>());
        // Imported profiles are matched with the sound server's devices; the server outlives the window.
        if (audio)
            lookups.audio = settingsAudioAccess(std::make_shared<AudioServerHardware>(*audio));
        return std::make_unique<ConfigurationTransferController>(*defaults, ConfigurationFileStore(folder),
                                                                 std::move(lookups));
    };
    dependencies.chooseJSONFile = [](QWidget* parent, const QString& acceptLabel) -> std::optional<QString> {
        QFileDialog dialog(parent, acceptLabel, QDir::homePath(), QStringLiteral("JSON (*.json)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, acceptLabel);
        // Cancelling gives an empty optional, so the caller can tell it from a chosen path. The
        // check for an empty selection must come before constFirst, which needs at least one
        // entry.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    dependencies.chooseFolder = [](QWidget* parent) {
        return FolderPanel{QStringLiteral("Map Folder"), QStringLiteral("Map Folder"), QDir::homePath()}.choose(parent);
    };
    dependencies.chooseApplication = [](QWidget* parent) -> std::optional<QString> {
        // The dialog opens in the last applications folder, though the lookup above favours the
        // first. The empty check is needed because constLast must not be called on an empty list;
        // the home folder stands in then.
        const QStringList folders = platform::DesktopEntryIndex::Locations::fromEnvironment().applicationFolders;
        QFileDialog dialog(parent, QStringLiteral("Map Application"),
                           folders.isEmpty() ? QDir::homePath() : folders.constLast(),
                           QStringLiteral("Applications (*.desktop)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Map Application"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    dependencies.chooseSaveFile = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
        // Qt returns an empty string when the user cancels, which is turned into an empty optional
        // below. A suggested name such as export.json becomes a path in the home folder, while an
        // absolute path is kept as it is.
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Export"),
                                                          QDir::home().filePath(suggested), QStringLiteral("JSON (*.json)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    // The saved shortcuts of the other owners, whether or not their modules are on.
    dependencies.migrationPeers = [owner] { return owner ? owner->otherOwnerShortcuts() : QList<ShortcutAssignment>{}; };
    // Does nothing if the model is gone or has no reveal service. The folder must be a local path,
    // since it is turned into a file URL.
    dependencies.reveal = [owner](const QString& folder) {
        if (FinderRevealService* reveal = owner ? owner->finderReveal() : nullptr)
            reveal->reveal({QUrl::fromLocalFile(folder)});
    };
    return new ConfigurationTransferView(std::move(dependencies));
}

QWidget* makeUpdateSettingsGroup(AppModel& model) {
    return new UpdateSettingsGroup(model.updates(), model.updates().offerMove());
}

QWidget* makeDiagnosticsView(AppModel& model) {
    DiagnosticsView::Dependencies dependencies;
    QPointer<AppModel> owner(&model);
    dependencies.modules = [owner] { return owner ? owner->moduleStates() : QList<ModuleState>{}; };
    dependencies.defaults = model.settingsStore().defaults();
    // On Linux this link leads to the running program, and resolving it gives the real path even
    // when the program was started through a symbolic link. The identity file is searched for from
    // that path.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    dependencies.executable = executable;
    DiagnosticMetadata& metadata = dependencies.metadata;
    // The command line's version is set first as the fallback. The identity file replaces it only
    // with text that isn't empty: a file with no short version but build 42 leaves this version in
    // place and sets the build to 42.
    metadata.version = CommandLine::version();
    if (const std::optional<AppInfo> info = runningAppInfo(executable)) {
        if (!info->shortVersion.isEmpty())
            metadata.version = info->shortVersion;
        if (!info->build.isEmpty())
            metadata.build = info->build;
        // Unlike the version and build, the id is taken over without a check for empty text.
        metadata.bundleID = info->id;
    }
    metadata.os = DiagnosticSources::operatingSystem();
    metadata.architecture = DiagnosticSources::architecture();
    metadata.hardwareModel = DiagnosticSources::readHardwareModel().value_or(DiagnosticMetadata::unavailable);
    // Measured at each call, whereas the metadata above is fixed when the view is made.
    dependencies.processUsage = [] { return DiagnosticSources::processUsage(); };
    // Cancelling hands the view an empty string here, not an empty optional as in the
    // configuration view.
    dependencies.chooseSaveFile = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Report"),
                                            QDir::home().filePath(suggested), QStringLiteral("JSON (*.json)"));
    };
    return new DiagnosticsView(std::move(dependencies));
}

QWidget* makeOnboardingView(AppModel& model, SceneBridge& bridge) {
    // The model itself serves as the tour's module access, next to its onboarding controller.
    OnboardingDependencies dependencies{.onboarding = model.onboarding(), .modules = model};
    dependencies.trust = model.platform().accessibilityTrust.get();
    dependencies.setWindowPermission = [&model](bool trusted) {
        model.setWindowPermission(trusted ? ModulePermissionState::granted : ModulePermissionState::required);
    };
    dependencies.edgeSnapping = [&model] { return model.isEdgeSnappingEnabled(); };
    // A missing audio controller counts as no sound server. Any availability other than
    // unavailable counts as present.
    dependencies.soundServer = [&model] {
        const AudioDeviceController* audio = model.audioDevices();
        return audio && audio->availability() != AudioDeviceController::Availability::unavailable;
    };
    // Worked out anew at each call, so the card follows changes to the shortcut. While the
    // switcher is off, each call may also make a short trial grab.
    dependencies.windowSwitching = [&model] { return tourWindowSwitching(model); };
    dependencies.trayShown = [] { return TrayPresence::instance().shown(); };
    InterfaceSettings& interface = model.interfaceSettings();
    // No screen of an X11 desktop reports a camera housing, so the island is drawn only where it is
    // also on for displays without a notch: the tour calls it on only then.
    dependencies.notch = {[&interface] {
                              // Both switches must be on. With the island enabled but not allowed
                              // on displays without a notch, the tour shows it as off, and
                              // switching it on goes through turnOnNotch.
                              const InterfacePreferences& preferences = interface.preferences();
                              return preferences.notchEnabled && preferences.notchOnDisplaysWithoutNotch;
                          },
                          [&interface](bool on) {
                              if (on)
                                  (void)interface.turnOnNotch(false);
                              else
                                  (void)interface.setNotchEnabled(false);
                          }};
    dependencies.notchOpensOnPointing = [&interface] {
        return interface.preferences().notchPresence == NotchPresence::hover;
    };
    // A preset that turns the island on means it to be seen: here that is on displays without a notch.
    dependencies.setNotchEnabled = [&interface](bool on) {
        if (on)
            (void)interface.turnOnNotch(false);
        else
            (void)interface.setNotchEnabled(false);
    };
    // Without a clipboard controller the history entry stays at its default. The shared pointer to
    // the settings is captured so that they live as long as these callbacks.
    if (ClipboardController* clipboard = model.clipboard()) {
        const std::shared_ptr<platform::Defaults> defaults = model.settingsStore().defaults();
        dependencies.clipboardHistory = {
            [clipboard, defaults] {
                // The stored switch counts too, because monitoring may not have started while the
                // saved clipboard is loading. Without it the card would show history as off just
                // after the user turned it on.
                return clipboard->isMonitoring() ||
                       defaults->boolean(ClipboardController::historyOnKey).value_or(false);
            },
            [clipboard, defaults, &model](bool on) {
                if (!on) {
                    // The module stays on; only its history stops, and nothing resumes it.
                    clipboard->pauseHistoryByUser();
                    return;
                }
                // The module is enabled before readiness is tested, since history can't run in a
                // module that is off. A ready controller starts at once; one that isn't takes the
                // path through the stored switch below.
                model.setModuleEnabled(TalvornModule::clipboard, true);
                if (clipboard->isReady()) {
                    clipboard->startMonitoring(true);
                    return;
                }
                // Still loading the saved clipboard: history starts from the stored switch when that ends.
                defaults->setValue(ClipboardController::historyOnKey, true);
                // Must follow the write above, because the stored switch is what tells the
                // controller to start history.
                clipboard->resumeHistoryIfNeeded();
            }};
    }
    LauncherController& launcher = model.launcher();
    // Chosen once, as the tour opens, so what the card promises is what turning it on gives.
    const KeyboardShortcut offered = tourLauncherShortcut(model.platform().hotKeys.get(), launcher);
    // The card counts as on with any shortcut set, not just the offered one. Turning it off clears
    // the shortcut, and turning it on again sets the offered keys, so a different earlier choice
    // isn't brought back.
    dependencies.launcher = {[&launcher] { return launcher.preferences().shortcut.has_value(); },
                             [&launcher, offered](bool on) {
                                 launcher.setShortcut(on ? std::optional(offered) : std::nullopt);
                             }};
    // Names the keys the tour would set, which can differ from the shortcut the launcher has now.
    dependencies.launcherKeys = [offered] { return offered.displayText(); };
    dependencies.launcherConflict = [&launcher] {
        return launcher.shortcutState() == GlobalHotKeyRegistrationState::conflict;
    };
    DictationController& dictation = model.dictation();
    dependencies.dictation = {[&dictation] { return dictation.preferences().enabled; },
                              [&dictation](bool on) {
                                  // The preference is stored before the follow-up step in both
                                  // directions: permissions are requested once dictation is
                                  // enabled, and it is shut down once it is disabled.
                                  dictation.setEnabled(on);
                                  if (on)
                                      dictation.requestPermissions();
                                  else
                                      dictation.shutDown();
                              }};
    dependencies.dictationKeyName = [&dictation] { return dictationKeyDisplayName(dictation.preferences().key); };
    MouseScrollController& mouse = model.mouse();
    dependencies.mouse = {[&mouse] { return mouse.preferences().enabled; }, [&mouse](bool on) { mouse.setEnabled(on); }};
    RadialController& radial = model.radial();
    dependencies.radial = {[&radial] { return radial.preferences().enabled; },
                           [&radial](bool on) { radial.setEnabled(on); }};
    dependencies.radialHoldKeyName = [&radial]() -> std::optional<QString> {
        // A key name exists only when the radial menu opens by a held key; with another trigger
        // the result is empty, even if a hold key is still stored.
        if (radial.preferences().trigger != RadialTrigger::holdKey)
            return std::nullopt;
        return radialHoldKeyTitle(radial.preferences().holdKey);
    };
    // A desktop whose tray places and hides icons itself gets no card: the switch would do nothing.
    MenuBarManager* menuBar = model.menuBarManager();
    if (menuBar && !menuBar->unsupportedReason())
        dependencies.menuBar = {[menuBar] { return menuBar->preferences().enabled; },
                                [menuBar](bool on) { menuBar->setEnabled(on); }};
    // Connects the signals that can change what the callbacks above report, so the tour can read
    // them again. Each connection is tied to the context object and ends when that object is
    // destroyed, which keeps refresh from being called for a view that is gone.
    dependencies.observe = [&model, &interface, &launcher, &dictation, &mouse, &radial,
                            menuBar](QObject* context, std::function<void()> refresh) {
        QObject::connect(&interface, &InterfaceSettings::preferencesChanged, context, refresh);
        // The clipboard controller, like the switcher below, is asked for when observing starts
        // and is skipped if absent. The busy signal matters as well as monitoring, since the state
        // can change when loading ends.
        if (ClipboardController* clipboard = model.clipboard()) {
            QObject::connect(clipboard, &ClipboardController::isMonitoringChanged, context, refresh);
            QObject::connect(clipboard, &ClipboardController::isBusyChanged, context, refresh);
        }
        QObject::connect(&launcher, &LauncherController::preferencesChanged, context, refresh);
        QObject::connect(&launcher, &LauncherController::shortcutStatesChanged, context, refresh);
        QObject::connect(&dictation, &DictationController::preferencesChanged, context, refresh);
        QObject::connect(&mouse, &MouseScrollController::preferencesChanged, context, refresh);
        QObject::connect(&radial, &RadialController::preferencesChanged, context, refresh);
        if (menuBar)
            QObject::connect(menuBar, &MenuBarManager::preferencesChanged, context, refresh);
        if (WindowSwitcherController* switcher = model.switcher()) {
            QObject::connect(switcher, &WindowSwitcherController::registrationStateChanged, context, refresh);
            QObject::connect(switcher, &WindowSwitcherController::preferencesChanged, context, refresh);
        }
        // Connected even without a switcher, because the conflicts belong to the model. They can
        // change the Windows card while the switcher's own registration stays the same.
        QObject::connect(&model, &AppModel::switcherShortcutConflictsChanged, context, refresh);
        // The tour often opens before the status item has found whether a tray shows it.
        QObject::connect(&TrayPresence::instance(), &TrayPresence::shownChanged, context, refresh);
    };
    dependencies.showMainWindow = [&bridge] { bridge.showMainWindow(); };
    return new OnboardingView(std::move(dependencies));
}

} // namespace talvorn
