// Notes and the timer: their pages, the timer's tile, and on quit the notes' last edits written.
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/notes/NotesPage.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/timer/TimerPage.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/shell/tiles/TimerTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"

#include <QPointer>

namespace talvorn {

// Each entry holds a lambda that gets the model when it runs, so nothing is read from the model
// during registration.
ToolRegistration notesTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("notes");
    tool.pages = {
        {TalvornDestination::notes,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // The reveal function stays with the page, so it holds the model by guarded pointer.
             // Once the model is gone, or when it has no reveal service, a call does nothing.
             QPointer<AppModel> owner(&model);
             return new NotesPage(NotesPage::Dependencies{model.notes(), [owner](const QString& path) {
                                                              if (owner && owner->finderReveal())
                                                                  owner->finderReveal()->revealPaths({path});
                                                          }});
         }},
        {TalvornDestination::timer,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // Name, title, symbol and category are all derived from this one constant, so they
             // can't disagree about the page.
             constexpr TalvornDestination page = TalvornDestination::timer;
             return new TimerPage(V3PageDestination{destinationName(page), destinationTitle(page),
                                                    destinationSymbol(page), destinationCategory(page)},
                                  model.timer(), *model.settingsStore().defaults());
         }},
    };
    tool.tiles = {
        {ControlTile::timer, [](AppModel& model, bool) -> QWidget* { return new TimerTile(model.timer()); }},
    };
    tool.quitSteps = {
        {QuitSlot::notes, [](AppModel& model) -> std::optional<QuitComponent> {
             QuitComponent component;
             // The step runs later than this lambda, so it tests the model again instead of
             // relying on the reference it was made from.
             QPointer<AppModel> owner(&model);
             component.owner = &model;
             component.endForQuit = [owner](QuitComponent::Done done) {
                 if (owner)
                     owner->notes().flushSaves();
                 // Called outside the test and after the flush: the step reports its end also when
                 // the model is gone, and never before the saves were flushed.
                 done();
             };
             return component;
         }},
    };
    return tool;
}

} // namespace talvorn
