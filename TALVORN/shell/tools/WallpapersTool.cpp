// Wallpapers: the page of the desktop pictures on the model's controller, showing files and folders
// through the shared file-manager reveal, and the control tile that changes or restores the picture.
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpapersPageV2.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/tiles/WallpaperControlTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QPointer>

namespace talvorn {

ToolRegistration wallpapersTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Wallpapers");
    tool.pages = {
        {TalvornDestination::wallpapers,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             QPointer<AppModel> owner(&model);
             return new WallpapersPageV2(WallpapersPageV2::Dependencies{
                 model.wallpapers(), *model.settingsStore().defaults(), [owner](const QString& path) {
                     if (owner && owner->finderReveal())
                         owner->finderReveal()->revealPaths({path});
                 }});
         }},
    };
    tool.tiles = {
        {ControlTile::wallpaper,
         [](AppModel& model, bool) -> QWidget* { return new WallpaperControlTile(model.wallpapers()); }},
    };
    return tool;
}

} // namespace talvorn
