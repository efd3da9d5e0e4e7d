// Apps: the Apps page over the model's inventory, app facts and Uninstaller, shown as the Apps
// destination; the Installed Apps module's own list; the Uninstaller's page in its module window; and
// the Uninstaller's quit step.
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/LeftoversSection.h"
#include "TALVORN/apps/leftovers/PackagesSection.h"
#include "TALVORN/apps/page/AppInsights.h"
#include "TALVORN/apps/page/AppsPageV2.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallView.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Lets a view that knows only paths use the model's reveal service. The model is held weakly and
// the service is fetched at each call, so the function can outlive the model: it then does
// nothing, as it does while there is no service.
std::function<void(const QList<QString>&)> revealer(AppModel& model) {
    QPointer<AppModel> self(&model);
    return [self](const QList<QString>& paths) {
        if (!self)
            return;
        QList<QUrl> urls;
        // fromLocalFile takes the text as a plain path, so a '#' or '%' in a file name stays part
        // of the name instead of being read as URL syntax.
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        if (FinderRevealService* reveal = self->finderReveal())
            reveal->reveal(urls);
    };
}

} // namespace

// Gathers factories that run later, each with the model passed in. The page and module factories
// look up their main controller first and answer with a V2Empty message when there is none, which
// is why the views after that test can take it by reference.
ToolRegistration appsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Apps");
    tool.pages = {
        {TalvornDestination::apps,
         [](AppModel& model, NavigationRouter& router) -> QWidget* {
             AppInventoryController* inventory = model.appInventory();
             if (!inventory)
                 return new V2Empty(moduleSymbol(TalvornModule::apps),
                                    QStringLiteral("Installed Apps has not started in this session."));
             // Unlike the inventory, the extras may be null and are handed on as a pointer. A read
             // is asked for only while hasReadPackages is false, so opening the page again after a
             // read does not start another.
             AppsExtrasController* extras = model.appsExtras();
             if (extras && extras->packagesInstalled() && !extras->hasReadPackages())
                 extras->refreshPackages();
             return new AppsPageV2(AppsPageV2::Dependencies{*inventory, *model.appInsights(), router,
                                                            *model.settingsStore().defaults(), model.uninstaller(),
                                                            extras, revealer(model), QStringLiteral("app.talvorn.TALVORN")});
         }},
    };
    tool.moduleContents = {
        {TalvornModule::apps,
         [](AppModel& model) -> QWidget* {
             AppInventoryController* inventory = model.appInventory();
             if (!inventory)
                 return new V2Empty(moduleSymbol(TalvornModule::apps),
                                    QStringLiteral("Installed Apps has not started in this session."));
             auto* page = new QWidget;
             auto* column = new QVBoxLayout(page);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(24);
             column->addWidget(new AppInventoryView(AppInventoryView::Dependencies{*inventory}));
             // The list is filled when the page first shows it, not at start.
             if (inventory->isEnabled() && !inventory->snapshot() && !inventory->isScanning())
                 inventory->refresh();
             return page;
         }},
        {TalvornModule::uninstaller,
         [](AppModel& model) -> QWidget* {
             UninstallController* uninstaller = model.uninstaller();
             if (!uninstaller)
                 return new V2Empty(moduleSymbol(TalvornModule::uninstaller),
                                    QStringLiteral("The Uninstaller has not started in this session."));
             return new UninstallView(UninstallView::Dependencies{*uninstaller, {}, revealer(model), {}, {}, QStringLiteral("app.talvorn.TALVORN")});
         }},
    };
    // The model decides whether there is a step at all: its empty optional is passed on unchanged.
    tool.quitSteps = {
        {QuitSlot::uninstaller, [](AppModel& model) -> std::optional<QuitComponent> { return model.uninstallerQuitComponent(); }},
    };
    return tool;
}

} // namespace talvorn
