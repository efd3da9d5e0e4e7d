// Text Actions: the editor as its module's content, and the window of its own that a text sent from
// elsewhere, Ctrl+Shift+E and the editor's requests bring forward.
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/sheets/TextClipboardFavoriteView.h"
#include "TALVORN/clipboard/snippets/SnippetEditor.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelf/TextToShelfEditor.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/textactions/TextActionsView.h"
#include "TALVORN/shell/mainwindow/MainWindowActions.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/shell/tools/WindowFrameKeeper.h"
#include "platform/Platform.h"
#include "platform/defaults/Defaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace talvorn {

namespace {

// The key the window's geometry is saved and looked up under. With another value, frames saved
// earlier are no longer found and the window opens at its computed size again.
const QString frameKey = QStringLiteral("TALVORN.TextActions");
constexpr QSize minimumContent{760, 600};

// Holds the single window for the whole program. The guarded pointer turns null when the window is
// deleted, so the next request builds a fresh one, and it is returned by reference so that
// showTextActionsWindow can store into it.
QPointer<ModuleDetailView>& textActionsWindow() {
    static QPointer<ModuleDetailView> window;
    return window;
}

} // namespace

// Used only while no saved frame can be restored. A visible area of 1366 by 728 gives 960 by 680,
// and 1920 by 1040 gives 960 by 820, since 992 is over the upper bound.
QSize textActionsContentSize(std::optional<QSize> visible) {
    if (!visible)
        return {960, 772};
    // The lower bound wins on low screens: a visible height of 500 still gives 600, the minimum
    // height of the window.
    return {std::min(visible->width(), 960), std::clamp(visible->height() - 48, 600, 820)};
}

// Builds the window only when the shared pointer is null, then shows it in every case, so a hidden
// window comes back with its state.
void showTextActionsWindow(AppModel& model) {
    QPointer<ModuleDetailView>& window = textActionsWindow();
    if (!window) {
        window = new ModuleDetailView(model, TalvornModule::textActions);
        window->setObjectName(QStringLiteral("text-actions"));
        window->setWindowTitle(moduleTitle(TalvornModule::textActions));
        window->setMinimumSize(minimumContent);
        // The keeper makes itself a child of the window and filters its events, so it needs no
        // owner here and saves the frame at each hide or close.
        auto* keeper = new WindowFrameKeeper(*window, frameKey, model.settingsStore().defaults());
        // False on the first run, when nothing is stored, and when Qt rejects the stored geometry.
        // Only then are size and position worked out from the primary screen.
        if (!keeper->restore()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QSize size = textActionsContentSize(screen ? std::optional(screen->availableGeometry().size())
                                                             : std::nullopt);
            window->resize(size);
            if (screen)
                window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        }
        // Gone with the model or before it: its view holds the editor, which goes with the model.
        const auto dismiss = [shown = QPointer<ModuleDetailView>(window)] { delete shown.data(); };
        // Whichever signal comes first deletes the window. As the window is also the context of
        // both connections, its deletion ends them, and the guarded pointer makes a late call
        // delete null, which does nothing.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, dismiss);
        QObject::connect(&model, &QObject::destroyed, window, dismiss);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// Needs the model's controller to exist already: without one it returns with no handler installed,
// and nothing here tries again later.
void installTextActionsWindow(AppModel& model) {
    TextActionsController* controller = model.textActions();
    if (!controller)
        return;
    QPointer<AppModel> owner(&model);
    // The controller keeps this function, so it holds the model through a guarded pointer and does
    // nothing once the model is gone.
    controller->onRequestWindow = [owner] {
        if (owner)
            showTextActionsWindow(*owner);
    };
}

// Collects what the editor may reach outside itself as functions over guarded pointers, because a
// button can be pressed after the object behind it has gone. A Shelf or clipboard controller that
// is null at this moment leaves its entry unset for the life of this view.
QWidget* makeTextActionsView(AppModel& model) {
    if (!model.textActions())
        return new QWidget; // made at start-up; a page asked for earlier shows nothing
    TextActionsView::Dependencies dependencies{*model.textActions(), model.platform().pasteboard.get()};
    QPointer<SnippetLibrary> library(&model.snippetLibrary());
    // Three functions in order: whether texts can be saved now, the sheet that saves one, and the
    // subscription that tells when the first answer may have changed.
    dependencies.savedTexts = TextActionsView::Dependencies::SavedTexts{
        [library] { return library && library->isEnabled() && !library->needsRecovery(); },
        [library](const QString& title, const QString& text, QWidget* over) {
            if (!library)
                return;
            auto* editor = new SnippetEditor(
                *library, std::nullopt,
                TextSnippet{QUuid::createUuid(), title, QStringLiteral("Selections"), text, std::nullopt}, over);
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->open();
        },
        [library](QObject* context, std::function<void()> changed) {
            if (!library)
                return;
            // Both signals lead to the same callback because the availability check above reads
            // both states. The connections end with the context object.
            QObject::connect(library, &SnippetLibrary::isEnabledChanged, context, changed);
            QObject::connect(library, &SnippetLibrary::needsRecoveryChanged, context, changed);
        }};
    QPointer<AppModel> owner(&model);
    if (ShelfController* shelfController = model.shelf()) {
        QPointer<ShelfController> shelf(shelfController);
        dependencies.shelfText = TextActionsView::Dependencies::ShelfText{
            [shelf] { return shelf && shelf->isEnabled() && !shelf->needsRecovery() && !shelf->isBusy(); },
            [shelf](const QString& text, QWidget* over) {
                if (!shelf)
                    return;
                // Nothing here keeps the sheet, so it has to delete itself on closing.
                auto* sheet = new TextToShelfEditor(*shelf, text, over);
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                sheet->open();
            },
            [shelf](QObject* context, std::function<void()> changed) {
                if (shelf)
                    QObject::connect(shelf, &ShelfController::changed, context, changed);
            }};
    }
    if (ClipboardController* clipboard = model.clipboard()) {
        QPointer<ClipboardController> history(clipboard);
        dependencies.openClipboardFavorite = [owner, history](const QString& text, QWidget* over) {
            if (!owner || !history)
                return;
            // The function passed along switches the clipboard module on. It runs later than the
            // check above, so it tests the model again.
            auto* sheet = new TextClipboardFavoriteView(*history, text, [owner] {
                if (owner)
                    owner->setModuleEnabled(TalvornModule::clipboard, true);
            }, over);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
    }
    dependencies.openShortcuts = [owner](const QWidget* from) {
        if (!owner)
            return;
        // The settings window shows the model's tab, also when it was last left on another one.
        owner->setSettingsTab(SettingsTab::shortcuts);
        // The window the request came from is asked first, so its own way to the settings is used
        // when it has one.
        if (const auto& open = MainWindowActions::around(from).openShortcutSettings) {
            open();
            return;
        }
        // The Text Actions window is no main window: any main window's way to the settings will do.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (const auto* view = top->findChild<MainWindowView*>(); view && view->actions().openShortcutSettings) {
                // The first main window with such an action is enough, and returning keeps a
                // second one from opening the settings too. If none has one, only the model's tab
                // has changed.
                view->actions().openShortcutSettings();
                return;
            }
    };
    return new TextActionsView(std::move(dependencies));
}

ToolRegistration textActionsTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("textActions");
    tool.moduleContents = {
        {TalvornModule::textActions,
         [](AppModel& model) -> QWidget* { return makeTextActionsView(model); }},
    };
    return tool;
}

} // namespace talvorn
