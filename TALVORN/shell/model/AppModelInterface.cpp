#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/Platform.h"

namespace talvorn {

void AppModel::wireInterface() {
    m_router = std::make_unique<NavigationRouter>();
    m_unsavedWork = std::make_unique<UnsavedWork>();
    // Changes a logout kept aside are applied before anything reads a setting.
    const QString aside = unsavedAsideFolder();
    if (!aside.isEmpty() && m_settingsStore.defaults())
        if (const auto applied = SettingsSaveWatch::applyKeptAside(*m_settingsStore.defaults(), aside))
            m_unsavedWork->tell(UnsavedWork::appliedSentence(QStringLiteral("settings changes"), *applied));
    m_settingsSaves = std::make_unique<SettingsSaveWatch>(m_settingsStore.defaults(), m_unsavedWork.get(), aside);
    // The same defaults domain as every other setting of the model, so a test's or a profile's store
    // carries the interface choices with the rest.
    m_interfaceSettings = std::make_unique<InterfaceSettings>(m_settingsStore.defaults());
    m_onboarding = std::make_unique<OnboardingController>(m_settingsStore.defaults());
    m_onboarding->setSuppressed(m_safeMode.has_value());
}

QString AppModel::unsavedAsideFolder() const {
    return m_platform.paths.state.isEmpty() ? QString() : m_platform.paths.state + QStringLiteral("/unsaved");
}

void AppModel::setSettingsTab(SettingsTab tab) {
    if (m_settingsTab == tab)
        return;
    m_settingsTab = tab;
    emit settingsTabChanged();
}

} // namespace talvorn
