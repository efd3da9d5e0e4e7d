// Text Actions' place in the application model: one editor for the life of the program, switched
// and cleared with its module, which is ready while on.
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/shell/model/AppModel.h"

#include <QDesktopServices>

namespace talvorn {

void AppModel::startTextActions(bool enabled) {
    if (m_textActions)
        return;
    m_textActions = std::make_unique<TextActionsController>(TextActionsController::Dependencies{
        *m_settingsStore.defaults(), [](const QUrl& address) { return QDesktopServices::openUrl(address); }});
    m_textActions->setEnabled(enabled);
    followModuleController(m_textActions.get(), TalvornModule::textActions);
}

} // namespace talvorn
