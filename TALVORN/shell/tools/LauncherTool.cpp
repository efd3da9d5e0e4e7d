// The launcher's registration: its settings page, on the model's one controller.
#include "TALVORN/kit/LocalItemOpener.h"
#include "TALVORN/launcher/panel/LauncherPage.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"
#include "platform/processes/ProcessLauncher.h"

namespace talvorn {

// The page factory captures nothing and gets the model as an argument, so the registration can be
// made before any model exists. The model is touched only when the factory runs.
ToolRegistration launcherTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Launcher");
    tool.pages = {
        {TalvornDestination::launcher,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::launcher;
             LauncherPage::Dependencies dependencies{model.launcher(), *model.settingsStore().defaults(), {}, {}, {}};
             // This callback and the next hold the model by reference, so the model must outlive
             // the page. The emoji switch is worked out anew at each call.
             dependencies.setShortcutRecording = [&model](bool recording) { model.setShortcutRecording(recording); };
             dependencies.emojiTypingOption = [&model] { return emojiTypingSwitch(model.emojiTyping()); };
             // The launcher pointer is read once, as the page is built, and doesn't own what it
             // points to. If it is null, opening a folder does nothing.
             dependencies.openFolder = [processes = model.platform().processLauncher.get()](const QUrl& folder) {
                 if (!processes)
                     return;
                 // A folder goes to the desktop's default file manager through the kit's checked opener.
                 LocalItemOpener opener(
                     [](const QUrl& url) {
                         return ApplicationLaunchValidator::Application{url, QStringLiteral("Unavailable"), std::nullopt};
                     },
                     *processes, LocalItemOpener::systemDefaultHandler(), LocalItemOpener::systemHandlerLookup());
                 // The result is dropped, so the page isn't told when opening fails.
                 static_cast<void>(opener.openItem(folder));
             };
             return new LauncherPage(V3PageDestination{destinationName(page), destinationTitle(page),
                                                       destinationSymbol(page), destinationCategory(page)},
                                     std::move(dependencies));
         }},
    };
    return tool;
}

} // namespace talvorn
