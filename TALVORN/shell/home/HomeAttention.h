#pragma once

#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/ModuleState.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

namespace talvorn {

class AppModel;
class DSStatusStrip;
class NavigationRouter;

// "Needs Attention" on Home: the problems only the user can solve, one strip each with a button that
// leads to where it is solved: window tools without their permission, global shortcuts that could not
// be registered, switched-on modules whose work failed (with "Try Again" beside "Open"), and settings
// changes and notes the disk has not taken yet (with "Try Again"), and clipboard copies it has not
// taken yet (with "Open", since history saves them by itself). Absent, heading included, while
// there is nothing to report. Redrawn whenever the model publishes module, shortcut or save states.
// Main thread only.
class HomeAttention final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;

    // `pageExists`: a strip whose page does not exist yet shows no button.
    HomeAttention(AppModel& model, NavigationRouter& router,
                  std::function<bool(TalvornDestination)> pageExists, QWidget* parent = nullptr);

    // A window module that is on lacks its permission (required or denied).
    static bool windowModulesNeedPermission(const QList<ModuleState>& states);
    // A shortcut of a module that is on failed to register: the window switcher's own keys, the
    // window arrangements, then Keep Awake's two. A module that is off never counts.
    static bool
    shortcutsNeedReview(const QList<ModuleState>& states,
                        const QMap<WindowArrangement, GlobalHotKeyRegistrationState>& windowShortcuts,
                        const QSet<QString>& switcherConflicts,
                        const QMap<QString, GlobalHotKeyRegistrationState>& keepAwakeShortcuts = {});
    // What a failing module's strip says: the reason its controller gave, after the module's title
    // unless the reason names it first, or, when none was given, what to do; then
    // what the module needs from the system, where that is known.
    static QString failureText(const ModuleState& state, const QString& failure);
    // What to start or install when `failure` says that a service of the system the module depends on
    // refused or did not answer; empty otherwise.
    static QString failureHint(TalvornModule module, const QString& failure);
    // The modules that are on and whose run failed, in the model's order.
    static QList<ModuleState> failingModules(const QList<ModuleState>& states);

    // Whether the section has anything to show; it hides itself otherwise.
    bool hasProblems() const { return m_hasProblems; }
    // The strips shown, top to bottom.
    const QList<DSStatusStrip*>& strips() const { return m_strips; }

private:
    void rebuild();
    QWidget* button(const QString& title, TalvornDestination destination,
                    std::optional<TalvornModule> module);
    // A failing module's way forward: "Try Again", which starts the module afresh, and "Open" to its
    // page where that exists.
    QWidget* failureActions(TalvornModule module);
    // Try Again for one store of the unsaved list, and Open where it has a page.
    QWidget* unsavedActions(const QString& id);

    AppModel& m_model;
    NavigationRouter& m_router;
    std::function<bool(TalvornDestination)> m_pageExists;
    QList<DSStatusStrip*> m_strips;
    bool m_hasProblems = false;
    // The clipboard controller whose unsaved copies are watched, once it exists.
};

} // namespace talvorn
