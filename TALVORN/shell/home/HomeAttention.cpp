/*
 * Turns the model's current state into a column of problem strips, or into nothing when there is
 * no problem. Signals from the model, its unsaved work and the shortcut sources lead to rebuild(),
 * which throws the old column away, collects the problems afresh and lays out new strips. The
 * static functions judge plain values handed to them and touch no widget, so rebuild() does the
 * fetching and they do the deciding. Buttons act on the router or the model; a retry, restart or
 * dismissal is posted to the event loop, because the state it changes can come back through
 * rebuild() and remove the button that was clicked.
 */
#include "TALVORN/shell/home/HomeAttention.h"

#include "TALVORN/kit/DSSectionHeader.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/shell/mainwindow/MainWindowActions.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/shell/shortcutspage/ShortcutRefusals.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeSystemHint.h"
#include "TALVORN/vocabulary/SettingsTab.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>

namespace talvorn {

namespace {

// The first entry for the module decides; a module that is not in the list counts as off.
bool isOn(const QList<ModuleState>& states, TalvornModule module) {
    for (const ModuleState& state : states) {
        if (state.module == module)
            return state.isEnabled;
    }
    return false;
}

} // namespace

// The model and the router are kept by reference, so both must outlive this widget. `pageExists`
// is called without a test for an empty function, so it must hold something callable.
HomeAttention::HomeAttention(AppModel& model, NavigationRouter& router,
                             std::function<bool(TalvornDestination)> pageExists, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_router(router)
    , m_pageExists(std::move(pageExists)) {
    setObjectName(QStringLiteral("homeAttention"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    connect(&m_model, &AppModel::moduleStatesChanged, this, &HomeAttention::rebuild);
    connect(&m_model, &AppModel::windowShortcutRegistrationStatesChanged, this, &HomeAttention::rebuild);
    connect(&m_model, &AppModel::switcherShortcutConflictsChanged, this, &HomeAttention::rebuild);
    // Every store that holds changes the disk refused reports to this one list, made or not yet.
    connect(&m_model.unsavedWork(), &UnsavedWork::changed, this, &HomeAttention::rebuild);
    // The controller can be null; rebuild() then passes an empty map, so no Keep Awake key counts
    // as refused.
    if (KeepAwakeController* awake = m_model.keepAwakeController())
        connect(awake, &KeepAwakeController::shortcutStatesChanged, this, &HomeAttention::rebuild);
    ShortcutRefusals::observe(m_model, this, [this] { rebuild(); });
    // The connections above report later changes only; this call draws the problems that exist
    // already.
    rebuild();
}

// One matching module is enough. The switcher on and denied gives true; the switcher off and still
// marked as required does not, since a tool nobody uses should not ask for anything.
bool HomeAttention::windowModulesNeedPermission(const QList<ModuleState>& states) {
    for (const ModuleState& state : states) {
        if ((state.module == TalvornModule::switcher || state.module == TalvornModule::windows) &&
            state.isEnabled &&
            (state.permission == ModulePermissionState::required ||
             state.permission == ModulePermissionState::denied))
            return true;
    }
    return false;
}

// The three sources are checked in turn, each behind its own module's switch, so one that is off
// does not stop the next from being checked. For the switcher any entry in the set counts; in the
// two maps only the state `conflict` does. With the switcher off, windows on and one arrangement
// in conflict, the result is true.
bool HomeAttention::shortcutsNeedReview(
    const QList<ModuleState>& states,
    const QMap<WindowArrangement, GlobalHotKeyRegistrationState>& windowShortcuts,
    const QSet<QString>& switcherConflicts, const QMap<QString, GlobalHotKeyRegistrationState>& keepAwakeShortcuts) {
    if (isOn(states, TalvornModule::switcher) && !switcherConflicts.isEmpty())
        return true;
    if (isOn(states, TalvornModule::windows)) {
        // Iterating a QMap this way yields its values, so the loop sees the states and not the
        // arrangements.
        for (GlobalHotKeyRegistrationState state : windowShortcuts) {
            if (state == GlobalHotKeyRegistrationState::conflict)
                return true;
        }
    }
    if (isOn(states, TalvornModule::awake)) {
        for (GlobalHotKeyRegistrationState state : keepAwakeShortcuts) {
            if (state == GlobalHotKeyRegistrationState::conflict)
                return true;
        }
    }
    return false;
}

// The runtime state alone is not enough: a module that is switched off is left out even if it
// still reads as failed.
QList<ModuleState> HomeAttention::failingModules(const QList<ModuleState>& states) {
    QList<ModuleState> failing;
    for (const ModuleState& state : states) {
        if (state.isEnabled && state.runtime == ModuleRuntimeState::failed)
            failing.append(state);
    }
    return failing;
}

// The title is matched exactly, case included, at the start of the reason. With the title
// "Battery", the reason "No sensor" becomes "Battery: No sensor", while "Battery could not be
// read" stays as it is. Both values go into one arg() call, so a "%1" inside the title is not
// replaced by the reason.
QString HomeAttention::failureText(const ModuleState& state, const QString& failure) {
    const QString title = moduleTitle(state.module);
    QString text;
    // Every failing controller gives its reason; one that somehow gave none still says what to do.
    if (failure.isEmpty())
        text = title + QStringLiteral(" stopped without saying why. Choose Try Again, or open it to see its state.");
    // A sentence that names its module already reads as it stands ("Keep Awake could not start…").
    else if (failure.startsWith(title))
        text = failure;
    else
        text = QStringLiteral("%1: %2").arg(title, failure);
    // The hint is looked up from the raw reason, not from the text built above, so the added title
    // cannot affect the lookup.
    const QString hint = failureHint(state.module, failure);
    return hint.isEmpty() ? text : text + QLatin1Char(' ') + hint;
}

// A module without a case yields an empty string, which failureText() reads as having nothing to
// add.
QString HomeAttention::failureHint(TalvornModule module, const QString& failure) {
    switch (module) {
    case TalvornModule::awake: return keepAwakeSystemHint(failure);
    default: return {};
    }
}

// Gives null when the page does not exist, so a caller that puts the result in a layout has to
// test it first. The button is made without a parent and belongs to the caller until a layout or
// strip takes it.
QWidget* HomeAttention::button(const QString& title, TalvornDestination destination,
                               std::optional<TalvornModule> module) {
    if (!m_pageExists(destination))
        return nullptr;
    auto* button = new KitBorderedButton(title);
    connect(button, &KitBorderedButton::clicked, this,
            [this, destination, module] { m_router.showDestination(destination, module); });
    return button;
}

// "Try Again" is there whether or not the module has a page; only "Open" depends on button()
// finding one.
QWidget* HomeAttention::failureActions(TalvornModule module) {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto* retry = new KitBorderedButton(QStringLiteral("Try Again"));
    retry->setObjectName(QStringLiteral("tryAgain"));
    // Queued: the strip that holds the button is rebuilt by the state the restart publishes.
    connect(retry, &KitBorderedButton::clicked, this, [this, module] {
        // The posted call is tied to this widget, so Qt drops it if the section is destroyed
        // before the event loop gets to it.
        QMetaObject::invokeMethod(this, [this, module] { m_model.restartModule(module); }, Qt::QueuedConnection);
    });
    row->addWidget(retry);
    if (QWidget* open = button(QStringLiteral("Open"), destinationForModule(module), module))
        row->addWidget(open);
    return actions;
}

// The one `id` drives everything here: the button's object name, the store that is retried and the
// page that is opened. For "notes" the button is named "notesSaveRetry" and "Open" leads to the
// notes page. An id that is not in the table gets "Try Again" alone.
QWidget* HomeAttention::unsavedActions(const QString& id) {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto* retry = new KitBorderedButton(QStringLiteral("Try Again"));
    retry->setObjectName(id + QStringLiteral("SaveRetry"));
    // Queued: the strip that holds the button is rebuilt by the state the retry publishes.
    connect(retry, &KitBorderedButton::clicked, this, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { m_model.unsavedWork().retry(id); }, Qt::QueuedConnection);
    });
    row->addWidget(retry);
    // The page of the store whose changes wait; settings are changed on many.
    static const QHash<QString, TalvornDestination> pages{
        {QStringLiteral("notes"), TalvornDestination::notes},
        {QStringLiteral("clipboard"), TalvornDestination::clipboard},
        {QStringLiteral("fileRules"), TalvornDestination::rules},
        {QStringLiteral("captureLibrary"), TalvornDestination::capture},
        {QStringLiteral("batteryHistory"), TalvornDestination::battery},
        {QStringLiteral("statisticsArchive"), TalvornDestination::system},
    };
    // contains() is asked first because value() on a missing key returns a default destination,
    // which could not be told from a real page.
    const std::optional<TalvornDestination> page =
        pages.contains(id) ? std::optional(pages.value(id)) : std::optional<TalvornDestination>();
    if (page)
        if (QWidget* open = button(QStringLiteral("Open"), *page, std::nullopt))
            row->addWidget(open);
    return actions;
}

// Works in a fixed order: clear the column, gather the problems, stop if there are none, then add
// strips from top to bottom as unsaved changes, notices, permission, shortcuts and failed modules.
// The whole column is made anew each time, so pointers taken from strips() do not survive a call.
void HomeAttention::rebuild() {
    QLayout* column = layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old strip would stay
            // visible among the new ones until then.
            widget->hide();
            // The button that led here may still be running.
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting it frees the item only, not the
        // widget it pointed to.
        delete item;
    }
    // Cleared before the early return below, so strips() never hands out widgets that are waiting
    // to be deleted.
    m_strips.clear();

    const QList<ModuleState>& states = m_model.moduleStates();
    const bool permission = windowModulesNeedPermission(states);
    const KeepAwakeController* awake = m_model.keepAwakeController();
    // The window manager's name is two round trips to the X server, asked only when a refusal names it.
    const QList<ShortcutRefusals::Refusal> refusals = ShortcutRefusals::collect(m_model);
    const QString refused =
        refusals.isEmpty() ? QString() : ShortcutRefusals::sentence(refusals, m_model.windowManagerName());
    // A named refusal is enough by itself; shortcutsNeedReview() is consulted only when there is
    // none, and catches conflicts that the refusals do not name.
    const bool shortcuts =
        !refused.isEmpty() ||
        shortcutsNeedReview(states, m_model.windowShortcutRegistrationStates(), m_model.switcherShortcutConflicts(),
                            awake ? awake->shortcutStates() : QMap<QString, GlobalHotKeyRegistrationState>());
    const QList<ModuleState> failing = failingModules(states);
    const UnsavedWork& unsaved = m_model.unsavedWork();
    const QList<UnsavedWork::Waiting> waiting = unsaved.waiting();
    const QStringList restored = unsaved.notices();
    m_hasProblems = permission || shortcuts || !failing.isEmpty() || !waiting.isEmpty() || !restored.isEmpty();
    if (!m_hasProblems) {
        hide();
        return;
    }
    // Without a parent, showing would open a window of its own.
    if (parentWidget())
        show();

    // The heading was removed with the old strips, so it is made again. It is not part of
    // `m_strips`.
    column->addWidget(new DSSectionHeader(QStringLiteral("Needs Attention")));
    for (const UnsavedWork::Waiting& w : waiting) {
        m_strips.append(new DSStatusStrip(DSStatusStrip::Tone::critical, UnsavedWork::notSavedSentence(w),
                                          unsavedActions(w.id)));
        m_strips.back()->setObjectName(w.id + QStringLiteral("Unsaved"));
    }
    // All notices share one strip and one button. The dismissal is queued like the retries, so
    // that a rebuild it sets off does not run inside the button's own click.
    if (!restored.isEmpty()) {
        auto* dismiss = new KitBorderedButton(QStringLiteral("OK"));
        dismiss->setObjectName(QStringLiteral("keptAsideDismiss"));
        connect(dismiss, &KitBorderedButton::clicked, this, [this] {
            QMetaObject::invokeMethod(this, [this] { m_model.unsavedWork().dismissNotices(); }, Qt::QueuedConnection);
        });
        m_strips.append(new DSStatusStrip(DSStatusStrip::Tone::info, restored.join(QLatin1Char(' ')), dismiss));
        m_strips.back()->setObjectName(QStringLiteral("keptAside"));
    }
    // Both window tools share this strip, and its button leads to the windows module even when the
    // switcher is the one that lacks permission.
    if (permission) {
        m_strips.append(new DSStatusStrip(
            DSStatusStrip::Tone::warning, QStringLiteral("Window controls need an X11 session with an EWMH window manager."),
            button(QStringLiteral("Review"), destinationForModule(TalvornModule::windows),
                   TalvornModule::windows)));
    }
    if (shortcuts) {
        auto* review = new KitBorderedButton(QStringLiteral("Review Shortcuts"));
        // The switcher's and Keep Awake's keys are chosen on their own pages, which the shortcuts tab
        // does not list: where every refused key is chosen in one such place, the button opens it.
        using Place = ShortcutRefusals::Refusal::Place;
        // Two refusals that both belong to the switcher's sheet give that sheet; one there and one
        // in the Keep Awake options give the shortcuts page. The list can be empty here, when only
        // shortcutsNeedReview() found a conflict. all_of() is true for an empty list, so the test
        // before it is what keeps constFirst() from reading a missing element.
        const Place place =
            !refusals.isEmpty() && std::all_of(refusals.cbegin(), refusals.cend(),
                                               [&](const ShortcutRefusals::Refusal& r) {
                                                   return r.place == refusals.constFirst().place;
                                               })
                ? refusals.constFirst().place
                : Place::shortcutsPage;
        // `place` is captured by value because the list it came from is gone by the time of the
        // click.
        connect(review, &KitBorderedButton::clicked, this, [this, place] {
            if (place == Place::switcherSheet) {
                m_router.showDestination(TalvornDestination::windows, TalvornModule::switcher);
                m_router.setRequestedSheet(QStringLiteral("switcherOptions"));
                return;
            }
            if (place == Place::keepAwakeOptions) {
                m_router.showSection(PageSection::awakeOptions);
                return;
            }
            // The settings window shows the model's tab, also when it was last left on another one.
            m_model.setSettingsTab(SettingsTab::shortcuts);
            // The action is looked up at the click, not when the strip is made. If it is empty,
            // the tab is still chosen but no window is asked for.
            if (const auto& open = MainWindowActions::around(this).openShortcutSettings)
                open();
        });
        m_strips.append(new DSStatusStrip(
            DSStatusStrip::Tone::warning,
            refused.isEmpty() ? QStringLiteral("Some keyboard shortcuts couldn't be registered.") : refused, review));
        m_strips.back()->setObjectName(QStringLiteral("shortcutsRefused"));
    }
    for (const ModuleState& state : failing) {
        m_strips.append(new DSStatusStrip(DSStatusStrip::Tone::critical,
                                          failureText(state, m_model.moduleFailure(state.module)),
                                          failureActions(state.module)));
        m_strips.back()->setObjectName(QStringLiteral("failing-%1").arg(state.id()));
    }
    // Adding a strip to the column also gives it this widget as parent, and so an owner. as_const
    // keeps the loop from detaching the list.
    for (DSStatusStrip* strip : std::as_const(m_strips))
        column->addWidget(strip);
}

} // namespace talvorn
