// Dictation's registration: its page and its control tile.
#include "TALVORN/capture/dictation/DictationPageV2.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/maintenance/onboarding/DictationScene.h"
#include "TALVORN/maintenance/onboarding/ScenePalette.h"
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"
#include "TALVORN/shell/mainwindow/ControlTile.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tiles/DictationTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "platform/Platform.h"

namespace talvorn {

// Has no fallback for a missing controller, unlike the device pages: the dictation controller
// comes from the model as an object and not as a pointer that could be null.
ToolRegistration dictationTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("Dictation");
    tool.pages = {
        {TalvornDestination::dictation,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             constexpr TalvornDestination page = TalvornDestination::dictation;
             // The dependencies are filled by position, and the three empty braces hold the places
             // of members left at their defaults. The note function holds the model by plain
             // reference, so the page has to go before the model. It turns the result of addNote
             // into true or false, and the page learns nothing more about a failure.
             return new DictationPageV2(
                 V3PageDestination{destinationName(page), destinationTitle(page), destinationSymbol(page),
                                   destinationCategory(page)},
                 DictationPageV2::Dependencies{model.dictation(), *model.settingsStore().defaults(),
                                               model.platform().pasteboard.get(), {}, {}, {},
                                               model.platform().applicationIdentity.get(),
                                               // The notes controller reports its own failure.
                                               [&model](const QString& text) { return model.notes().addNote(text).has_value(); },
                                               // The onboarding's scene of dictation at work.
                                               [](const QString& text, QWidget* action) -> QWidget* {
                                                   // The scene is made anew for each call and moves
                                                   // into the view as a unique_ptr, so it ends with
                                                   // that view.
                                                   return new V3DemoEmpty(ScenePalette::dictation(), SceneThumb::Anchor::centre, text,
                                                                          std::make_unique<DictationScene>(DictationScene::demoWords()),
                                                                          action);
                                               }});
         }},
    };
    // The flag for the compact form has no name here because this tile is built the same way in
    // both sizes.
    tool.tiles = {
        {ControlTile::dictation, [](AppModel& model, bool) -> QWidget* { return new DictationTile(model.dictation()); }},
    };
    return tool;
}

} // namespace talvorn
