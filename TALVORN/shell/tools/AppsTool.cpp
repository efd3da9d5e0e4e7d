// Installed Apps: the module's page on the model's inventory controller, shown as the Apps destination
// under the module's header and switch.
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/leftovers/LeftoversSection.h"
#include "TALVORN/apps/leftovers/PackagesSection.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QVBoxLayout>

namespace talvorn {

ToolRegistration appsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Apps");
    tool.pages = {
        {TalvornDestination::apps,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             auto* page = new QWidget;
             auto* layout = new QVBoxLayout(page);
             layout->addWidget(new ModuleHeader(model, TalvornModule::apps, page));
             layout->addWidget(new ModuleDetailView(model, TalvornModule::apps), 1);
             return page;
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
             // What removed apps left behind, below the list of those still installed.
             if (AppsExtrasController* extras = model.appsExtras()) {
                 column->addWidget(new LeftoversSection(*extras));
                 column->addWidget(new PackagesSection(*extras));
                 if (extras->packagesInstalled() && !extras->hasReadPackages())
                     extras->refreshPackages();
             }
             // The list is filled when the page first shows it, not at start.
             if (inventory->isEnabled() && !inventory->snapshot() && !inventory->isScanning())
                 inventory->refresh();
             return page;
         }},
    };
    return tool;
}

} // namespace talvorn
