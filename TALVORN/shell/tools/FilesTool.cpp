#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchivesView.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/favorites/FolderFavoritesView.h"
#include "TALVORN/files/filetools/FileToolsPage.h"
#include "TALVORN/files/imagetools/ImageStudioView.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/DropBoxSection.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/files/storage/StoragePage.h"
#include "platform/Platform.h"

#include <QPointer>
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/tiles/ShelfTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

namespace talvorn {

ToolRegistration filesTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("files");
    tool.pages = {
        {TalvornDestination::fileTools,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             QPointer<AppModel> owner(&model);
             return new FileToolsPage(FileToolsPage::Dependencies{
                 model, *model.settingsStore().defaults(), router, model.images(), model.archives(), model.sounds(),
                 [owner](const QString& path) {
                     if (owner && owner->finderReveal())
                         owner->finderReveal()->revealPaths({path});
                 }});
         }},
        // Until the Shelf's own page lands, its destination shows the module page the router asks for,
        // Folder Favorites by default.
        {TalvornDestination::shelf,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             TalvornModule shown = TalvornModule::favorites;
             if (const std::optional<TalvornModule> asked = router.module();
                 asked && destinationForModule(*asked) == TalvornDestination::shelf && ModuleDetailView::hasPage(*asked))
                 shown = *asked;
             return new ModuleDetailView(model, shown);
         }},
        {TalvornDestination::storage,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             QPointer<AppModel> owner(&model);
             return new StoragePage(StoragePage::Dependencies{model.storageOverview(), [owner](const QStringList& paths) {
                                                                   if (owner && owner->finderReveal())
                                                                       owner->finderReveal()->revealPaths(paths);
                                                               },
                                                               {}, model.platform().trash.get()});
         }},
    };
    tool.moduleContents = {
        {TalvornModule::archives,
         [](AppModel& model) -> QWidget* {
             if (ArchiveController* archives = model.archives())
                 return new ArchivesView(ArchivesView::Dependencies{*archives});
             return new QWidget;
         }},
        {TalvornModule::images,
         [](AppModel& model) -> QWidget* {
             ImageToolController* images = model.images();
             if (!images)
                 return new QWidget;
             QPointer<AppModel> owner(&model);
             return new ImageStudioView(ImageStudioView::Dependencies{
                 *images, [owner] {
                     if (owner)
                         owner->setModuleEnabled(TalvornModule::images, true);
                 },
                 {}, {}, [owner](const QString& path) {
                     if (owner && owner->finderReveal())
                         owner->finderReveal()->revealPaths({path});
                 }});
         }},
        {TalvornModule::favorites,
         [](AppModel& model) -> QWidget* {
             if (FolderFavoritesController* favorites = model.favorites())
                 return new FolderFavoritesView(FolderFavoritesView::Dependencies{*favorites});
             return new QWidget;
         }},
        // The drop box's switches stand with the Shelf it keeps things on.
        {TalvornModule::shelf,
         [](AppModel& model) -> QWidget* {
             if (DropBoxController* box = model.dropBox())
                 return new DropBoxSection(*box);
             return new QWidget;
         }},
    };
    tool.tiles = {
        {ControlTile::shelf,
         [](AppModel& model, bool compact) -> QWidget* { return new ShelfTile(model.shelf(), model.dropBox(), compact); }},
    };
    tool.quitSteps = {
        {QuitSlot::archives, [](AppModel& model) -> std::optional<QuitComponent> { return model.archivesQuitComponent(); }},
        {QuitSlot::images, [](AppModel& model) -> std::optional<QuitComponent> { return model.imagesQuitComponent(); }},
        {QuitSlot::shelf, [](AppModel& model) -> std::optional<QuitComponent> { return model.shelfQuitComponent(); }},
    };
    return tool;
}

} // namespace talvorn
