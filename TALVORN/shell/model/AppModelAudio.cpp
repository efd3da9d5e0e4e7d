#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSystem.h"

namespace talvorn {

void AppModel::startAudioDevices(bool enabled) {
    if (!m_platform.audio)
        return;
    auto engine = std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(*m_platform.audio));
    auto microphone = std::make_shared<MicrophoneMuteEngine>(std::make_shared<MicrophoneMuteHardware>(*m_platform.audio));
    m_audioDevices = std::make_unique<AudioDeviceController>(std::move(engine), std::move(microphone),
                                                             std::make_shared<AudioDeviceMonitor>(*m_platform.audio),
                                                             m_settingsStore.defaults().get());
    m_audioDevices->setEnabled(enabled);
    followModuleController(m_audioDevices.get(), TalvornModule::audioDevices);
}

} // namespace talvorn
