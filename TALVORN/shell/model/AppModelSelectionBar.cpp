// The bar over selected text in the application model: one controller for the life of the program,
// given its three hooks; it watches only while its own switch is on.
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/LauncherQuicklinks.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "platform/Platform.h"

#include <QPointer>

namespace talvorn {

void AppModel::startSelectionBar() {
    if (m_selectionBar)
        return;
    platform::Platform& system = platform();
    m_selectionBar = std::make_unique<SelectionBarController>(SelectionBarController::Dependencies{
        *m_settingsStore.defaults(), system.globalInput.get(), system.selectionReader, system.windowSystem.get(),
        system.applicationIdentity.get(), system.pasteboard.get(), system.fileManager.get(), {}, {}, {}});
    QPointer<AppModel> self(this);
    // Each hook answers false or nothing once the model is gone.
    m_selectionBar->addTodo = [self](const QString& text) { return self && self->todo().add(text).has_value(); };
    m_selectionBar->saveSnippet = [self](const QString& text) {
        if (!self)
            return false;
        const TextSnippet snippet{QUuid::createUuid(), selection::snippetTitle(text), QString(), text, std::nullopt};
        return self->snippetLibrary().save(snippet, std::nullopt).has_value();
    };
    m_selectionBar->searchURL = [self](const QString& text) -> std::optional<QUrl> {
        if (!self)
            return std::nullopt;
        return expandLauncherTemplate(self->launcher().preferences().searchTemplate, text);
    };
    if (!m_safeMode)
        m_selectionBar->refreshMonitoring();
}

} // namespace talvorn
