/*
 * Gives the model its input side: a lookup for the application in front, and the controllers for
 * input tweaks and mouse scrolling. Both controllers are built on first request and the same
 * object is returned afterwards. They are wired to platform facilities through raw pointers, which
 * may be null where the desktop lacks one.
 */
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/tweaks/QuitOnCloseWatch.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/input/HyperKey.h"
#include "platform/input/KeySender.h"
#include "platform/input/PointerDevices.h"
#include "platform/input/SideButtons.h"
#include "platform/input/WheelDevices.h"
#include "platform/windows/DockIcons.h"

namespace talvorn {

// The returned function captures the two platform objects, not the model, so it must not be called
// after the platform is gone. It asks for the focused window on each call; a window of 0 counts as
// none and gives an empty answer.
std::function<std::optional<QString>()> AppModel::frontApplicationLookup() const {
    platform::KeySender* keys = m_platform.keySender.get();
    platform::ApplicationIdentity* identity = m_platform.applicationIdentity.get();
    return [keys, identity]() -> std::optional<QString> {
        const quint32 window = keys ? keys->focusedWindow() : 0;
        if (!identity || !window)
            return std::nullopt;
        return identity->identifyWindow(window);
    };
}

InputTweaksController& AppModel::input() {
    if (m_input)
        return *m_input;
    platform::Platform& p = m_platform;
    platform::ApplicationIdentity* identity = p.applicationIdentity.get();
    // Designated initializers have to follow the order in which the structure declares its fields,
    // so a new dependency goes in at its declared place.
    InputTweaksController::Dependencies deps{
        .defaults = *m_settingsStore.defaults(),
        .guard = p.keyGuard.get(),
        .frontApplication = frontApplicationLookup(),
        .applicationName = [identity](const QString& desktopId) -> std::optional<QString> {
            return identity ? identity->applicationName(desktopId) : std::nullopt;
        },
        .hyperKey = p.hyperKey.get(),
        .pointerDevices = p.pointerDevices.get(),
        .sideButtons = p.sideButtons.get(),
        .keySender = p.keySender.get(),
        .dockIcons = p.dockIcons.get(),
        .windowSystem = p.windowSystem.get(),
        .globalInput = p.globalInput.get(),
        .windowPreviews = p.windowPreviews.get(),
        .quitOnClose =
            [this](const QSet<QString>& apps) {
                // An empty set makes no watch, but once one exists an empty set still reaches
                // update(). So {} then {a} then {} builds the watch at the second call and clears
                // its list at the third.
                platform::Platform& platform = m_platform;
                if (!m_quitOnCloseWatch) {
                    // Made on the first application chosen; nothing to watch before.
                    if (apps.isEmpty() || !platform.windowSystem || !platform.processHandles ||
                        !platform.accessibilityTrust)
                        return;
                    m_quitOnCloseWatch = std::make_unique<QuitOnCloseWatch>(
                        *platform.windowSystem, *platform.processHandles, *platform.accessibilityTrust);
                }
                m_quitOnCloseWatch->update(apps);
            },
        .peerChanges = m_peerChanges.get(),
    };
    // The closure above uses the model's own pointer, which holds because the model owns this
    // controller.
    m_input = std::make_unique<InputTweaksController>(std::move(deps));
    return *m_input;
}

MouseScrollController& AppModel::mouse() {
    if (!m_mouse)
        m_mouse = std::make_unique<MouseScrollController>(
            MouseScrollController::Dependencies{*m_settingsStore.defaults(), m_platform.pointerDevices.get(),
                                                m_platform.wheelDevices.get(), m_peerChanges.get()});
    return *m_mouse;
}

} // namespace talvorn
