// Profiles: one controller for the program's life, over the settings store, its own audio engine on
// the sound server, Keep Awake and the continuous clock, following Audio Devices and Keep Awake.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"

#include "TALVORN/automation/profiles/ProfileAudioEngine.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"

namespace talvorn {

bool AppModel::audioAcceptsProfileChanges() const {
    if (!m_audioDevices || !m_audioDevices->isEnabled() || m_audioDevices->isBusy())
        return false;
    const MicrophoneMuteController* microphone = m_audioDevices->microphone();
    return !microphone || (!microphone->isBusy() && !microphone->heldAction() && !microphone->restoreIssue());
}

void AppModel::startProfiles() {
    if (!m_platform.power || !m_platform.power->clock || !m_platform.audio)
        return;
    m_profileEngine = std::make_unique<ProfileAudioEngine>(std::make_shared<AudioServerHardware>(*m_platform.audio));
    QPointer<AppModel> self(this);
    m_profiles = std::make_unique<TalvornProfileController>(TalvornProfileController::Dependencies{
        m_settingsStore.defaults().get(), m_profileEngine.get(), std::make_unique<KeepAwakeProfileAccess>(m_keepAwake.get()),
        [self] { return self && self->audioAcceptsProfileChanges(); }, m_platform.power->clock.get(), true,
        m_platform.power->profileEvents.get()});
    m_profiles->observe(m_audioDevices.get(), m_keepAwake.get());
    // A profile saved while the disk refused it is said to be unsaved until the store catches up.
    if (m_settingsSaves)
        connect(m_settingsSaves.get(), &SettingsSaveWatch::failureChanged, m_profiles.get(),
                &TalvornProfileController::settingsSaveChanged);
}

} // namespace talvorn
