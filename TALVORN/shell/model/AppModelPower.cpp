// Keep awake's place in the application model: the session controller, its run state, its global
// shortcuts ("AWAK") and the module switch.
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"

#include <QPointer>

namespace talvorn {
namespace {

// The keep-awake shortcuts in the model's registration pass, as "awake.toggle" and "awake.endAll"
// (without a Shift variant); the controller registers them itself.
class KeepAwakeShortcutOwner final : public ShortcutOwner {
public:
    // Keeps only a reference, so the controller must outlive this owner.
    explicit KeepAwakeShortcutOwner(KeepAwakeController& controller)
        : m_controller(controller) {}

    QString identifierPrefix() const override { return QStringLiteral("awake"); }
    bool isIncluded() const override { return m_controller.isEnabled(); }
    // An unset shortcut makes no claim: with only toggle set the list holds one entry, and with no
    // shortcuts stored it is empty.
    QList<ShortcutClaim> claims() const override {
        QList<ShortcutClaim> claims;
        if (const auto& shortcuts = m_controller.preferences().shortcuts) {
            if (shortcuts->toggle)
                claims.append({KeepAwakeController::toggleAction, *shortcuts->toggle, false});
            if (shortcuts->endAll)
                claims.append({KeepAwakeController::endAllAction, *shortcuts->endAll, false});
        }
        return claims;
    }
    void applyContext(const ShortcutOwnerContext& context) override {
        // The context goes in before applyShortcuts, so that the registration works with the
        // current recording state and conflicts.
        m_controller.setShortcutContext(context.recording, context.conflictingKeys);
        m_controller.applyShortcuts();
    }

private:
    KeepAwakeController& m_controller;
};

} // namespace

void AppModel::startKeepAwake(bool enabled) {
    // Without power facilities m_keepAwake stays null, so its users have to test it first, as
    // performRadialCommand does.
    if (!m_platform.power)
        return;
    m_keepAwake = std::make_shared<KeepAwakeController>(KeepAwakeController::Dependencies{
        KeepAwakeSettings(m_settingsStore.defaults()), *m_platform.power,
        std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys, GlobalShortcutRegistry::signatureFrom("AWAK")),
        nullptr, m_platform.runningApplications.get(), {}, {}});
    KeepAwakeController* controller = m_keepAwake.get();
    QPointer<AppModel> self(this);
    controller->onStateChanged = [self, controller] {
        // The states worked out below have no case for switched off, so a report that comes while
        // the module is off is dropped here rather than showing it as ready.
        if (!self || !self->isModuleOn(TalvornModule::awake))
            return;
        // Sessions win over a failure: with one session running and a failure noted the result is
        // active, and setModuleRuntime then drops the message, because it keeps one only for
        // failed.
        const ModuleRuntimeState runtime = !controller->sessions().isEmpty() ? ModuleRuntimeState::active
                                           : controller->hasFailure()         ? ModuleRuntimeState::failed
                                                                              : ModuleRuntimeState::ready;
        // The sentence goes with the state, so Home can say what went wrong rather than only that
        // something did.
        self->setModuleRuntime(runtime, TalvornModule::awake, controller->message().value_or(QString()));
    };
    controller->onShortcutConfigurationChanged = [self] {
        if (self)
            self->scheduleGlobalShortcutPass();
    };
    m_keepAwakeShortcutOwner = std::make_shared<KeepAwakeShortcutOwner>(*controller);
    // A raw pointer to what m_keepAwakeShortcutOwner holds, which must stay alive while the list
    // is in use.
    m_shortcutOwners.push_back(m_keepAwakeShortcutOwner.get());
    // The row has no failure function, so setModuleEnabled falls back on the reason that
    // onStateChanged stored during the switch. Its run state does have a disabled case, as it is
    // read after switching off too.
    m_moduleControllers.push_back(ModuleControllerRow{
        TalvornModule::awake, [controller](bool on) { controller->setEnabled(on); },
        [controller] {
            return !controller->isEnabled()           ? ModuleRuntimeState::disabled
                   : !controller->sessions().isEmpty() ? ModuleRuntimeState::active
                   : controller->hasFailure()         ? ModuleRuntimeState::failed
                                                      : ModuleRuntimeState::ready;
        }});
    // Comes after the hooks are set, so that run states reported while starting already reach the
    // model.
    controller->setEnabled(enabled);
    startSleepDiary();
    startKeepAwakeRules();
}

} // namespace talvorn
