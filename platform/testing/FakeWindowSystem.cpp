/*
 * Keeps a desktop in memory as a front-first list of windows and answers window requests from it
 * under the mode a test scripted. A request such as a move or a close is logged first, then
 * checked, then either carried out on the list or queued for later. Queued work runs from
 * advance(), which steps the virtual clock from one due time to the next, so nothing here waits on
 * real time. Windows are looked up again by id when late work runs, because the list may have
 * changed since. Active window watchers are told only by setActiveWindow(); other changes to the
 * focus are silent.
 */
#include "platform/testing/FakeWindowSystem.h"

#include <algorithm>

namespace talvorn::platform {

namespace {

PlatformError gone() {
    return {QStringLiteral("The window is no longer open.")};
}

} // namespace

// Starts with one monitor whose work area is 25 pixels shorter at the top, so a test can tell
// filling the work area from filling the screen.
FakeWindowSystem::FakeWindowSystem() {
    m_displays = {DisplayArea{1, QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}};
}

FakeWindowSystem::~FakeWindowSystem() = default;

// The pointer leads into m_windows, so adding, removing or reordering windows makes it stale.
// Callers use it at once and never keep it in queued work.
FakeWindowSystem::Entry* FakeWindowSystem::find(quint32 id) {
    for (Entry& entry : m_windows) {
        if (entry.description.id == id)
            return &entry;
    }
    return nullptr;
}

const FakeWindowSystem::Entry* FakeWindowSystem::find(quint32 id) const {
    return const_cast<FakeWindowSystem*>(this)->find(id);
}

std::expected<QList<WindowDescription>, PlatformError> FakeWindowSystem::visibleWindows() const {
    // Counted before the failure checks, so listReads() includes reads that failed. When both
    // failures are set, the unsupported reason is the one returned.
    ++m_listReads;
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    if (!m_listFailure.isEmpty())
        return std::unexpected(PlatformError{m_listFailure});
    QList<WindowDescription> windows;
    for (const Entry& entry : m_windows) {
        if (!entry.description.minimized)
            windows.append(entry.description);
    }
    return windows;
}

std::expected<QList<WindowDescription>, PlatformError> FakeWindowSystem::clientWindows() const {
    ++m_listReads;
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    if (!m_listFailure.isEmpty())
        return std::unexpected(PlatformError{m_listFailure});
    QList<WindowDescription> windows;
    for (const Entry& entry : m_windows) {
        WindowDescription description = entry.description;
        // A minimised window stays in this list but is reported as off screen, whatever the test
        // put in its description.
        description.onScreen = description.onScreen && !description.minimized;
        windows.append(description);
    }
    return windows;
}

std::expected<void, PlatformError> FakeWindowSystem::restore(quint32 id) {
    // Logged before any check, so a request that fails still shows up in requests(). Restoring
    // neither moves the window to the front nor makes it active; activate() does both.
    m_requests.append({Request::Kind::restore, id, std::nullopt, std::nullopt, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    if (!find(id))
        return std::unexpected(gone());
    setMinimized(id, false);
    return {};
}

std::expected<void, PlatformError> FakeWindowSystem::close(quint32 id) {
    m_requests.append({Request::Kind::close, id, std::nullopt, std::nullopt, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    if (!find(id))
        return std::unexpected(gone());
    // A window marked to stay open still yields success: the result says the request was
    // delivered, not that the window went away. The behaviour mode plays no part in closing.
    if (!m_keepsOpen.contains(id))
        removeWindow(id);
    return {};
}

std::expected<void, PlatformError> FakeWindowSystem::setFullScreen(quint32 id, bool fullScreen) {
    m_requests.append({Request::Kind::fullScreen, id, std::nullopt, std::nullopt, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    Entry* entry = find(id);
    if (!entry)
        return std::unexpected(gone());
    entry->description.fullScreen = fullScreen;
    return {};
}

// The window need not exist yet, so an unknown id is no error, and the call leaves no entry in
// requests(). Later calls for the same id add to the earlier states instead of replacing them.
std::expected<void, PlatformError> FakeWindowSystem::setStatesBeforeMapping(quint32 id,
                                                                            const QList<State>& states) {
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    QList<State>& held = m_statesBeforeMapping[id];
    for (const State state : states)
        if (!held.contains(state))
            held.append(state);
    return {};
}

void FakeWindowSystem::setKeepsOpenOnClose(quint32 id, bool keepsOpen) {
    if (keepsOpen)
        m_keepsOpen.insert(id);
    else
        m_keepsOpen.remove(id);
}

std::optional<WindowDescription> FakeWindowSystem::window(quint32 id) const {
    if (const Entry* entry = find(id))
        return entry->description;
    return std::nullopt;
}

std::optional<ProcessState> FakeWindowSystem::process(qint64 pid) const {
    const auto it = m_processes.constFind(pid);
    if (it == m_processes.cend())
        return std::nullopt;
    return *it;
}

// Gives the frame its new size first and its position second, since the clamping at the end needs
// the final size. A part that was not given keeps its old value. A window that closed before a
// late change came due is skipped.
void FakeWindowSystem::apply(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) {
    Entry* entry = find(id);
    if (!entry)
        return;
    WindowDescription& window = entry->description;
    QRect frame = window.frame;
    if (size) {
        // A client with increments takes the largest size of whole steps that fits.
        const QSize step = window.resizeIncrement;
        // Rounds down to whole steps but never below one step: with a step of 8, a width of 645
        // becomes 640 and a width of 5 becomes 8. The inner max keeps the remainder from dividing
        // by zero when the window has no increment, and a step of 1 leaves the width as asked.
        const int width = std::max(step.width(), size->width() - size->width() % std::max(1, step.width()));
        const int height = std::max(step.height(), size->height() - size->height() % std::max(1, step.height()));
        frame.setSize(QSize(width, height));
    }
    if (position)
        frame.moveTopLeft(*position);
    if (entry->behaviour.mode == Behaviour::Mode::clamps && entry->behaviour.area.isValid()) {
        const QRect& area = entry->behaviour.area;
        // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 999, a frame 300
        // wide can start at 700 at most. The inner max keeps the upper bound from falling below
        // the lower one, which std::clamp requires, so a frame wider than the area lines up with
        // its left edge. The size is not reduced.
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    window.frame = frame;
    // Any applied move or resize ends the maximised state, even one that leaves the frame where it
    // was.
    window.maximizedVertically = false;
    window.maximizedHorizontally = false;
}

std::expected<void, PlatformError> FakeWindowSystem::maximize(quint32 id, bool vertically, bool horizontally) {
    m_requests.append({Request::Kind::maximize, id, std::nullopt, std::nullopt, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    Entry* entry = find(id);
    if (!entry)
        return std::unexpected(gone());
    if (entry->behaviour.mode == Behaviour::Mode::refuses)
        return std::unexpected(PlatformError{QStringLiteral("The window manager refused to maximise the window.")});
    // Only refusing and never settling matter here; the other modes maximise at once, without
    // delay or clamping.
    if (entry->behaviour.mode == Behaviour::Mode::neverSettles)
        return {};
    WindowDescription& window = entry->description;
    // The monitor is the one that holds the centre of the frame. A window centred off every
    // monitor gets the first one's work area, and with no monitors it keeps its frame.
    QRect area = m_displays.isEmpty() ? window.frame : m_displays.first().workArea;
    for (const DisplayArea& display : std::as_const(m_displays)) {
        if (display.frame.contains(window.frame.center()))
            area = display.workArea;
    }
    if (vertically) {
        // setTop() and setBottom() move one edge each, so the height changes while the horizontal
        // extent stays. On the default monitor the window ends up at y 25 with a height of 875.
        window.frame.setTop(area.top());
        window.frame.setBottom(area.bottom());
        window.maximizedVertically = true;
    }
    if (horizontally) {
        window.frame.setLeft(area.left());
        window.frame.setRight(area.right());
        window.maximizedHorizontally = true;
    }
    return {};
}

std::expected<void, PlatformError>
FakeWindowSystem::moveResize(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) {
    m_requests.append({Request::Kind::moveResize, id, position, size, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    Entry* entry = find(id);
    if (!entry)
        return std::unexpected(gone());
    switch (entry->behaviour.mode) {
    case Behaviour::Mode::immediate:
    case Behaviour::Mode::clamps:
        apply(id, position, size);
        break;
    case Behaviour::Mode::settlesLate:
        // Captures the id and not the entry, which may have moved or gone by the time the clock
        // gets there.
        at(entry->behaviour.delay, [this, id, position, size] { apply(id, position, size); });
        break;
    case Behaviour::Mode::neverSettles:
        break;
    case Behaviour::Mode::refuses:
        return std::unexpected(PlatformError{QStringLiteral("The window manager refused to move the window.")});
    case Behaviour::Mode::vanishes:
        // The entry pointer is dangling from here on. The caller still gets success and learns of
        // the loss only by looking the window up again.
        removeWindow(id);
        break;
    }
    return {};
}

std::expected<void, PlatformError> FakeWindowSystem::activate(quint32 id) {
    m_requests.append({Request::Kind::activate, id, std::nullopt, std::nullopt, m_now});
    if (!m_unsupportedReason.isEmpty())
        return std::unexpected(PlatformError{m_unsupportedReason});
    if (!find(id))
        return std::unexpected(gone());
    // Shared by the immediate and the late case, so it searches afresh and does nothing if the
    // window has closed meanwhile.
    auto bringForward = [this, id] {
        const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                     [id](const Entry& entry) { return entry.description.id == id; });
        if (it == m_windows.end())
            return;
        // Copied out before the erase, which destroys the original. Coming forward also restores a
        // minimised window.
        Entry entry = *it;
        entry.description.minimized = false;
        m_windows.erase(it);
        m_windows.prepend(entry);
        m_active = id;
    };
    switch (m_activation) {
    case Activation::immediate:
        bringForward();
        break;
    case Activation::late:
        at(m_activationDelay, bringForward);
        break;
    case Activation::ignored:
        break;
    case Activation::refused:
        return std::unexpected(PlatformError{QStringLiteral("The window manager refused to activate the window.")});
    }
    return {};
}

std::expected<void, PlatformError> FakeWindowSystem::minimize(quint32 id) {
    m_requests.append({Request::Kind::minimize, id, std::nullopt, std::nullopt, m_now});
    Entry* entry = find(id);
    if (!entry)
        return std::unexpected(gone());
    entry->description.minimized = true;
    // A minimised window cannot stay active, and no other window takes over the focus.
    if (m_active == id)
        m_active.reset();
    return {};
}

namespace {

// Holds one watcher's registration and drops it on destruction. The weak pointer lets the handle
// outlive the window system: the map is then gone and there is nothing to erase.
class FakeActiveWindowWatch final : public WindowSystem::ActiveWindowWatch {
public:
    using Watchers = std::map<quint64, std::function<void(std::optional<quint32>)>>;
    FakeActiveWindowWatch(std::weak_ptr<Watchers> watchers, quint64 id)
        : m_watchers(std::move(watchers))
        , m_id(id) {}
    ~FakeActiveWindowWatch() override {
        if (const auto watchers = m_watchers.lock())
            watchers->erase(m_id);
    }

private:
    std::weak_ptr<Watchers> m_watchers;
    quint64 m_id;
};

} // namespace

std::unique_ptr<WindowSystem::ActiveWindowWatch>
FakeWindowSystem::watchActiveWindow(std::function<void(std::optional<quint32>)> changed) {
    // Numbers are not reused, so an old handle cannot erase a newer watcher.
    const quint64 id = m_nextWatcher++;
    m_activeWatchers->emplace(id, std::move(changed));
    return std::make_unique<FakeActiveWindowWatch>(m_activeWatchers, id);
}

void FakeWindowSystem::setActiveWindow(std::optional<quint32> id) {
    if (m_active == id)
        return;
    // Set before the watchers run, so one that asks activeWindow() gets the new answer. The id is
    // not checked against the window list.
    m_active = id;
    // A copy: a watcher may stop its own watch.
    const auto watchers = *m_activeWatchers;
    for (const auto& [key, changed] : watchers) {
        // Skips a watcher that an earlier one in this round has stopped, since the copy still
        // lists it.
        if (m_activeWatchers->contains(key))
            changed(id);
    }
}

void FakeWindowSystem::addWindow(const WindowDescription& window) {
    addWindow(window, Behaviour{});
}

void FakeWindowSystem::addWindow(const WindowDescription& window, Behaviour behaviour) {
    // Adding an id that is already open replaces that window and moves it to the front; if it was
    // active, the focus is cleared.
    removeWindow(window.id);
    m_windows.prepend(Entry{window, behaviour});
    if (window.pid > 0 && !m_processes.contains(window.pid))
        m_processes.insert(window.pid, ProcessState{QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC), false});
}

// The process, the mark for staying open and the recorded states are kept, so they apply again if
// the same id is added later.
void FakeWindowSystem::removeWindow(quint32 id) {
    m_windows.removeIf([id](const Entry& entry) { return entry.description.id == id; });
    if (m_active == id)
        m_active.reset();
}

// Sets the frame exactly as given: no increments, no clamping, no log entry, and the maximised
// flags stay.
void FakeWindowSystem::setFrame(quint32 id, const QRect& frame) {
    if (Entry* entry = find(id))
        entry->description.frame = frame;
}

void FakeWindowSystem::setMinimized(quint32 id, bool minimized) {
    if (Entry* entry = find(id))
        entry->description.minimized = minimized;
}

void FakeWindowSystem::setBehaviour(quint32 id, Behaviour behaviour) {
    if (Entry* entry = find(id))
        entry->behaviour = behaviour;
}

void FakeWindowSystem::setActivation(Activation activation, Milliseconds delay) {
    m_activation = activation;
    m_activationDelay = delay;
}

void FakeWindowSystem::setProcess(qint64 pid, std::optional<ProcessState> state) {
    if (state)
        m_processes.insert(pid, *state);
    else
        m_processes.remove(pid);
}

void FakeWindowSystem::at(Milliseconds delay, std::function<void()> work) {
    // The key pairs the due time with a running number, so work due at the same moment runs in the
    // order it was scheduled. A negative delay counts as zero, which keeps the clock from running
    // backwards.
    m_queue.emplace(std::make_pair(m_now + std::max(delay, Milliseconds(0)), ++m_sequence), std::move(work));
}

// The returned function points back at this object and must not be called after it is destroyed.
std::function<void(FakeWindowSystem::Milliseconds, std::function<void()>)> FakeWindowSystem::scheduler() {
    return [this](Milliseconds delay, std::function<void()> work) { at(delay, std::move(work)); };
}

void FakeWindowSystem::advance(Milliseconds duration) {
    const Milliseconds end = m_now + duration;
    while (!m_queue.empty() && m_queue.begin()->first.first <= end) {
        // Taken off the queue before it runs, so the work can schedule more without disturbing the
        // loop. The clock stands at its due time meanwhile: in advance(100) from 0, work due at 40
        // that schedules another 50 later sees it run at 90 in the same call, while one 70 later
        // waits at 110.
        auto next = m_queue.extract(m_queue.begin());
        m_now = next.key().first;
        next.mapped()();
    }
    m_now = end;
}

QList<FakeWindowSystem::Request> FakeWindowSystem::moveResizeRequests() const {
    QList<Request> requests;
    for (const Request& request : m_requests) {
        if (request.kind == Request::Kind::moveResize)
            requests.append(request);
    }
    return requests;
}

} // namespace talvorn::platform
