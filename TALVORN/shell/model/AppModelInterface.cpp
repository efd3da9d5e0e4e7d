#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"

namespace talvorn {

void AppModel::wireInterface() {
    m_router = std::make_unique<NavigationRouter>();
    m_settingsSaves = std::make_unique<SettingsSaveWatch>(m_settingsStore.defaults());
    // The same defaults domain as every other setting of the model, so a test's or a profile's store
    // carries the interface choices with the rest.
    m_interfaceSettings = std::make_unique<InterfaceSettings>(m_settingsStore.defaults());
    m_onboarding = std::make_unique<OnboardingController>(m_settingsStore.defaults());
    m_onboarding->setSuppressed(m_safeMode.has_value());
}

void AppModel::setSettingsTab(SettingsTab tab) {
    if (m_settingsTab == tab)
        return;
    m_settingsTab = tab;
    emit settingsTabChanged();
}

} // namespace talvorn
