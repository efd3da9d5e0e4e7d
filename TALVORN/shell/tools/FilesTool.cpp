/*
 * Builds the registration of the file pages, module contents, Shelf tile and quit steps, and holds
 * the helpers that move results and navigation between the file tools and the Shelf. As with the
 * devices, the tables hold functions that take the model when called, and many of them test for a
 * missing controller first. The router drives two of the pages: Shelf turns a request for the
 * favorites module into its folder manager, and Storage switches between its overview and the
 * modules' own screens. Both listen for module changes and also run their check once at creation,
 * since the request may have come before the page. Views of the same module share the model's one
 * controller, wherever they are shown.
 */
#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/automation/modeldata/ModelDataView.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/archives/ArchivesView.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/diskactivity/DiskSpaceView.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/duplicates/DuplicateView.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/favorites/FolderFavoritesView.h"
#include "TALVORN/files/filetools/FileToolsPage.h"
#include "TALVORN/files/images/ImageToolsView.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/pdf/PDFToolsView.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rename/BatchRenameView.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/files/rules/FileRulesView.h"
#include "TALVORN/files/rules/RulesPageV2.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfOutputReview.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "TALVORN/files/shelfviews/ShelfPanel.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/files/storage/StoragePage.h"
#include "TALVORN/kit/V3Page.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "TALVORN/shell/tiles/ShelfTile.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "platform/pasteboard/Pasteboard.h"

namespace talvorn {
namespace {

// The page a tool that took Shelf files is shown on; the screenshot markup opens its editor on the
// picture it took.
// The scaffold every other page has: the badge in the page's colour, the title and, for a module, the
// header's switch, over a column that scrolls.
QWidget* pageScaffold(AppModel& model, TalvornDestination page, QWidget* content,
                      std::optional<TalvornModule> module = std::nullopt) {
    V3Page::Inputs inputs;
    inputs.destination = V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                                           destinationCategory(page)};
    // The two switch functions below live as long as the page does, so they track the model
    // instead of assuming that it is still there.
    QPointer<AppModel> owner(&model);
    // Only a page that stands for a module gets a switch. Storage passes none and keeps the header
    // without one.
    if (module) {
        inputs.moduleSwitch = V3PageSwitch{
            V3Page::switchLabel(moduleCode(*module), moduleTitle(*module)),
            [owner, m = *module] {
                // Read each time the switch is refreshed and not stored here. A model that has
                // gone, or a module without a state, shows as switched off.
                const std::optional<ModuleState> state = owner ? owner->moduleState(m) : std::nullopt;
                return state && state->isEnabled;
            },
            [owner, m = *module](bool on) {
                if (owner)
                    owner->setModuleEnabled(m, on);
            }};
    }
    // Set to do nothing rather than left empty, because calling an empty std::function throws.
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    auto* scaffold = new V3Page(std::move(inputs), *model.settingsStore().defaults());
    // Modules are also switched from elsewhere, for example by the button made in
    // makeShelfOutputButton. Without this connection the header would keep showing the old state.
    // The scaffold is the receiver, so the connection ends with it.
    if (module)
        QObject::connect(&model, &AppModel::moduleStatesChanged, scaffold, &V3Page::refreshModuleSwitch);
    return scaffold;
}

// Where the Shelf sends the user after a tool has taken its files. Tools with a module of their
// own are shown on that module; the others get their page, with an editor or a sheet on top where
// there is one.
void showToolPage(AppModel& model, ShelfFileTool tool) {
    NavigationRouter& router = model.router();
    // Has no default case, so a compiler that warns about unhandled enum values points here when a
    // tool is added. A value without a case would leave the page as it is.
    switch (tool) {
    case ShelfFileTool::zip:
        router.showDestination(TalvornDestination::fileTools, TalvornModule::archives);
        return;
    case ShelfFileTool::images:
        router.showDestination(TalvornDestination::fileTools, TalvornModule::images);
        return;
    case ShelfFileTool::screenshots:
        router.showDestination(TalvornDestination::capture);
        showScreenshotEditor(model, std::nullopt);
        return;
    case ShelfFileTool::ocr:
        // On text recognition, where the picture was loaded, not at the top of the Capture page.
        router.showDestination(TalvornDestination::capture, TalvornModule::ocr);
        return;
    case ShelfFileTool::rename:
        router.showDestination(TalvornDestination::fileTools);
        // Asked for after the destination is set, so the request is made when File Tools is
        // already the chosen page.
        router.setRequestedSheet(QString::fromLatin1(FileToolsPage::renameSheet));
        return;
    case ShelfFileTool::videos:
        router.showDestination(TalvornDestination::fileTools, TalvornModule::videos);
        return;
    case ShelfFileTool::pdf:
        // Names no module, unlike zip, images and videos, so the page opens without being sent to
        // one of its tools.
        router.showDestination(TalvornDestination::fileTools);
        return;
    }
}

// Dereferences the Shelf controller, so both callers test model.shelf() before they call. The page
// and the panel get the same set, which keeps their actions alike.
ShelfPage::Dependencies shelfDependencies(AppModel& model) {
    QPointer<AppModel> owner(&model);
    ShelfPage::Dependencies dependencies{*model.shelf(), *model.platform().pasteboard, model.dropBox()};
    // Asked for each time and not copied once, so a change in the receiving tools is seen. With
    // the model gone the list is empty.
    dependencies.tools = [owner] { return owner ? owner->shelfTools() : QList<ShelfToolReceiver>(); };
    dependencies.showTool = [owner](ShelfFileTool tool) {
        if (owner)
            showToolPage(*owner, tool);
    };
    dependencies.favorites = model.favorites();
    return dependencies;
}

// Asking for the favorites module shows its manager over the Shelf page and leaves the router on the
// Shelf, at the page's creation and whenever it is asked again while the page is shown.
void followFavoritesRequests(QWidget& page, NavigationRouter& router) {
    // Tracks the page, because the check below reads it each time the router reports a change.
    QPointer<QWidget> host(&page);
    // Holds the router by reference, so the router has to outlive the page.
    const auto follow = [host, &router] {
        // Any other module is left alone. That matters because the check runs for every module
        // change while the page exists, not only for those about the Shelf.
        if (!host || router.module() != TalvornModule::favorites)
            return;
        // Done before the sheet is shown. If this change calls the check again from within, it
        // finds the Shelf as the module and returns, so there is no loop. Leaving favorites set
        // would also mean that asking for it a second time is no change to notice.
        router.setModule(TalvornModule::shelf);
        // The page has no meta-object of its own: found by its name, then its type.
        if (auto* shelf = dynamic_cast<ShelfPage*>(host->findChild<QWidget*>(QStringLiteral("shelfPage"))))
            // After the page is in its window, so that the sheet has a window to sit over.
            QTimer::singleShot(0, shelf, [shelf] { shelf->showFolderManager(); });
    };
    // The page is the context, so Qt drops the connection together with it.
    QObject::connect(&router, &NavigationRouter::moduleChanged, &page, follow);
    // The connection reports later changes only. A request for favorites that led to this page
    // being built came earlier and would be missed without this call.
    follow();
}

} // namespace

// Offers a tool's results to the Shelf. Returns null when there is no Shelf controller, so the
// callers, which pass the result on unchanged, hand that null to their views as well.
QWidget* makeShelfOutputButton(AppModel& model, ShelfFileTool tool) {
    ShelfController* shelf = model.shelf();
    if (!shelf)
        return nullptr;
    QPointer<AppModel> owner(&model);
    // Collected when the button asks, so it gets the sources as they are at that moment and an
    // empty list once the model has gone.
    ShelfOutputButton::Dependencies dependencies{*shelf, [owner] {
                                                     return owner ? owner->shelfOutputs()
                                                                  : QList<std::shared_ptr<ShelfOutputSource>>();
                                                 }};
    // Lets the button turn on a Shelf that is switched off. The controller exists in that state
    // too; only a missing one prevents the button.
    dependencies.enableShelf = [owner] {
        if (owner)
            owner->setModuleEnabled(TalvornModule::shelf, true);
    };
    // The Shelf views show the collection: the transfer asked them to.
    dependencies.showShelf = [owner] {
        if (!owner)
            return;
        // The destination is set before the window is shown, so a hidden window comes up on the
        // Shelf and not on the page it was left on.
        owner->router().showDestination(TalvornDestination::shelf);
        owner->showMainWindow();
    };
    return new ShelfOutputButton(tool, std::move(dependencies));
}

// Shows the Shelf in a window of its own, apart from the main window. One window serves all calls:
// it is built on the first, reused while open and built anew after a close has deleted it.
void showShelfWindow(AppModel& model) {
    static QPointer<ModuleDetailView> window;
    if (!window) {
        window = new ModuleDetailView(model, TalvornModule::shelf);
        window->setObjectName(QStringLiteral("shelf-window"));
        // The close has to delete the window, since that is what clears the static pointer and
        // lets the next call build a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Wide enough for the item actions in one row; on a smaller screen the panel scrolls instead.
        QSize minimum(760, 600);
        // The size wished for, while the one above is the smallest allowed. Both are cut to the
        // screen below.
        QSize size(1000, 860);
        // Works on width and height separately. With 1366 by 768 available, the limit is 1366 by
        // 720: the minimum stays 760 by 600 and the size becomes 1000 by 720. With 800 by 600 the
        // limit is 800 by 552, which gives a minimum of 760 by 552 and a size of 800 by 552.
        // Without a primary screen both keep their full values.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize available = screen->availableGeometry().size() - QSize(0, 48);
            minimum = minimum.boundedTo(available);
            size = size.boundedTo(available);
        }
        window->setMinimumSize(minimum);
        // With these constants the size is already at least the minimum, since both are cut to the
        // same limit. The call keeps that true if one of them is changed.
        window->resize(size.expandedTo(minimum));
        // Gone with the model or before it: the panel holds the Shelf, which goes with the model.
        const auto dismiss = [shown = QPointer<ModuleDetailView>(window)] { delete shown.data(); };
        // The window is the receiver of this connection and the next, so closing it drops both.
        // Whichever signal comes first deletes the window, and the other then has nothing left to
        // do. The second is for a model that is destroyed without the application announcing its
        // quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, dismiss);
        QObject::connect(&model, &QObject::destroyed, window, dismiss);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// Copy Result of File Rules puts the report on the desktop's clipboard as plain text.
std::function<bool(const QString&)> fileRulesCopier(AppModel& model) {
    QPointer<AppModel> owner(&model);
    return [owner](const QString& text) {
        // Looked up at each call, as the model may have gone by then. The result is false when the
        // model or the clipboard is missing and when the write fails, so the view can tell that
        // nothing was copied.
        platform::Pasteboard* pasteboard = owner ? owner->platform().pasteboard.get() : nullptr;
        return pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(text));
    };
}

} // namespace

// Only fills tables, like devicesTool; the views and their controllers are looked up when an entry
// is called.
ToolRegistration filesTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("files");
    tool.pages = {
        {TalvornDestination::rules,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             files::FileRuleController* rules = model.fileRules();
             // The page takes the controller by reference, so without one a blank widget stands in
             // for it.
             if (!rules)
                 return new QWidget;
             constexpr TalvornDestination page = TalvornDestination::rules;
             return new files::RulesPageV2(V3PageDestination{destinationName(page), destinationTitle(page),
                                                             destinationSymbol(page), destinationCategory(page)},
                                           files::RulesPageV2::Dependencies{*rules, *model.settingsStore().defaults(),
                                                                            fileRulesCopier(model)});
         }},
        {TalvornDestination::fileTools,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             QPointer<AppModel> owner(&model);
             // Filled by position, so the order has to follow FileToolsPage::Dependencies. The
             // controllers are handed over untested although some can be null, as the tests in the
             // module contents below show.
             return new FileToolsPage(FileToolsPage::Dependencies{
                 model, *model.settingsStore().defaults(), router, model.images(), model.archives(), model.sounds(),
                 [owner](const QString& path) {
                     if (owner && owner->finderReveal())
                         owner->finderReveal()->revealPaths({path});
                 },
                 model.fileRecipes(), model.pdf(), [owner](ShelfFileTool tool) -> QWidget* {
                     // Null has two causes here: the model has gone, or there is no Shelf to offer
                     // results to.
                     return owner ? makeShelfOutputButton(*owner, tool) : nullptr;
                 },
                 [owner] { return owner ? owner->videoQuick() : nullptr; }, model.rename(), model.videos()});
         }},
        // The Shelf page under the module's header and switch; asking for the favorites module shows
        // its folders instead.
        {TalvornDestination::shelf,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             // Without a Shelf the folders are still of use, so their module takes the whole page.
             // The request handling below is skipped, as it looks for a ShelfPage inside the page.
             if (!model.shelf())
                 return new ModuleDetailView(model, TalvornModule::favorites);
             // The header's switch turns the Shelf on; every action of the page asks for it.
             QWidget* page = pageScaffold(model, TalvornDestination::shelf, new ShelfPage(shelfDependencies(model)),
                                          TalvornModule::shelf);
             // Called once the scaffold holds the ShelfPage, because the lookup by name searches
             // the children of the widget passed in.
             followFavoritesRequests(*page, router);
             return page;
         }},
        {TalvornDestination::storage,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             QPointer<AppModel> owner(&model);
             StoragePage::Dependencies dependencies{model.storageOverview(), [owner](const QStringList& paths) {
                                                        if (owner && owner->finderReveal())
                                                            owner->finderReveal()->revealPaths(paths);
                                                    },
                                                    {}, model.platform().trash.get()};
             // The "Find duplicates" tool drives the Duplicate Finder's one controller.
             dependencies.duplicates = model.duplicates();
             // Goes through the model, so the change is made to the module itself and counts for
             // the Storage page and the Duplicate Finder's own screen alike.
             dependencies.enableDuplicates = [owner] {
                 if (owner)
                     owner->setModuleEnabled(TalvornModule::duplicates, true);
             };
             // Set under the same condition as the model data screen added below. A request made
             // through it therefore has a screen to land on.
             if (model.modelData())
                 dependencies.showModelData = [&router] { router.setModule(TalvornModule::modelData); };
             // "Storage › Duplicates" and "Storage › Largest Items" show their module's own page over
             // the Storage page, under the module's header, for as long as the router asks for it.
             auto* screens = new QStackedWidget;
             // Has to be added first: index 0 is what the check below falls back to when no module
             // screen is asked for.
             screens->addWidget(pageScaffold(model, TalvornDestination::storage, new StoragePage(std::move(dependencies))));
             // Pairs a module with the place of its screen in the stack. Only modules whose
             // controller exists get an entry.
             std::vector<std::pair<TalvornModule, int>> pages;
             // Wraps a module's view in a screen with a way back, the module's header and a scroll
             // area. The header and the button stay in place while the view scrolls beneath them.
             const auto addPage = [&](TalvornModule module, QWidget* view) {
                 auto* page = new QWidget;
                 auto* column = new QVBoxLayout(page);
                 auto* back = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Storage"));
                 column->addWidget(back, 0, Qt::AlignLeft);
                 column->addWidget(new ModuleHeader(model, module, page));
                 auto* scroll = new QScrollArea(page);
                 // Lets the view grow with the area. Otherwise it would keep its own size and
                 // leave the rest of a wide window empty.
                 scroll->setWidgetResizable(true);
                 scroll->setFrameShape(QFrame::NoFrame);
                 scroll->setWidget(view);
                 column->addWidget(scroll, 1);
                 // The index is recorded as the stack gives it, because it depends on which
                 // controllers exist. With duplicates missing, disk space gets 1 and model data 2;
                 // with all three present they get 2 and 3.
                 pages.emplace_back(module, screens->addWidget(page));
                 // Going back only clears the router's module. The check below then finds no match
                 // and returns to the overview, so the shown screen and the router stay in step.
                 QObject::connect(back, &QPushButton::clicked, screens, [&router] { router.setModule(std::nullopt); });
             };
             if (DuplicateController* duplicates = model.duplicates())
                 addPage(TalvornModule::duplicates, new DuplicateView(DuplicateView::Dependencies{*duplicates}));
             if (DiskSpaceController* diskSpace = model.diskSpace())
                 addPage(TalvornModule::diskSpace, new DiskSpaceView(DiskSpaceView::Dependencies{*diskSpace}));
             if (ModelDataController* modelData = model.modelData())
                 addPage(TalvornModule::modelData, new ModelDataView(ModelDataView::Dependencies{*modelData}));
             QPointer<QStackedWidget> host(screens);
             // Copies the pairs, since the local list ends with this function. The copy is taken
             // here, so a screen added after this line would never be found.
             const auto follow = [host, &router, pages] {
                 if (!host)
                     return;
                 // The sidebar opens Storage on its first module without asking for it: the overview
                 // shows then, and a module's own screen only when one was asked for by name.
                 int index = 0;
                 // Both conditions have to hold. With duplicates as the router's module but not
                 // asked for, the index stays 0 and the overview shows; once it is asked for, the
                 // index becomes that of its screen. A module without a screen here also ends at
                 // 0.
                 for (const auto& [module, page] : pages)
                     if (router.isModuleAsked() && router.module() == module)
                         index = page;
                 host->setCurrentIndex(index);
             };
             QObject::connect(&router, &NavigationRouter::moduleChanged, screens, follow);
             // Picks the first screen from the router's present state, as the connection above
             // reports only what changes from now on.
             follow();
             return screens;
         }},
    };
    // A module whose controller is missing gets a blank widget and not null, so the caller always
    // has content to place.
    tool.moduleContents = {
        {TalvornModule::archives,
         [](AppModel& model) -> QWidget* {
             ArchiveController* archives = model.archives();
             if (!archives)
                 return new QWidget;
             QPointer<AppModel> owner(&model);
             ArchivesView::Dependencies dependencies{*archives};
             // Made on request and not stored. It gives null when the model has gone or there is
             // no Shelf.
             dependencies.addToShelf = [owner]() -> QWidget* {
                 return owner ? makeShelfOutputButton(*owner, ShelfFileTool::zip) : nullptr;
             };
             return new ArchivesView(std::move(dependencies));
         }},
        {TalvornModule::images,
         [](AppModel& model) -> QWidget* {
             ImageToolController* images = model.images();
             if (!images)
                 return new QWidget;
             QPointer<AppModel> owner(&model);
             // The two empty braces keep the places of members left at their defaults, so that the
             // function for switching the module on lands in the fourth.
             ImageToolsView::Dependencies dependencies{*images, {}, {}, [owner] {
                                                           if (owner)
                                                               owner->setModuleEnabled(TalvornModule::images, true);
                                                       }};
             dependencies.addToShelf = [owner]() -> QWidget* {
                 return owner ? makeShelfOutputButton(*owner, ShelfFileTool::images) : nullptr;
             };
             return new ImageToolsView(std::move(dependencies));
         }},
        {TalvornModule::pdf,
         [](AppModel& model) -> QWidget* {
             PDFToolController* pdf = model.pdf();
             if (!pdf)
                 return new QWidget;
             QPointer<AppModel> owner(&model);
             // Laid out like the image tools above, with the module's own code in the function
             // that switches it on.
             PDFToolsView::Dependencies dependencies{*pdf, {}, {}, [owner] {
                                                         if (owner)
                                                             owner->setModuleEnabled(TalvornModule::pdf, true);
                                                     }};
             dependencies.addToShelf = [owner]() -> QWidget* {
                 return owner ? makeShelfOutputButton(*owner, ShelfFileTool::pdf) : nullptr;
             };
             return new PDFToolsView(std::move(dependencies));
         }},
        {TalvornModule::fileRules,
         [](AppModel& model) -> QWidget* {
             // The controller is fetched and tested in one step, so it cannot be used outside the
             // branch where it exists. The entries below follow the same form.
             if (files::FileRuleController* rules = model.fileRules())
                 return new files::FileRulesView(files::FileRulesView::Dependencies{*rules, fileRulesCopier(model)});
             return new QWidget;
         }},
        {TalvornModule::rename,
         [](AppModel& model) -> QWidget* {
             if (files::BatchRenameController* rename = model.rename())
                 return new files::BatchRenameView(files::BatchRenameView::Dependencies{*rename});
             return new QWidget;
         }},
        {TalvornModule::modelData,
         [](AppModel& model) -> QWidget* {
             // Works on the same controller as the model data screen of the Storage page, so the
             // two views are two looks at one state.
             if (ModelDataController* modelData = model.modelData())
                 return new ModelDataView(ModelDataView::Dependencies{*modelData});
             return new QWidget;
         }},
        {TalvornModule::diskSpace,
         [](AppModel& model) -> QWidget* {
             if (DiskSpaceController* diskSpace = model.diskSpace())
                 return new DiskSpaceView(DiskSpaceView::Dependencies{*diskSpace});
             return new QWidget;
         }},
        {TalvornModule::duplicates,
         [](AppModel& model) -> QWidget* {
             if (DuplicateController* duplicates = model.duplicates())
                 return new DuplicateView(DuplicateView::Dependencies{*duplicates});
             return new QWidget;
         }},
        {TalvornModule::favorites,
         [](AppModel& model) -> QWidget* {
             if (FolderFavoritesController* favorites = model.favorites())
                 return new FolderFavoritesView(FolderFavoritesView::Dependencies{*favorites});
             return new QWidget;
         }},
        {TalvornModule::shelf,
         [](AppModel& model) -> QWidget* {
             // The test comes before shelfDependencies, which dereferences the controller.
             if (model.shelf())
                 return new ShelfPanel(shelfDependencies(model));
             return new QWidget;
         }},
    };
    // The tile gets the Shelf controller untested, so it has to cope with null when there is no
    // Shelf.
    tool.tiles = {
        {ControlTile::shelf,
         [](AppModel& model, bool compact) -> QWidget* { return new ShelfTile(model.shelf(), model.dropBox(), compact); }},
    };
    // These steps leave everything to the model, which builds the components and decides when
    // there is none. A new file tool with work to finish needs both a slot here and such a
    // function on the model.
    tool.quitSteps = {
        {QuitSlot::archives, [](AppModel& model) -> std::optional<QuitComponent> { return model.archivesQuitComponent(); }},
        {QuitSlot::images, [](AppModel& model) -> std::optional<QuitComponent> { return model.imagesQuitComponent(); }},
        {QuitSlot::pdf, [](AppModel& model) -> std::optional<QuitComponent> { return model.pdfQuitComponent(); }},
        {QuitSlot::videos, [](AppModel& model) -> std::optional<QuitComponent> { return model.videosQuitComponent(); }},
        {QuitSlot::rename, [](AppModel& model) -> std::optional<QuitComponent> { return model.renameQuitComponent(); }},
        {QuitSlot::fileRules, [](AppModel& model) -> std::optional<QuitComponent> { return model.fileRulesQuitComponent(); }},
        {QuitSlot::shelf, [](AppModel& model) -> std::optional<QuitComponent> { return model.shelfQuitComponent(); }},
    };
    return tool;
}

} // namespace talvorn
