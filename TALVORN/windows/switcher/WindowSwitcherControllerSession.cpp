// A switcher session: from the moment present() opens it until endSession() closes it. Listing,
// filtering, the first selection, showing the panel or switching at once, moving the selection, the
// search query, the refresh while the panel is open, confirmation, window commands and previews.
#include "TALVORN/windows/switcher/WindowSwitcherController.h"

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/SwitcherInputService.h"
#include "TALVORN/windows/switcher/SwitcherOwnWindows.h"
#include "TALVORN/windows/switcher/SwitcherPanel.h"
#include "TALVORN/windows/switcher/SwitcherPanelLayout.h"
#include "TALVORN/windows/switcher/SwitcherWindowFilter.h"
#include "TALVORN/windows/switcher/SwitcherWindowInventory.h"
#include "TALVORN/windows/workspaces/DisplayPlacement.h"
#include "platform/previews/WindowPreviews.h"
#include "platform/windows/WindowSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace talvorn {

namespace {

// Gives nullopt both for an empty id and for an id that is not listed, so callers treat "nothing
// selected" and "selection filtered out" alike.
std::optional<qsizetype> indexOf(const QList<SwitcherWindow>& windows, const std::optional<QUuid>& id) {
    if (!id)
        return std::nullopt;
    const auto found = std::ranges::find_if(windows, [&](const SwitcherWindow& w) { return w.id == *id; });
    if (found == windows.cend())
        return std::nullopt;
    return found - windows.cbegin();
}

// The pointer leads into the list that was passed in. Callers that go on to end the session or
// change that list copy the window first.
const SwitcherWindow* findWindow(const QList<SwitcherWindow>& windows, const QUuid& id) {
    const auto found = std::ranges::find_if(windows, [&](const SwitcherWindow& w) { return w.id == id; });
    return found == windows.cend() ? nullptr : &*found;
}

// Compares the four numbers exactly, where QRectF's own == allows a small tolerance, so the
// slightest move or resize counts as a change.
bool sameBounds(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

// Records the window that has the focus as the latest focused one and returns its switcher id. One
// of this process's own windows goes to m_ownWindows, another goes to m_inventory. Nullopt means
// that no window has the focus or that it cannot be described.
std::optional<QUuid> WindowSwitcherController::noteFrontmostFocus(std::optional<qint32>* frontmostPid) {
    const std::optional<quint32> active = m_windowSystem.activeWindow();
    if (!active) {
        // None of the desktop's windows has the focus; one of ours may.
        if (QApplication::activeWindow()) {
            if (frontmostPid)
                *frontmostPid = qint32(m_ownPid);
            return m_ownWindows->markFocused();
        }
        return std::nullopt;
    }
    const std::optional<platform::WindowDescription> description = m_windowSystem.window(*active);
    if (!description)
        return std::nullopt;
    // A window that reports no process id leaves the caller's value empty rather than storing 0 or
    // less.
    if (frontmostPid && description->pid > 0)
        *frontmostPid = qint32(description->pid);
    if (description->pid == m_ownPid)
        return m_ownWindows->markFocused();
    return m_inventory->recordFocus(*description);
}

// Runs from the key press to the shown panel, or to the switch itself, in one call. The session's
// fields are reset here before runSession fills the list, since the steps, the shortcut and the
// filter context set below are what it works from.
void WindowSwitcherController::present(int steps, bool fromShortcut, bool currentApp) {
    if (!ensureAvailable() || !m_isEnabled || !m_host || m_host->activeShortcutRecorders() != 0 ||
        m_activationPending) {
        // The shortcut may have taken the keyboard before this call, so it is given back when no
        // session opens. An open session still needs it and keeps it.
        if (!m_isPresented)
            m_input->releaseKeyboard();
        return;
    }
    if (m_isPresented) {
        moveSelection(steps);
        return;
    }
    setMessage(std::nullopt);
    // The window pictures are asked for once the panel's first frame is out: the X server serves both,
    // and taking every window's picture would hold up the frame the user waits for. Held from here,
    // before the list comes: its arrival asks for the pictures of the windows it lists.
    m_previewsWaitForFrame = true;
    setPresented(true);
    setLoading(true);
    // The panel never takes the focus from the user's window, so its keys come through the held
    // keyboard: the shortcut holds it already, a page's button asks for it here.
    const bool holding = m_input->isHoldingKeyboard() || m_input->holdKeyboard();
    const SwitcherOptions options = m_preferences.options();
    // Confirming on release depends on seeing the modifiers go up, so without the held keyboard
    // the session stays open until a key or a click decides.
    setUsesHeldModifier(fromShortcut && holding && options.confirmation == SwitcherConfirmation::release);
    m_activeShortcut = currentApp ? options.currentAppShortcut : m_preferences.shortcut;
    m_currentAppSession = currentApp;
    m_orderedWindows.clear();
    const QString previousQuery = m_query;
    m_query.clear();
    if (previousQuery != m_query)
        emit queryChanged();
    setCommandMessage(std::nullopt);
    // The steps wait here until the list exists; runSession applies them to the first selection.
    m_pendingSteps = steps;
    m_commitWhenLoaded = false;
    // Callbacks that carry an earlier session's id compare it with this one and drop their result.
    m_sessionID = QUuid::createUuid();
    // Remembered so that endSession can give the focus back to the page the switcher was opened
    // from.
    m_presentingWindow = QApplication::activeWindow();

    std::optional<qint32> frontmostPid;
    const std::optional<QUuid> focused = noteFrontmostFocus(&frontmostPid);
    // Holds the application that was in front at the opening. refresh() filters with the same
    // context, so the list keeps to that application and screen while the panel is open.
    m_filterContext = SwitcherFilterContext{frontmostPid, std::nullopt, {}};
    runSession(focused, currentApp);
}

QList<SwitcherWindow> WindowSwitcherController::collectWindows() {
    QList<SwitcherWindow> windows = m_inventory->listWindows();
    windows.append(m_ownWindows->windows());
    return windows;
}

// Fills the list, chooses the first selection, and then either switches at once or shows the
// panel.
void WindowSwitcherController::runSession(std::optional<QUuid> focused, bool currentApp) {
    const QList<SwitcherWindow> collected = collectWindows();
    m_filterContext.displays = DisplayGeometry::currentDisplays(m_windowSystem);
    const SwitcherOptions options = m_preferences.options();
    if (options.screenScope == SwitcherScreenScope::active) {
        // With the active-screen scope the target is the display that best matches the focused
        // window. Without a focused window in the list no target display is set.
        if (const SwitcherWindow* window = focused ? findWindow(collected, *focused) : nullptr) {
            if (const auto index = DisplayPlacement::bestDisplayIndex(m_filterContext.displays, window->bounds))
                m_filterContext.targetDisplayID = m_filterContext.displays[*index].displayID;
        }
    } else {
        const QPointF pointer = m_pointer();
        // The first display that contains the pointer wins; a pointer outside them all leaves the
        // target empty.
        for (const DisplayGeometry& display : m_filterContext.displays) {
            if (display.frame.contains(pointer)) {
                m_filterContext.targetDisplayID = display.displayID;
                break;
            }
        }
    }
    m_orderedWindows = filterSwitcherWindows(collected, m_preferences, m_filterContext, currentApp);
    // This already selects an entry if there is one. The stepped selection below then replaces it,
    // or leaves it standing when no index comes back.
    applyQuery();
    // Has to come before the confirm() below, which during loading would merely set
    // m_commitWhenLoaded again and return.
    setLoading(false);

    // Steps are counted from the focused window's place in the filtered list; that place is empty
    // when the window was filtered out.
    if (const auto first = switcherSteppedIndex(indexOf(m_windows, focused), m_pendingSteps, m_windows.size()))
        setSelectedID(m_windows[*first].id);
    m_pendingSteps = 0;

    // A press and release of the shortcut before the list was ready switches without a panel.
    if (m_commitWhenLoaded || (m_usesHeldModifier && !shortcutModifiersHeld(m_input->heldModifiers()))) {
        m_commitWhenLoaded = false;
        confirm();
        return;
    }
    showPanel();
    m_refreshTimer.start();
}

// Acts on the first frame after present() and ignores later ones, because the flag is cleared
// here. Until then schedulePreviews returns without doing anything.
void WindowSwitcherController::panelFramed() {
    if (!m_previewsWaitForFrame || !m_panelOpen)
        return;
    m_previewsWaitForFrame = false;
    schedulePreviews();
}

// Brings the open list up to date without reordering it under the user. Known windows keep their
// places, closed ones drop out and new ones go to the end: A, B, C with a fresh listing of C, D, A
// becomes A, C, D.
void WindowSwitcherController::refresh() {
    if (!m_isPresented || m_isLoading || !m_panel)
        return;
    if (!ensureAvailable())
        return;
    const QList<SwitcherWindow> fresh =
        filterSwitcherWindows(collectWindows(), m_preferences, m_filterContext, m_currentAppSession);
    QHash<QUuid, qsizetype> freshIndex;
    for (qsizetype i = 0; i < fresh.size(); ++i)
        freshIndex.insert(fresh[i].id, i);

    QSet<QUuid> stale;
    QList<SwitcherWindow> kept;
    QSet<QUuid> old;
    for (const SwitcherWindow& window : m_orderedWindows) {
        old.insert(window.id);
        const auto at = freshIndex.constFind(window.id);
        if (at == freshIndex.cend()) {
            stale.insert(window.id);
            continue;
        }
        // A picture no longer fits once the window has another process, native window or bounds,
        // or was or is minimized. Such a window stays in the list, but its thumbnail goes.
        const SwitcherWindow& now = fresh[*at];
        if (now.processID != window.processID || now.windowID != window.windowID ||
            !sameBounds(now.bounds, window.bounds) || now.isMinimized || window.isMinimized)
            stale.insert(window.id);
        kept.append(now);
    }
    for (const SwitcherWindow& window : fresh) {
        if (!old.contains(window.id))
            kept.append(window);
    }
    m_orderedWindows = std::move(kept);

    QHash<QUuid, QImage> thumbnails;
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        if (freshIndex.contains(it.key()) && !stale.contains(it.key()))
            thumbnails.insert(it.key(), it.value());
    }
    // The new hash is a subset of the old one, so equal sizes mean that nothing was dropped and no
    // change needs publishing.
    if (thumbnails.size() != m_thumbnails.size())
        setThumbnails(std::move(thumbnails));
    // Forgetting the attempt lets the window be captured again. If it belongs to the current plan,
    // the raised generation discards the capture under way, and the cleared flag lets applyQuery
    // below start a new plan.
    for (const QUuid& id : stale) {
        m_previewAttempts.remove(id);
        if (m_previewTargetIDs.contains(id)) {
            ++m_previewGeneration;
            m_previewRunning = false;
        }
    }
    applyQuery();
}

// Steps made during loading add up: 1 from present() and 1 more here make 2 for runSession to
// apply. Afterwards the selection moves at once, counting from the first entry if nothing listed
// is selected.
void WindowSwitcherController::moveSelection(int steps) {
    if (m_isLoading) {
        m_pendingSteps += steps;
        return;
    }
    const qsizetype current = indexOf(m_windows, m_selectedID).value_or(0);
    const auto next = switcherWrappedIndex(current, steps, m_windows.size());
    if (!next)
        return;
    setSelectedID(m_windows[*next].id);
    schedulePreviews();
}

void WindowSwitcherController::setQuery(const QString& query) {
    if (query == m_query)
        return;
    const QString previous = m_query;
    m_query = query;
    emit queryChanged();
    queryDidChange(previous);
}

void WindowSwitcherController::queryDidChange(const QString& previous) {
    if (previous == m_query)
        return;
    // Typing a search means letting go of the shortcut, which must not confirm. Emptying the query
    // again does not bring the held-modifier mode back.
    if (!m_query.isEmpty())
        setUsesHeldModifier(false);
    applyQuery();
}

// Narrows m_orderedWindows into the published list and repairs the selection. A selected window
// that is still listed stays selected. If it is gone, the same position is used, limited to the
// end: index 4 in a list cut to 3 windows becomes index 2.
void WindowSwitcherController::applyQuery() {
    // Read before the list is replaced, since the selected window may no longer be found in the
    // new one.
    const qsizetype remembered = indexOf(m_windows, m_selectedID).value_or(0);
    setWindowsValue(searchSwitcherWindows(m_query, m_orderedWindows));
    if (!indexOf(m_windows, m_selectedID)) {
        if (m_windows.isEmpty())
            setSelectedID(std::nullopt);
        else
            setSelectedID(m_windows[std::min(remembered, m_windows.size() - 1)].id);
    }
    if (m_isPresented)
        schedulePreviews();
}

// Shift is left out because it reverses the direction: letting it go after a backward step must
// not confirm. Further modifiers do no harm, but all the wanted ones must be down. A shortcut with
// no modifier besides Shift counts as not held.
bool WindowSwitcherController::shortcutModifiersHeld(quint32 modifiers) const {
    if (!m_activeShortcut)
        return false;
    const quint32 wanted = quint32(m_activeShortcut->modifiers.rawValue) & ~quint32(ShortcutModifiers::shift);
    return wanted != 0 && (modifiers & wanted) == wanted;
}

void WindowSwitcherController::modifiersDidChange(quint32 modifiers) {
    if (m_isPresented && m_usesHeldModifier && !shortcutModifiersHeld(modifiers))
        confirm();
}

// Outside a session this keeps the focus order current for the next opening. Window 0 stands for
// no window and changes nothing in either case.
void WindowSwitcherController::focusDidChange(quint32 window) {
    if (m_isPresented) {
        // Another window took the focus while the panel was open: a click elsewhere.
        if (!m_isLoading && !m_activationPending && window != 0)
            endSession();
        return;
    }
    if (!m_isEnabled || window == 0)
        return;
    const std::optional<platform::WindowDescription> description = m_windowSystem.window(window);
    if (!description)
        return;
    if (description->pid == m_ownPid)
        m_ownWindows->markFocused();
    else
        m_inventory->recordFocus(*description);
}

// Looks the target up in the narrowed list, so a window hidden by the query cannot be confirmed; a
// missing target just closes the session.
void WindowSwitcherController::confirm(const std::optional<QUuid>& id) {
    if (!ensureAvailable())
        return;
    // There is no selection to act on yet; runSession confirms once the list is ready.
    if (m_isLoading) {
        m_commitWhenLoaded = true;
        return;
    }
    const std::optional<QUuid> target = id ? id : m_selectedID;
    if (!target) {
        endSession();
        return;
    }
    const SwitcherWindow* found = findWindow(m_windows, *target);
    if (!found) {
        endSession();
        return;
    }
    // Copied because endSession empties m_windows, which the pointer leads into. Ending must also
    // come before the activation: it releases the keyboard, and it would cancel an activation
    // already started.
    const SwitcherWindow window = *found;
    endSession();
    startActivation(window);
}

// While the flag is set, present() refuses to open; activationFinished or endSession clears it.
void WindowSwitcherController::startActivation(const SwitcherWindow& window) {
    m_activationPending = true;
    auto done = [this](std::optional<QString> message) { activationFinished(std::move(message)); };
    if (window.processID == qint32(m_ownPid))
        m_ownWindows->activate(window.id, this, done);
    else
        m_inventory->activate(window.id, this, done);
}

void WindowSwitcherController::setUsesHeldModifier(bool uses) {
    if (uses == m_usesHeldModifier)
        return;
    m_usesHeldModifier = uses;
    emit usesHeldModifierChanged();
}

// No message means the window came forward and nothing is left to do. A failure opens the panel
// again to show the reason, after confirm() had already closed the session.
void WindowSwitcherController::activationFinished(std::optional<QString> message) {
    m_activationPending = false;
    if (!message)
        return;
    setMessage(std::move(message));
    setPresented(true);
    // Otherwise letting go of the shortcut would confirm and take the message away.
    setUsesHeldModifier(false);
    // The message stays until Escape: the keyboard is held again for it.
    m_input->holdKeyboard();
    showPanel();
}

// Looks in the full ordered list, so the search query does not matter here, and runs one command
// at a time. The window is copied because the session, and its list with it, may end before the
// command runs.
void WindowSwitcherController::performCommand(SwitcherWindowCommand command, const QUuid& id) {
    if (!ensureAvailable() || m_commandRunning)
        return;
    const SwitcherWindow* found = findWindow(m_orderedWindows, id);
    if (!found)
        return;
    const SwitcherWindow window = *found;
    setUsesHeldModifier(false);
    if (command == SwitcherWindowCommand::fullScreen || command == SwitcherWindowCommand::quitApp)
        endSession();
    // Read after the possible endSession above, which makes a new id. Taken earlier, it would
    // never match for full screen and quitting, and their results would be dropped.
    const QUuid session = m_sessionID;
    const bool own = window.processID == qint32(m_ownPid);
    m_commandRunning = true;
    const auto run = [this, command, window, own, session] {
        const std::optional<QString> result =
            own ? m_ownWindows->perform(command, window.id) : m_inventory->perform(command, window.id);
        // Cleared before the session check, so that a session change cannot leave further commands
        // blocked.
        m_commandRunning = false;
        if (session != m_sessionID)
            return;
        setCommandMessage(result);
        // The command may have changed how the window looks. Its picture is dropped here and its
        // attempt below, so the next scheduling can capture it again.
        if (m_thumbnails.contains(window.id)) {
            QHash<QUuid, QImage> thumbnails = m_thumbnails;
            thumbnails.remove(window.id);
            setThumbnails(std::move(thumbnails));
        }
        m_previewAttempts.remove(window.id);
        if (command != SwitcherWindowCommand::close)
            return;
        if (result) {
            // The failure's own panel replaces the current one; the old panel is closed first so
            // that nothing of it can take the new message away.
            setMessage(result);
            setPresented(true);
            setUsesHeldModifier(false);
            showPanel();
            return;
        }
        // A window that asked the user first is still there: bring it forward for the question.
        QTimer::singleShot(closeCheckDelay, this, [this, window, own, session] {
            if (session != m_sessionID)
                return;
            // Listed afresh, since the published list may be older than the closing. The window
            // must also be in m_windows, because confirm() searches there.
            const QList<SwitcherWindow> listed = own ? m_ownWindows->windows() : m_inventory->listWindows();
            if (findWindow(listed, window.id) && findWindow(m_windows, window.id))
                confirm(window.id);
        });
    };
    // The command runs whatever the activation reports, and m_commandRunning stays set until then.
    if (command == SwitcherWindowCommand::fullScreen) {
        // The window comes forward first, so it takes the screen the user is looking at.
        auto afterActivation = [run](std::optional<QString>) { run(); };
        if (own)
            m_ownWindows->activate(window.id, this, afterActivation);
        else
            m_inventory->activate(window.id, this, afterActivation);
        return;
    }
    run();
}

// Can be called with no session open as well. The new session id and the raised preview generation
// make late callbacks drop their results. The panel is hidden before the lists are emptied, and
// the keyboard is released before any window is activated.
void WindowSwitcherController::endSession() {
    m_inventory->cancelActivation();
    m_activationPending = false;
    m_sessionID = QUuid::createUuid();
    m_refreshTimer.stop();
    ++m_previewGeneration;
    m_previewRunning = false;
    m_previewAttempts.clear();
    m_previewTargetIDs.clear();
    // The pictures outlive the session for a while; a following session that wants previews stops
    // this timer in schedulePreviews and goes on using them.
    if (m_picturesKept)
        m_picturesTimer.start();
    m_previewsWaitForFrame = false;
    m_orderedWindows.clear();
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
    setCommandMessage(std::nullopt);
    closePanel();
    m_input->releaseKeyboard();
    if (QWidget* presenting = m_presentingWindow.data()) {
        m_presentingWindow = nullptr;
        // Gives the focus back just when the application is still active with none of its windows
        // focused, so a user who has moved to another application is not pulled back.
        if (QApplication::applicationState() == Qt::ApplicationActive && !QApplication::activeWindow() &&
            presenting->isVisible() && !presenting->isMinimized())
            presenting->activateWindow();
    }
    setPresented(false);
    setLoading(false);
    setWindowsValue({});
    setThumbnails({});
    setSelectedID(std::nullopt);
    m_commitWhenLoaded = false;
}

void WindowSwitcherController::focusSearch() {
    setUsesHeldModifier(false);
    // A counter rather than a flag, so a repeated request is noticed even when the field was asked
    // for before.
    ++m_searchFocusRequest;
    emit searchFocusRequestChanged();
    // The panel grows once for each showing; showPanel resets the flag.
    if (m_panel && !m_searchRowAdded) {
        m_searchRowAdded = true;
        m_panel->growForSearch();
    }
}

// The answer tells the caller whether the key was used. Search comes first because its key
// combination has a modifier held, which the check below would refuse.
bool WindowSwitcherController::handlePanelKey(const platform::HeldKey& key) {
    using Kind = platform::HeldKey::Kind;
    if (!m_isPresented)
        return false;
    if (key.kind == Kind::find) {
        focusSearch();
        return true;
    }
    // A key counts with no modifier held, or, in a held-modifier session, with exactly the shortcut's.
    const quint32 held = key.modifiers;
    // Text is let through with modifiers, as a capital letter needs Shift. For other keys the
    // match is exact, so the shortcut's modifiers plus one more are refused.
    if (held != 0 && key.kind != Kind::text) {
        const bool exactShortcut = m_usesHeldModifier && m_activeShortcut &&
                                   held == quint32(m_activeShortcut->modifiers.rawValue);
        if (!exactShortcut)
            return false;
    }
    const bool editing = m_panel && m_panel->isEditingSearch();
    switch (key.kind) {
    case Kind::returnKey:
    case Kind::keypadEnter:
        confirm();
        return true;
    case Kind::escape:
        endSession();
        return true;
    // While the search field is edited, left and right belong to its text cursor; up and down go
    // on moving the selection.
    case Kind::left:
    case Kind::right:
        if (editing)
            return m_panel->forwardKey(key);
        moveSelection(key.kind == Kind::left ? -1 : 1);
        return true;
    case Kind::down:
        // One row is as many steps as there are columns: with 4 columns, down moves by 4 and up by
        // -4. The lower limit of 1 keeps the keys working whatever the column count.
        moveSelection(std::max(1, m_gridColumns));
        return true;
    case Kind::up:
        moveSelection(-std::max(1, m_gridColumns));
        return true;
    default:
        return m_panel && m_panel->forwardKey(key);
    }
}

// Places the panel on the pointer's screen, or the primary one if the pointer is on none. With no
// screen at all the session ends, as there is nowhere to show it.
void WindowSwitcherController::showPanel() {
    QScreen* screen = QGuiApplication::screenAt(m_pointer());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        endSession();
        return;
    }
    closePanel();
    m_searchRowAdded = false;
    const QRect visible = screen->availableGeometry();
    const SwitcherPanelLayout layout =
        SwitcherPanelLayout::make(m_preferences.options().presentation, m_windows.size(), QRectF(visible));
    // Published before the panel is shown, so the first frame and the up and down keys work with
    // the same column count.
    if (layout.columns != m_gridColumns) {
        m_gridColumns = layout.columns;
        emit gridColumnsChanged();
    }
    const QSize size(int(layout.width), int(layout.height));
    // Centres the panel in the usable area. For an area of 1920 by 1040 at 0,0 the centre is
    // 959,519, so a panel of 800 by 300 starts at 559,369.
    const QRect frame(visible.center() - QPoint(size.width() / 2, size.height() / 2), size);
    preparePanel();
    m_panel->beginSession(frame);
    // Set before show(), because panelFramed ignores a frame that arrives while the panel does not
    // count as open.
    m_panelOpen = true;
    m_panel->show();
    // Showing has every widget of the panel ask for its repaint later; taken now, they join the
    // first frame instead of repainting the whole panel once more right after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    emit panelShown();
}

void WindowSwitcherController::preparePanel() {
    if (m_panel)
        return;
    // Made once and kept, hidden, between sessions: making the window and its native window for
    // every press took longer than everything else the press waits for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The one-pixel size is a placeholder; showPanel gives the real frame through beginSession.
    m_panel = new SwitcherPanel(*this, QRect(visible.center(), QSize(1, 1)));
    connect(m_panel, &SwitcherPanel::framed, this, &WindowSwitcherController::panelFramed);
}

SwitcherPanel* WindowSwitcherController::panel() const {
    return m_panelOpen ? m_panel.data() : nullptr;
}

// Hides the panel without deleting it, so the next session can reuse it.
void WindowSwitcherController::closePanel() {
    if (!m_panel || !m_panelOpen)
        return;
    m_panelOpen = false;
    m_panel->hide();
}

// Decides which windows need a picture now and starts capturing the missing ones. It is called
// after each change of list or selection, so it leaves a fitting plan running and replaces one
// whose targets changed.
void WindowSwitcherController::schedulePreviews() {
    if (m_previewsWaitForFrame)
        return;
    setHasScreenAccess(m_previews && m_previews->canCapture());
    const bool wanted = m_preferences.showsPreviews && m_hasScreenAccess &&
                        m_preferences.options().presentation == SwitcherPresentation::thumbnails;
    // Raising the generation discards a capture under way. The kept pictures are let go at once
    // here, without the delay that follows a session.
    if (!wanted) {
        ++m_previewGeneration;
        m_previewRunning = false;
        setThumbnails({});
        m_previewAttempts.clear();
        m_picturesKept.reset();
        return;
    }
    m_picturesTimer.stop();
    if (!m_picturesKept)
        m_picturesKept = m_previews->keepPictures();
    const QList<SwitcherWindow> targets = m_preferences.previewTargets(m_windows, m_selectedID);
    QSet<QUuid> targetIDs;
    for (const SwitcherWindow& target : targets)
        targetIDs.insert(target.id);
    QHash<QUuid, QImage> kept;
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        if (targetIDs.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    if (kept.size() != m_thumbnails.size())
        setThumbnails(std::move(kept));
    // A window that left the targets loses its attempt and may be tried again when it returns. One
    // that stays a target is not asked for over and over after a failed capture.
    m_previewAttempts.intersect(targetIDs);
    if (m_previewRunning && m_previewTargetIDs == targetIDs)
        return;
    ++m_previewGeneration;
    m_previewTargetIDs = targetIDs;
    QList<SwitcherWindow> pending;
    for (const SwitcherWindow& target : targets) {
        if (!m_thumbnails.contains(target.id) && !m_previewAttempts.contains(target.id))
            pending.append(target);
    }
    m_previewRunning = !pending.isEmpty();
    if (m_previewRunning)
        captureNext(m_previewGeneration, m_sessionID, std::move(pending));
}

// Captures the first allowed window and calls itself from the result with the rest, so a single
// capture is under way for each plan.
void WindowSwitcherController::captureNext(quint64 generation, QUuid session, QList<SwitcherWindow> pending) {
    // One window at a time; a changed plan or session leaves the rest to the next scheduling.
    while (!pending.isEmpty() && !m_preferences.allowsPreview(pending.first()))
        pending.removeFirst();
    if (generation != m_previewGeneration || session != m_sessionID || pending.isEmpty() || !m_previews) {
        // Under a newer generation the running flag belongs to the newer plan and must stay as it
        // is.
        if (generation == m_previewGeneration)
            m_previewRunning = false;
        return;
    }
    const SwitcherWindow target = pending.takeFirst();
    m_previewAttempts.insert(target.id);
    const double width = std::max(target.bounds.width(), 1.0);
    // Scales the height to the fixed width: 1440 by 900 gives 450, while 400 by 1000 would give
    // 1800 and is cut to 640. The limits of 1 avoid a division by zero and an empty picture.
    const int height = std::clamp(int(target.bounds.height() * previewWidth / width), 1, previewMaxHeight);
    m_previews->capture(*target.windowID, QSize(previewWidth, height), this,
                        [this, generation, session, target, pending](std::optional<QImage> image) {
                            if (generation != m_previewGeneration || session != m_sessionID)
                                return;
                            if (image) {
                                // The window may have moved, been minimized or left the list
                                // during the capture. Its picture would then be out of date, so it
                                // is discarded and the plan stops until the next scheduling.
                                const SwitcherWindow* now = findWindow(m_windows, target.id);
                                if (!m_preferences.allowsPreview(target) || !now ||
                                    now->processID != target.processID || now->windowID != target.windowID ||
                                    !sameBounds(now->bounds, target.bounds) || now->isMinimized) {
                                    m_previewRunning = false;
                                    return;
                                }
                                QHash<QUuid, QImage> thumbnails = m_thumbnails;
                                thumbnails.insert(target.id, *image);
                                setThumbnails(std::move(thumbnails));
                            }
                            // Reached after a failed capture too, so one window without a picture
                            // does not hold up the others.
                            captureNext(generation, session, pending);
                        });
}

} // namespace talvorn
