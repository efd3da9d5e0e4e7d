// The Audio Devices module's place in the application model: one device controller over the one
// sound server connection, with the microphone's own hot keys ("TVMI", in the registration pass under
// the "microphone" prefix).
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneSleep.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/ShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/shortcuts/ShortcutAssignment.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/Platform.h"
#include "platform/audio/AudioSystem.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace talvorn {
namespace {

class MicrophoneShortcutOwner final : public ShortcutOwner {
public:
    explicit MicrophoneShortcutOwner(MicrophoneMuteController& microphone)
        : m_microphone(microphone) {}

    QString identifierPrefix() const override { return QStringLiteral("microphone"); }
    bool isIncluded() const override { return m_microphone.isEnabled(); }
    QList<ShortcutClaim> claims() const override { return ShortcutClaim::fromAssignments(m_microphone.shortcutAssignments()); }
    void applyContext(const ShortcutOwnerContext& context) override {
        m_microphone.applyShortcutContext(context.recording, context.conflictingKeys);
    }
    QList<ShortcutAssignment> titledShortcuts() const override {
        static const std::pair<MicrophoneAction, const char*> titles[] = {
            {MicrophoneAction::toggle, "Microphone: Toggle Mute"},
            {MicrophoneAction::talk, "Microphone: Hold to Talk"},
            {MicrophoneAction::mute, "Microphone: Hold to Mute"}};
        QList<ShortcutAssignment> shortcuts;
        for (const auto& [action, title] : titles) {
            if (const auto it = m_microphone.shortcuts().constFind(action); it != m_microphone.shortcuts().cend())
                shortcuts.append({QString::fromLatin1(title), *it, false});
        }
        return shortcuts;
    }

private:
    MicrophoneMuteController& m_microphone;
};

} // namespace

void AppModel::startAudioDevices(bool enabled) {
    if (!m_platform.audio)
        return;
    auto engine = std::make_shared<AudioDeviceEngine>(std::make_shared<AudioServerHardware>(*m_platform.audio));
    // The watcher mutes a hold to talk again should this run die during it, and leaves word here.
    auto microphone = std::make_shared<MicrophoneMuteEngine>(
        std::make_shared<MicrophoneMuteHardware>(*m_platform.audio), m_peerChanges.get(),
        std::make_shared<MicrophoneHoldWatch>(
            MicrophoneHoldWatch::defaultProgram(),
            QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("Microphone Muted Again.json"))));
    auto registry = m_platform.hotKeys ? std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys,
                                                                                 GlobalShortcutRegistry::signatureFrom("TVMI"))
                                       : nullptr;
    m_audioDevices = std::make_unique<AudioDeviceController>(std::move(engine), std::move(microphone),
                                                             std::make_shared<AudioDeviceMonitor>(*m_platform.audio),
                                                             m_settingsStore.defaults().get(), std::move(registry));
    connect(m_audioDevices.get(), &AudioDeviceController::soundServerReturned, m_peerChanges.get(),
            [journal = m_peerChanges.get()] { journal->peerReturned(PeerChange::soundServer); });
    if (MicrophoneMuteController* mic = m_audioDevices->microphone()) {
        QPointer<AppModel> self(this);
        mic->onShortcutConfigurationChanged = [self] {
            if (self)
                self->scheduleGlobalShortcutPass();
        };
        m_microphoneShortcutOwner = std::make_shared<MicrophoneShortcutOwner>(*mic);
        m_shortcutOwners.push_back(m_microphoneShortcutOwner.get());
        // A hold a run left that the microphone's first try could not reach is muted again by a later
        // pass (the start's, or the server's return), and the card says so as it does at first.
        connect(m_peerChanges.get(), &PeerChangeJournal::passFinished, mic,
                [mic](PeerChangeReport::Pass pass, const QList<PeerChangeReport>& reports) {
                    if (pass != PeerChangeReport::Pass::quit)
                        mic->tellLeftHold(MicrophoneMuteEngine::leftHold(reports));
                });
        if (m_platform.power && m_platform.power->microphoneEvents)
            endMicrophoneHoldsOnSleep(*mic, *m_platform.power->microphoneEvents);
    }
    // Its first read opens the sound server's library and a dozen codecs, and the loader's lock, held
    // meanwhile, stopped each thread the first window's start made: it begins after the first frame.
    if (enabled)
        switchAfterFirstFrame(m_audioDevices.get(), TalvornModule::audioDevices);
    followModuleController(m_audioDevices.get(), TalvornModule::audioDevices, true);
    scheduleGlobalShortcutPass();
    // Made whatever the module's switch: its first pass puts back volumes an earlier run left changed.
    // That pass, and asking whether there is a sound server at all, wait for the first frame as the
    // devices' read does.
    m_appVolume = std::make_unique<AppVolumeMixer>(
        std::make_shared<AppVolumeEngine>(*m_platform.audio, m_peerChanges.get(),
                                          audioAppNaming(m_platform.applicationIdentity.get(), m_platform.runningApplications.get()),
                                          QCoreApplication::applicationPid()),
        m_settingsStore.defaults().get(),
        AppVolumeMixer::Waiting{[audio = m_platform.audio] { return audio->unsupportedReason().isEmpty(); }});
    afterFirstFrame([mixer = m_appVolume.get()] { mixer->start(); });
}

} // namespace talvorn
