// The desktop pictures' place in the application model: one controller over the session's desktop,
// its continuous clock, its appearance and its virtual-desktop switches, kept for the run.
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopPictures.h"
#include "platform/instances/RootPropertyWatcher.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/power/Power.h"

namespace talvorn {

WallpaperController& AppModel::wallpapers() {
    if (m_wallpapers)
        return *m_wallpapers;
    platform::Platform& p = m_platform;
    // A platform assembled without power facilities (tests of other tools) still has a clock.
    static platform::ContinuousClockLinux fallbackClock;
    WallpaperController::Dependencies deps{*m_settingsStore.defaults()};
    deps.desktop = p.desktopPictures.get();
    deps.clock = p.power && p.power->clock ? p.power->clock.get() : &fallbackClock;
    deps.appearance = p.appearance.get();
    // The window manager names the virtual desktop in view on the root window.
    if (p.x11)
        deps.watchDesktopSwitches = [x11 = p.x11](std::function<void()> switched) -> std::shared_ptr<void> {
            return std::make_shared<platform::RootPropertyWatcher>(x11, QByteArrayList{QByteArrayLiteral("_NET_CURRENT_DESKTOP")},
                                                                    std::move(switched));
        };
    m_wallpapers = std::make_unique<WallpaperController>(std::move(deps));
    return *m_wallpapers;
}

} // namespace talvorn
