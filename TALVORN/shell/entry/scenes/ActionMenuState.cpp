#include "TALVORN/shell/entry/scenes/ActionMenuState.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

const std::vector<ActionMenuState::FlagRow>& ActionMenuState::flagRows() {
    static const std::vector<FlagRow> rows = {
        {&Flags::battery,
         [](const AppModel& model) {
             const std::optional<ModuleState> battery = model.moduleState(TalvornModule::battery);
             return battery && battery->isEnabled;
         }},
        // Both are held while active, so their module states tell each change.
        {&Flags::dimming,
         [](const AppModel& model) { return model.displays() && model.displays()->dimming().hasActiveDimming(); }},
        {&Flags::camera,
         [](const AppModel& model) {
             return model.camera() && (model.camera()->phase() == CameraController::Phase::starting
                                       || model.camera()->phase() == CameraController::Phase::previewing);
         }},
        {&Flags::microphoneCanChange,
         [](const AppModel& model) {
             return model.audioDevices() && model.audioDevices()->microphone() &&
                    model.audioDevices()->microphone()->canToggleMute();
         }},
        {&Flags::microphoneHeld,
         [](const AppModel& model) {
             const MicrophoneMuteController* microphone = model.audioDevices() ? model.audioDevices()->microphone() : nullptr;
             return microphone && (microphone->heldAction() || microphone->restoreIssue());
         }},
    };
    return rows;
}

ActionMenuState::ActionMenuState(AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(&model) {
    // Queued: the watched objects announce a change while they make it, and the flags must be read
    // once it is complete, on a later turn of the event loop.
    connect(&model, &AppModel::moduleStatesChanged, this, &ActionMenuState::refresh, Qt::QueuedConnection);
    // The microphone's mute and holds change without its module's state changing.
    if (model.audioDevices() && model.audioDevices()->microphone())
        connect(model.audioDevices()->microphone(), &MicrophoneMuteController::changed, this, &ActionMenuState::refresh,
                Qt::QueuedConnection);
    refresh();
}

void ActionMenuState::refresh() {
    if (!m_model)
        return;
    Flags flags;
    for (const FlagRow& row : flagRows())
        flags.*row.flag = row.read(*m_model);
    if (flags == m_flags)
        return;
    m_flags = flags;
    emit flagsChanged();
}

} // namespace talvorn
