// The desktop pictures' place in the application model: one controller over the session's desktop,
// its continuous clock and its appearance, kept for the run.
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopPictures.h"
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
    m_wallpapers = std::make_unique<WallpaperController>(std::move(deps));
    return *m_wallpapers;
}

} // namespace talvorn
