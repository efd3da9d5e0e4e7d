#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"

#include <QPointer>

namespace talvorn {

void AppModel::startShelf(bool enabled) {
    m_shelf = std::make_unique<ShelfController>(
        ShelfController::Dependencies{*m_settingsStore.defaults(), std::make_shared<ShelfFileAccess>()});
    m_shelf->setEnabled(enabled);
    followModuleController(m_shelf.get(), TalvornModule::shelf);
}

QuitComponent AppModel::shelfQuitComponent() const {
    QuitComponent component;
    component.owner = m_shelf.get();
    QPointer<ShelfController> shelf(m_shelf.get());
    // A late result of the running operation is dropped; nothing of it needs waiting for.
    component.stopNow = [shelf] {
        if (shelf) {
            shelf->setTerminating(true);
            shelf->cancelOperation();
        }
    };
    component.restoreAfterCancelledQuit = [shelf] {
        if (shelf)
            shelf->setTerminating(false);
    };
    return component;
}

} // namespace talvorn
