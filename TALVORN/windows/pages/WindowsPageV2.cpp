/*
 * Shows the window-management page: arranging one window, snapping by dragging and saved
 * workspaces on the page itself, further topics in sheets. Model signals lead to rebuildArrange,
 * which discards the arrange area and builds it anew for the module's state, so its widgets hold
 * no lasting state. What lasts is m_targetID, the window picked in the menu, m_frontID, the last
 * active window of another application, and m_busy; target() turns the two ids into the window
 * that a layout button acts on. Sheets are opened by a section or by a request in the router, and
 * sheetContent builds the widget for the id.
 */
#include "TALVORN/windows/pages/WindowsPageV2.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/shortcuts/KeyCaps.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/extras/WindowExtrasSection.h"
#include "TALVORN/windows/modelviews/WindowBatchControls.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"
#include "TALVORN/windows/pages/WindowBehaviorSettingsView.h"
#include "TALVORN/windows/pages/WindowListSheet.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowSnappingSection.h"
#include "TALVORN/windows/pages/WindowWorkspacesView.h"
#include "TALVORN/windows/switcher/SwitcherSheetView.h"
#include "platform/appearance/Appearance.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// For the "Turn On" and "Allow…" buttons. It differs from pageTint in the second and fourth
// colors, where pageTint has a lighter shade.
AdaptiveColor primaryTint() {
    return AdaptiveColor{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6),
                         QColor(0x5E, 0x43, 0xD6)};
}

} // namespace

// The last field tells the two kinds apart: true for the three sections built into the page by the
// constructor, false for those that open a sheet. An id must therefore equal either the id of a
// V3Section made there or one in sheets(). The list is built on first use and lives until exit, so
// the reference stays valid.
const QList<V3SectionItem>& WindowsPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("arrange"), QStringLiteral("Arrange"), QStringLiteral("rectangle.split.2x1"), true},
        {QStringLiteral("snap"), QStringLiteral("Snap by dragging"),
         QStringLiteral("rectangle.inset.filled.and.cursorarrow"), true},
        {QStringLiteral("workspaces"), QStringLiteral("Workspaces"), QStringLiteral("square.stack.3d.up"), true},
        {QStringLiteral("switcherOptions"), QStringLiteral("Window Switcher"), QStringLiteral("rectangle.3.group"),
         false},
        {QStringLiteral("extras"), QStringLiteral("Title bar"), QStringLiteral("sidebar.squares.right"), false},
        {QStringLiteral("several"), QStringLiteral("Several at once"), QStringLiteral("rectangle.split.3x1"), false},
        {QStringLiteral("shortcuts"), QStringLiteral("All open windows"), QStringLiteral("macwindow.on.rectangle"),
         false},
        {QStringLiteral("options"), QStringLiteral("Snapping & regions"),
         QStringLiteral("rectangle.inset.filled.and.cursorarrow"), false},
    };
    return items;
}

// Each id here needs its branch in sheetContent, except "shortcuts", which is served by the final
// return there. An id missing from this list cannot be opened, as sheet() then finds nothing.
const QList<PageSheet>& WindowsPageV2::sheets() {
    static const QList<PageSheet> items{
        {QStringLiteral("shortcuts"), QStringLiteral("All Open Windows"), false},
        {QStringLiteral("switcherOptions"), QStringLiteral("Window Switcher"), false},
        {QStringLiteral("options"), QStringLiteral("Snapping & Regions"), false},
        {QStringLiteral("extras"), QStringLiteral("Title Bar & Tucking Away"), false},
        {QStringLiteral("several"), QStringLiteral("Several at Once"), false},
    };
    return items;
}

// Gives nothing for an unknown id, and openSheet hands that result on to the page unchanged.
std::optional<PageSheet> WindowsPageV2::sheet(const QString& id) {
    for (const PageSheet& candidate : sheets()) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

// The order is the order of the buttons in the grid. "Undo" is an arrangement like the others and
// takes the same path through arrange(), so it needs no code of its own; a new entry here gets a
// button, a key label and a blocker check from buildReady.
const QList<WindowsPageV2::Layout>& WindowsPageV2::layouts() {
    using A = WindowArrangement;
    static const QList<Layout> items{
        {A::leftHalf, QStringLiteral("Left half"), QStringLiteral("rectangle.lefthalf.filled")},
        {A::rightHalf, QStringLiteral("Right half"), QStringLiteral("rectangle.righthalf.filled")},
        {A::maximize, QStringLiteral("Fill the screen"), QStringLiteral("rectangle.fill")},
        {A::center, QStringLiteral("Center"), QStringLiteral("rectangle.center.inset.filled")},
        {A::topHalf, QStringLiteral("Top half"), QStringLiteral("rectangle.tophalf.filled")},
        {A::bottomHalf, QStringLiteral("Bottom half"), QStringLiteral("rectangle.bottomhalf.filled")},
        {A::leftThird, QStringLiteral("Left third"), QStringLiteral("rectangle.leadingthird.inset.filled")},
        {A::rightThird, QStringLiteral("Right third"), QStringLiteral("rectangle.trailingthird.inset.filled")},
        {A::nextDisplay, QStringLiteral("Next display"), QStringLiteral("display.2")},
        {A::restore, QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward")},
    };
    return items;
}

AdaptiveColor WindowsPageV2::pageTint() {
    return AdaptiveColor{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                         QColor(0x9D, 0x88, 0xFF)};
}

WindowsPageV2::WindowsPageV2(const WindowPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(dependencies), m_model(dependencies.model), m_router(dependencies.navigation) {
    setObjectName(QStringLiteral("windowsPage"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);

    auto* arrangeBody = new QWidget;
    // Left empty here; rebuildArrange puts in the one widget that fits the module's state.
    m_arrangeLayout = new QVBoxLayout(arrangeBody);
    m_arrangeLayout->setContentsMargins(0, 0, 0, 0);
    auto* refresh = new KitBorderedButton(QStringLiteral("Refresh"));
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, &m_model, &WindowManagementModel::refreshVisibleWindows);
    m_arrange = new V3Section(QStringLiteral("arrange"), QStringLiteral("Arrange a window"), arrangeBody, refresh);
    column->addWidget(m_arrange);

    m_snapping = new WindowSnappingSection(m_dependencies);
    m_snap = new V3Section(QStringLiteral("snap"), QStringLiteral("Snap by dragging"), m_snapping);
    column->addWidget(m_snap);

    auto* workspacesBody = new QWidget;
    auto* workspacesColumn = new QVBoxLayout(workspacesBody);
    workspacesColumn->setContentsMargins(0, 0, 0, 0);
    workspacesColumn->setSpacing(12);
    workspacesColumn->addWidget(WindowPageText::secondary(
        QStringLiteral("Save the windows you have open now, and put them all back with one click."), 12));
    auto* card = new V3Card(16);
    // No confirm function is given, so the view asks through its standard message box.
    m_workspacesView = new WindowWorkspacesView(m_model, m_model.workspaces());
    card->addContent(m_workspacesView);
    workspacesColumn->addWidget(card);
    m_workspaces = new V3Section(QStringLiteral("workspaces"), QStringLiteral("Workspaces"), workspacesBody);
    column->addWidget(m_workspaces);
    column->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = V3PageDestination{destinationName(TalvornDestination::windows),
                                           destinationTitle(TalvornDestination::windows),
                                           destinationSymbol(TalvornDestination::windows),
                                           destinationCategory(TalvornDestination::windows)};
    inputs.moduleSwitch = V3PageSwitch{
        V3Page::switchLabel(QStringLiteral("WIN"), moduleTitle(TalvornModule::windows)),
        [this] {
            // The switch shows the enabled flag alone. With the module on but permission not
            // granted it reads on, while the page shows the "Allow…" notice.
            const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
            return state && state->isEnabled;
        },
        [this](bool on) { m_model.setModuleEnabled(TalvornModule::windows, on); }};
    inputs.sections = sections();
    // These functions use `this` whenever the page calls them, which fits because m_page becomes a
    // child of this widget through the layout below.
    inputs.openSheet = [this](const V3SectionItem& item) { openSheet(item); };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    // An empty optional for each sheet: none of them brings actions of its own.
    inputs.sheetActions = [](const PageSheet&) { return std::optional<V3SheetActions>(); };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // The arrange area depends on all of these: the window list, the module's state, the key
    // labels, the feedback line and whether a layout is blocked. A value newly read in buildReady
    // needs its signal here, or the page shows it late.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::visibleWindowsChanged, &WindowManagementModel::moduleStatesChanged,
                         &WindowManagementModel::windowShortcutsChanged, &WindowManagementModel::windowManagementFeedbackChanged,
                         &WindowManagementModel::windowActionInProgressIDChanged, &WindowManagementModel::isArrangingBatchChanged,
                         &WindowManagementModel::isRestoringWorkspaceChanged, &WindowManagementModel::windowBehaviorChanged})
        connect(&m_model, changed, this, &WindowsPageV2::rebuildArrange);
    connect(&m_model, &WindowManagementModel::moduleStatesChanged, m_page, &V3Page::refreshModuleSwitch);
    connect(&m_router, &Navigation::requestedSheetChanged, this, &WindowsPageV2::answerRouter);
    // Without a window system the page still works: m_frontID stays empty and target() falls back
    // to the first listed window.
    if (m_dependencies.windowSystem) {
        if (const std::optional<quint32> active = m_dependencies.windowSystem->activeWindow()) {
            const std::optional<platform::WindowDescription> window = m_dependencies.windowSystem->window(*active);
            // The same test as in followActiveWindow: a window with no known process, or one of
            // this application, is not taken as the front window.
            if (window && window->pid > 0 && window->pid != QCoreApplication::applicationPid())
                m_frontID = active;
        }
        m_activeWatch = m_dependencies.windowSystem->watchActiveWindow(
            [this](std::optional<quint32> id) { followActiveWindow(id); });
    }
    rebuildArrange();
    // A sheet may have been requested before this page existed. The signal for that request has
    // already passed, so the router is read once here.
    answerRouter();
}

WindowsPageV2::~WindowsPageV2() = default;

WindowExtrasSection* WindowsPageV2::extrasSection() const {
    return m_extras;
}

// The list can be out of date after a time in the background, since followActiveWindow does not
// refresh it while the page is hidden.
void WindowsPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.refreshVisibleWindows();
}

// Leaves out this application's own windows, so the page neither lists them nor picks one as its
// target. If the model lists processes 100, 200 and 200 and this one is 100, two windows remain.
QList<WindowSnapshot> WindowsPageV2::windows() const {
    QList<WindowSnapshot> others;
    const qint64 own = QCoreApplication::applicationPid();
    for (const WindowSnapshot& window : m_model.visibleWindows()) {
        if (window.processID != own)
            others.append(window);
    }
    return others;
}

// The window picked in the menu comes first, then the last active one, then the first in the list.
// If m_targetID is 7 but that window has closed, and m_frontID 4 is still listed, window 4 is
// returned. An id that is no longer listed is passed over, not cleared. Nothing is returned only
// when no window of another application is listed.
std::optional<WindowSnapshot> WindowsPageV2::target() const {
    const QList<WindowSnapshot> listed = windows();
    if (listed.isEmpty())
        return std::nullopt;
    for (const std::optional<quint32>& wanted : {m_targetID, m_frontID}) {
        for (const WindowSnapshot& window : listed) {
            if (wanted && window.windowID == *wanted)
                return window;
        }
    }
    return listed.first();
}

void WindowsPageV2::followActiveWindow(std::optional<quint32> id) {
    // This application's own windows take the focus whenever the page is used; the page keeps acting
    // on the window the user left for it.
    if (!id || !m_dependencies.windowSystem)
        return;
    const std::optional<platform::WindowDescription> window = m_dependencies.windowSystem->window(*id);
    if (!window || window->pid <= 0 || window->pid == QCoreApplication::applicationPid())
        return;
    // Moving to another window drops the choice made in the menu; otherwise m_targetID would keep
    // winning over m_frontID in target().
    m_frontID = id;
    m_targetID.reset();
    const QList<WindowSnapshot> listed = windows();
    const bool known = std::ranges::any_of(listed, [&](const WindowSnapshot& w) { return w.windowID == *id; });
    // A window opened since the last list is read in first; that refresh rebuilds the page.
    if (!known && isVisible())
        m_model.refreshVisibleWindows();
    else
        rebuildArrange();
}

// An empty id gives up the choice, and target() goes back to the last active window.
void WindowsPageV2::setTargetID(std::optional<quint32> id) {
    m_targetID = id;
    rebuildArrange();
}

// Enabled alone is not enough: rebuildArrange shows the "Allow…" notice until permission is
// granted, and refreshSections hides the other sections for just as long.
bool WindowsPageV2::windowsReady() const {
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    return state && state->isEnabled && state->permission == ModulePermissionState::granted;
}

void WindowsPageV2::openSheet(const V3SectionItem& item) {
    m_page->setSheet(sheet(item.id));
}

// Makes a new widget on each call, so a sheet starts from the model's present state. Ids without a
// branch, "shortcuts" among them, end at the window list.
QWidget* WindowsPageV2::sheetContent(const PageSheet& sheet) {
    if (sheet.id == QStringLiteral("options"))
        return new WindowBehaviorSettingsView(m_dependencies);
    // The switcher exists once start-up has run its step.
    if (sheet.id == QStringLiteral("switcherOptions")) {
        if (m_model.switcher())
            return new SwitcherSheetView(*m_model.switcher());
        return WindowPageText::secondary(QStringLiteral("The window switcher is not running."), 13);
    }
    if (sheet.id == QStringLiteral("extras")) {
        // The tint is resolved for the appearance at this moment, and the target is the one of
        // this moment too. Keeping the section in m_extras lets rebuildArrange pass on a later
        // target while the sheet is open.
        auto* extras = new WindowExtrasSection(m_model.windowExtras(), target(),
                                               pageTint().resolve(KitEnvironment::appearance(this)), true);
        m_extras = extras;
        return extras;
    }
    if (sheet.id == QStringLiteral("several")) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(WindowPageText::secondary(
            QStringLiteral("Pick a few windows to place side by side, or undo the last arrangement."), 12));
        auto* card = new V3Card(16);
        // These controls take the page's dependencies and not its target: they deal with several
        // windows, while target() names one.
        card->addContent(new WindowBatchControls(m_dependencies));
        column->addWidget(card);
        column->addStretch(1);
        return body;
    }
    return new WindowListSheet(m_model);
}

// Opens the requested sheet, then clears the request so that it is answered once. The clearing may
// call this again; the request is then empty and matches neither branch. "switcher" and
// "switcherOptions" lead to the same sheet. While the switcher does not exist, such a request
// stays in the router, as do ids this page does not answer.
void WindowsPageV2::answerRouter() {
    const std::optional<QString> requested = m_router.requestedSheet();
    if (requested == QStringLiteral("options")) {
        m_page->setSheet(sheet(QStringLiteral("options")));
        m_router.setRequestedSheet(std::nullopt);
    } else if ((requested == QStringLiteral("switcher") || requested == QStringLiteral("switcherOptions")) &&
               m_model.switcher()) {
        m_page->setSheet(sheet(QStringLiteral("switcherOptions")));
        m_router.setRequestedSheet(std::nullopt);
    }
}

// Takes a copy of the target before anything is rebuilt, so the window acted on is the one shown
// when the button was pressed. With no target, or while an arrangement is running, the click is
// dropped.
void WindowsPageV2::arrange(WindowArrangement arrangement) {
    const std::optional<WindowSnapshot> window = target();
    if (!window || m_busy)
        return;
    m_busy = true;
    // Rebuilt with m_busy set, which disables the layout buttons until the finished handler
    // rebuilds them again.
    rebuildArrange();
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture, so that a future which is already finished still reaches the
    // handler. Finished also comes after a cancellation, so m_busy does not stay set in that case.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_busy = false;
        rebuildArrange();
    });
    watcher->setFuture(m_model.arrange(arrangement, *window));
}

// Hiding the workspaces section has an effect beyond looks: the view inside gets a hide event and
// cancels a restore it had started.
void WindowsPageV2::refreshSections() {
    const bool ready = windowsReady();
    m_refresh->setVisible(ready);
    m_snap->setVisible(ready);
    m_workspaces->setVisible(ready);
}

// Picks one of three contents: the offer to turn the module on, the notice about permission, or
// the list and grid of buildReady. It then brings the other sections and an open extras sheet into
// line with the same state.
void WindowsPageV2::rebuildArrange() {
    // The old content may hold the button whose click started this rebuild.
    if (m_arrangeContent)
        m_arrangeContent->deleteLater();
    // The buttons belong to the content being deleted, so their pointers must go now; buildReady
    // fills the list again, and in the other two cases it stays empty.
    m_choices.clear();
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    QWidget* content = nullptr;
    // A module the model has no state for is treated as turned off.
    if (!state || !state->isEnabled) {
        auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, primaryTint());
        connect(turnOn, &QAbstractButton::clicked, this,
                [this] { m_model.setModuleEnabled(TalvornModule::windows, true); });
        content = new V2Empty(QStringLiteral("rectangle.split.2x1"),
                              QStringLiteral("Off. Turn it on and a window snaps to an edge when you drag it there, "
                                             "or with one shortcut."),
                              turnOn);
    } else if (state->permission != ModulePermissionState::granted) {
        auto* allow = new V2Button(QStringLiteral("Allow…"), std::nullopt, V2Button::Role::primary, primaryTint());
        // The click asks the model to look at its access again. The page itself changes when
        // moduleStatesChanged arrives.
        connect(allow, &QAbstractButton::clicked, &m_model, &WindowManagementModel::refreshWindowAccess);
        content = new V2Empty(QStringLiteral("hand.raised"),
                              QStringLiteral("TALVORN only moves a window when you ask it to. It needs a window "
                                             "manager that lets it do so."),
                              allow);
    } else {
        content = buildReady();
    }
    m_arrangeContent = content;
    m_arrangeLayout->addWidget(content);
    refreshSections();
    // Runs in the other two states as well, so the sheet does not keep an old target.
    if (m_extras)
        m_extras->setTarget(target());
}

// Builds the row naming the window to act on, the grid of layouts and the feedback line. The
// window is read once at the top, so the row and the checks on the buttons speak of the same one.
QWidget* WindowsPageV2::buildReady() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<WindowSnapshot> listed = windows();
    const std::optional<WindowSnapshot> window = target();

    auto* list = new V3List;
    // The grid is still built without a window; each button then depends on what the blocker says
    // about an empty window.
    if (!window) {
        list->addRow(new V3Row(QStringLiteral("Open a window to arrange"),
                               QStringLiteral("Windows of your other apps appear here."), QStringLiteral("macwindow"),
                               pageTint(), std::nullopt, {}));
    } else {
        // The row's title is already the application's name, so a window title equal to it is
        // replaced by "Front window" and the name does not appear twice.
        const QString subtitle =
            window->displayTitle() == window->ownerName ? QStringLiteral("Front window") : window->displayTitle();
        V3Row::Trailing menu;
        // With a single window there is nothing to switch to, so the row gets no menu.
        if (listed.size() >= 2) {
            // The row calls this function to get its button, possibly after buildReady has
            // returned, so the list is captured by value.
            menu = [this, listed](bool) -> QWidget* {
                auto* button = new QToolButton;
                button->setText(QStringLiteral("Another Window"));
                button->setPopupMode(QToolButton::InstantPopup);
                auto* choices = new QMenu(button);
                for (const WindowSnapshot& other : listed) {
                    const QString title = other.displayTitle();
                    // An owner "Editor" with the title "notes.txt" gives "Editor · notes.txt";
                    // with an empty title, or the title "Editor", it gives "Editor" alone.
                    const QString label = !title.isEmpty() && title != other.ownerName
                                              ? other.ownerName + QStringLiteral(" · ") + title
                                              : other.ownerName;
                    const quint32 id = other.windowID;
                    // Choosing an entry rebuilds the area that holds this very menu, which is why
                    // rebuildArrange deletes its old content later and not at once.
                    choices->addAction(label, this, [this, id] { setTargetID(id); });
                }
                button->setMenu(choices);
                return button;
            };
        }
        list->addRow(new V3Row(window->ownerName, subtitle, std::nullopt, KitSystemColors::accent(), std::nullopt,
                               std::move(menu)));
    }
    column->addWidget(list);

    auto* gridHolder = new QWidget;
    auto* grid = new EqualGrid(130, 12, 6, gridHolder);
    for (const Layout& layout : layouts()) {
        auto* choice = new V2BigChoice(layout.title, layout.symbol, std::nullopt, false, pageTint(),
                                       KeyCaps::make(m_model.windowShortcut(layout.arrangement), false));
        choice->setAccessibleName(layout.title);
        // The blocker is asked for each layout, so one button can be off while its neighbors work.
        // m_busy turns all of them off.
        choice->setEnabled(!m_busy && !m_model.windowActionBlocker(layout.arrangement, window));
        const WindowArrangement arrangement = layout.arrangement;
        connect(choice, &QAbstractButton::clicked, this, [this, arrangement] { arrange(arrangement); });
        grid->addWidget(choice);
        m_choices.append(choice);
    }
    column->addWidget(gridHolder);
    // Shown for as long as the model holds a feedback value, since the line is made anew with each
    // rebuild.
    if (const auto& feedback = m_model.windowManagementFeedback())
        column->addWidget(WindowPageText::secondary(feedback->message, 12));
    return body;
}

} // namespace talvorn
