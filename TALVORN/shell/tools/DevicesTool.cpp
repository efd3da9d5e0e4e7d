#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/devicepages/DisplaysPage.h"
#include "TALVORN/devices/devicepages/SoundPage.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QProcess>
#include <QStandardPaths>

namespace talvorn {

namespace {

// The desktop's own display settings, by the first settings program found: fixed arguments only.
std::function<void()> displaySettingsOpener() {
    const std::pair<const char*, QStringList> programs[] = {
        {"gnome-control-center", {QStringLiteral("display")}},
        {"kcmshell5", {QStringLiteral("kcm_kscreen")}},
        {"xfce4-display-settings", {}},
        {"lxqt-config-monitor", {}},
    };
    for (const auto& [name, arguments] : programs) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return [program, arguments] {
                QProcess::startDetached(program, arguments);
            };
    }
    return {};
}

} // namespace

ToolRegistration devicesTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("devices");
    tool.pages = {
        {TalvornDestination::sound,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             if (!model.audioDevices())
                 return new V2Empty(QStringLiteral("speaker.wave.2"),
                                    QStringLiteral("TALVORN can't reach the sound server (PulseAudio or PipeWire)."));
             return new SoundPage(SoundPage::Dependencies{*model.audioDevices(), *model.settingsStore().defaults()});
         }},
        {TalvornDestination::displays,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             if (!model.displays() || !model.displayModes())
                 return new V2Empty(
                     QStringLiteral("display"),
                     QStringLiteral("Displays can be read and changed only in an X11 session."));
             return new DisplaysPage(DisplaysPage::Dependencies{
                 *model.displays(), *model.displayModes(), model.keepAwakeController(),
                 *model.settingsStore().defaults(), displaySettingsOpener(), model.virtualDisplays(),
                 model.externalDisplays()});
         }},
    };
    return tool;
}

} // namespace talvorn
