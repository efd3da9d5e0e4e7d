// The window switcher's place in the application model: the one controller, created by the start-up
// step, and the adapter through which it reads the Window Switcher module, the shortcut recorders and
// the registration pass.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/Platform.h"
#include "platform/previews/WindowPreviewsUnsupported.h"
#include "platform/switcherinput/SwitcherInputUnsupported.h"

namespace talvorn {
namespace {

// Answers the window switcher's questions from the application model and builds the switcher
// itself. Calls go down through a reference to the model, and the adapter keeps no state of its
// own; changes come back up as model signals re-emitted as host signals. startSwitcher fills in
// absent platform services first, then makes the host, then the controller that is handed a plain
// pointer to it.
class AppModelSwitcherHost final : public SwitcherHost {
public:
    explicit AppModelSwitcherHost(AppModel& model)
        : m_model(model) {
        // Signals are joined directly to signals, so a change is passed on with no slot between.
        // With the host as receiver, Qt drops these connections once either object is destroyed.
        connect(&model, &AppModel::moduleStatesChanged, this, &SwitcherHost::moduleStatesChanged);
        connect(&model, &AppModel::activeWindowShortcutRecordersChanged, this,
                &SwitcherHost::activeShortcutRecordersChanged);
        connect(&model, &AppModel::windowShortcutsChanged, this, &SwitcherHost::windowShortcutsChanged);
        connect(&model, &AppModel::switcherShortcutConflictsChanged, this,
                &SwitcherHost::switcherShortcutConflictsChanged);
        connect(&model, &AppModel::windowManagerChanged, this, &SwitcherHost::windowManagerChanged);
    }

    void refreshWindowPermission() override { m_model.refreshWindowPermission(); }
    bool isSwitcherModuleEnabled() const override {
        const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::switcher);
        // A module with no recorded state counts as off.
        return state && state->isEnabled;
    }
    bool isSwitcherModuleUsable() const override {
        const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::switcher);
        // Stricter than being enabled: a module that is switched on but whose permission is not
        // granted is enabled yet not usable.
        return state && state->isEnabled && state->permission == ModulePermissionState::granted;
    }
    void setSwitcherModuleEnabled(bool enabled) override { m_model.setModuleEnabled(TalvornModule::switcher, enabled); }
    int activeShortcutRecorders() const override { return m_model.activeWindowShortcutRecorders(); }
    void setShortcutRecording(bool recording) override { m_model.setShortcutRecording(recording); }
    void setSwitcherShortcuts(const std::optional<KeyboardShortcut>& primary,
                              const std::optional<KeyboardShortcut>& currentApp) override {
        m_model.setSwitcherShortcuts(primary, currentApp);
    }
    QSet<QString> switcherShortcutConflicts() const override { return m_model.switcherShortcutConflicts(); }
    // A request, not a pass: the pass tells the switcher's owner its conflicts, which would come back
    // here while the switcher is still applying its shortcuts.
    void registerGlobalShortcuts() override { m_model.scheduleGlobalShortcutPass(); }

private:
    AppModel& m_model;
};

} // namespace

void AppModel::startSwitcher() {
    // A second call keeps the existing pair; replacing the host would leave the running controller
    // with a pointer to a destroyed object.
    if (m_switcher)
        return;
    // Recorded before anything is built and cleared only after the controller exists, so the step
    // stays recorded if construction does not come back.
    recordStep(TalvornModule::switcher);
    // The input is dereferenced below, so it must exist by then. The fallback is stored in the
    // platform, which goes on owning it.
    if (!m_platform.switcherInput)
        m_platform.switcherInput = std::make_unique<platform::SwitcherInputUnsupported>();
    if (!m_platform.windowPreviews)
        m_platform.windowPreviews = std::make_unique<platform::WindowPreviewsUnsupported>();
    m_switcherHost = std::make_shared<AppModelSwitcherHost>(*this);
    m_switcher = std::make_shared<WindowSwitcherController>(WindowSwitcherController::Dependencies{
        .host = m_switcherHost.get(),
        .defaults = m_settingsStore.defaults(),
        .windowSystem = windowSystem(),
        .input = *m_platform.switcherInput,
        .previews = m_platform.windowPreviews.get(),
        .uptime = {},
        .pointer = {},
        .topLevels = {},
        .ownPid = 0,
    });
    clearStep();
}

} // namespace talvorn
