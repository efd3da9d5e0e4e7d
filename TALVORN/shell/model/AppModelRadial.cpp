// The built-in commands that the radial menu's slices run, each handed to the tool that carries it
// out. The desktops' overview and showing the desktop have no common way in on Linux: nothing offers
// them, and a stored slice with one does nothing.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/radial/RadialActionRunner.h"
#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "platform/Platform.h"
#include "platform/input/KeySender.h"
#include "platform/systemactions/SystemActions.h"

#include <QLoggingCategory>
#include <optional>

namespace talvorn {
namespace {

Q_LOGGING_CATEGORY(radialCommandLog, "talvorn.radial.commands")

std::optional<WindowArrangement> arrangementFor(RadialCommand command) {
    switch (command) {
    case RadialCommand::leftHalf:
        return WindowArrangement::leftHalf;
    case RadialCommand::rightHalf:
        return WindowArrangement::rightHalf;
    case RadialCommand::topHalf:
        return WindowArrangement::topHalf;
    case RadialCommand::bottomHalf:
        return WindowArrangement::bottomHalf;
    case RadialCommand::maximize:
        return WindowArrangement::maximize;
    case RadialCommand::center:
        return WindowArrangement::center;
    case RadialCommand::nextDisplay:
        return WindowArrangement::nextDisplay;
    case RadialCommand::restoreWindow:
        return WindowArrangement::restore;
    default:
        return std::nullopt;
    }
}

} // namespace

void AppModel::runRadialSystemAction(platform::SystemAction action) {
    if (!m_platform.systemActions)
        return;
    // The action reports nothing of its own; a failure goes to the log, as no surface of the ring
    // stays open to show it.
    m_platform.systemActions->run(action, [](std::expected<void, platform::PlatformError> outcome) {
        if (!outcome)
            qCWarning(radialCommandLog).noquote() << outcome.error().message;
    });
}

void AppModel::performRadialCommand(RadialCommand command) {
    if (const auto arrangement = arrangementFor(command)) {
        arrangeFrontmostWindow(*arrangement);
        return;
    }
    switch (command) {
    case RadialCommand::screenshotArea:
    case RadialCommand::screenshotWindow:
    case RadialCommand::captureText:
        if (m_capture)
            m_capture->beginCapture(command == RadialCommand::captureText ? CaptureMode::text : CaptureMode::screenshot,
                                    command == RadialCommand::screenshotWindow ? CaptureTarget::window : CaptureTarget::area);
        return;
    case RadialCommand::recordScreen:
        if (m_capture)
            m_capture->showCaptureBar(CaptureMode::video);
        return;
    case RadialCommand::captureBar:
        if (m_capture)
            m_capture->showCaptureBar();
        return;
    case RadialCommand::pickColor:
        colors().pick();
        return;
    case RadialCommand::clipboardPicker:
        if (clipboard())
            clipboardPicker().showPicker();
        return;
    case RadialCommand::cleanClipboard:
        cleanPaste().cleanNow();
        return;
    case RadialCommand::tuckLeft:
    case RadialCommand::tuckRight:
        windowExtras().tuckFocusedWindow(command == RadialCommand::tuckLeft ? TuckEdge::left : TuckEdge::right);
        return;
    case RadialCommand::bringBackTucked: {
        WindowExtrasController& extras = windowExtras();
        for (const WindowExtrasController::TuckedWindow& window : QList(extras.tucked()))
            extras.bringBack(window);
        return;
    }
    case RadialCommand::keepAwake:
        if (!m_keepAwake)
            return;
        // Only running sessions count: with only sessions waiting for their condition, a new one starts.
        if (!m_keepAwake->sessions().isEmpty())
            m_keepAwake->endAllSessions();
        else
            m_keepAwake->startSession(KeepAwakeLength{KeepAwakeLength::Indefinitely{}});
        return;
    case RadialCommand::lockScreen:
        runRadialSystemAction(platform::SystemAction::lockScreen);
        return;
    case RadialCommand::sleepDisplays:
        runRadialSystemAction(platform::SystemAction::displaysOff);
        return;
    case RadialCommand::launcher:
        launcher().show();
        return;
    case RadialCommand::emoji:
        launcher().showEmoji();
        return;
    case RadialCommand::newTodo:
        // The launcher's to-do answer takes the rest of the line as the new to-do.
        launcher().show();
        launcher().clearMode();
        launcher().setQuery(QStringLiteral("todo "));
        return;
    case RadialCommand::toggleMicrophone: {
        // The same mute the Sound tile and the microphone shortcut flip, while the audio devices run.
        const std::optional<ModuleState> audio = moduleState(TalvornModule::audioDevices);
        MicrophoneMuteController* microphone =
            m_audioDevices && audio && audio->isEnabled ? m_audioDevices->microphone() : nullptr;
        if (microphone)
            microphone->toggleMute();
        else
            qCInfo(radialCommandLog) << "The microphone can't be muted while the audio devices are off";
        return;
    }
    case RadialCommand::nextWallpaper:
        // The wallpaper tile's action: the rotation collection's next picture, on every display.
        wallpapers().changeNow();
        return;
    case RadialCommand::playPause:
    case RadialCommand::nextTrack:
    case RadialCommand::previousTrack:
        // To the player the media controls follow, over its own bus interface as the Sound page's
        // buttons do: a desktop without a media-key service (openbox) hears no key. The controls send
        // the key themselves where no player is known.
        if (m_media && m_media->isEnabled()) {
            m_media->requestCommand(command == RadialCommand::playPause   ? MediaCommand::playPause
                                    : command == RadialCommand::nextTrack ? MediaCommand::next
                                                                          : MediaCommand::previous);
            return;
        }
        if (m_platform.keySender && !postMediaKey(*m_platform.keySender, *RadialActionRunner::mediaKeySymbol(command)))
            qCInfo(radialCommandLog) << "No media key could be pressed for" << radialCommandRawValue(command);
        return;
    case RadialCommand::volumeUp:
    case RadialCommand::volumeDown:
    case RadialCommand::muteSound:
        if (m_platform.keySender && !postMediaKey(*m_platform.keySender, *RadialActionRunner::mediaKeySymbol(command)))
            qCInfo(radialCommandLog) << "No media key could be pressed for" << radialCommandRawValue(command);
        return;
    default:
        return;
    }
}

} // namespace talvorn
