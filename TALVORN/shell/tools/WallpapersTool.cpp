// Wallpapers: the page of the desktop pictures on the model's controller, showing files and folders
// through the shared file-manager reveal.
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/extras/wallpapers/WallpapersPageV2.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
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
    return tool;
}

} // namespace talvorn
