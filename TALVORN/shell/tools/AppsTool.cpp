// Installed Apps: the module's page on the model's inventory controller, shown as the Apps destination
// under the module's header and switch.
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppInventoryView.h"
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
             auto* view = new AppInventoryView(AppInventoryView::Dependencies{*inventory});
             // The list is filled when the page first shows it, not at start.
             if (inventory->isEnabled() && !inventory->snapshot() && !inventory->isScanning())
                 inventory->refresh();
             return view;
         }},
    };
    return tool;
}

} // namespace talvorn
