/*
 * Lists, watches and controls other clients' windows over one XCB connection, following the EWMH
 * and ICCCM conventions. Methods that talk to the server first pass through unavailable(), then
 * send their requests together and collect the replies through a Batch, so several answers share
 * one wait and one deadline. Changes check that the window exists, and apart from restore() and
 * setStatesBeforeMapping() they go to the window manager as client messages on the root window.
 * listed() and window() share owner()'s cache of names, and moveResize() keeps what it learns
 * about decorations for later calls.
 */
#include "platform/windows/WindowSystemXcb.h"

#include "platform/apps/ApplicationIdentity.h"
#include "platform/windows/WindowManagerEcho.h"
#include "platform/windows/XcbWindowReading.h"
#include "platform/x11/PendingRequests.h"
#include "platform/x11/XcbClientProcess.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <vector>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace talvorn::platform {

using namespace xcbwindows;

namespace {

// The value _NET_WM_DESKTOP holds for a window that is on every desktop; it is compared before the
// ordinary desktop number.
constexpr quint32 allDesktops = 0xffffffff;
// The X protocol's number for NorthWestGravity, which goes in the lowest byte of the flags of
// _NET_MOVERESIZE_WINDOW.
constexpr quint32 gravityNorthWest = 1;
// The source indication of a pager or taskbar: the user asked through a tool, so window managers
// honour it without focus-stealing prevention.
constexpr quint32 sourcePager = 2;
// ICCCM's IconicState, the one value a WM_CHANGE_STATE message carries.
constexpr quint32 iconicState = 3;

PlatformError lostConnection() {
    return {QStringLiteral("The connection to the X server was lost, so TALVORN cannot reach other windows "
                           "until it starts again.")};
}

// Sends what was asked; a connection lost meanwhile is the failure the caller reports.
template <typename Connection>
std::expected<void, PlatformError> flushed(Connection& x) {
    // XCB only queues requests, so without this flush a message could sit in the buffer until
    // something else is sent. Success means the request left for the server, not that the window
    // manager carried it out.
    xcb_flush(x.get());
    if (x.isLost())
        return std::unexpected(lostConnection());
    return {};
}

// A missing value and the window number 0 both mean that nothing has the focus, so callers see one
// form of "none".
std::optional<quint32> activeIn(const xcb_get_property_reply_t* reply) {
    const QList<quint32> values = cardinals(reply);
    return values.isEmpty() || values.first() == XCB_WINDOW_NONE ? std::nullopt : std::optional(values.first());
}

PlatformError windowGone() {
    return {QStringLiteral("The window is no longer open.")};
}

// `window` is the window the message is about, while the event itself is delivered to the root.
// The two substructure masks are what EWMH prescribes: the window manager has selected them on the
// root and so receives the event. The event struct has the 32 bytes that xcb_send_event reads.
// Nothing is flushed here, so messages sent in a row keep their order and leave together.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                const std::array<quint32, 5>& data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

// The span views the same table the constructor walks, so names and atoms agree in number and
// order.
std::span<const char* const> WindowSystemXcb::atomNamesAsked() {
    return atomNames;
}

WindowSystemXcb::WindowSystemXcb(std::shared_ptr<XcbEventDispatcher> x, const ApplicationIdentity* identity,
                                 QString procRoot)
    : m_x(std::move(x))
    , m_identity(identity)
    , m_processes(std::move(procRoot))
    , m_atoms(std::make_unique<Atoms>()) {
    // Leaves the atoms unfilled and both echoes null. Methods that use them must therefore go
    // through unavailable() first.
    if (!m_x || m_x->isLost())
        return;
    xcb_connection_t* c = m_x->get();
    // A cookie exists only for an atom the connection did not already have. The requests are sent
    // in one loop and awaited in a second, so many unknown names cost about one round trip instead
    // of one each.
    std::array<std::optional<xcb_intern_atom_cookie_t>, atomCount> cookies{};
    for (std::size_t i = 0; i < atomCount; ++i) {
        m_atoms->atoms[i] = m_x->connection().keptAtom(atomNames[i]);
        // The 0 asks the server to create a missing atom. The number is then already right for a
        // window manager that starts later and uses the same name.
        if (m_atoms->atoms[i] == XCB_ATOM_NONE)
            cookies[i] = xcb_intern_atom(c, 0, quint16(std::strlen(atomNames[i])), atomNames[i]);
    }
    Batch batch(c);
    for (std::size_t i = 0; i < atomCount; ++i) {
        if (!cookies[i])
            continue;
        if (const auto reply = batch.await<xcb_intern_atom_reply_t>(cookies[i]->sequence))
            m_atoms->atoms[i] = reply->atom;
    }
    // Two echoes, because moveResize() has to tell an answer to a question asked before its
    // restore request from an answer to one asked after it.
    m_echoBefore = std::make_unique<WindowManagerEcho>(m_x, (*m_atoms)[requestFrameExtents], (*m_atoms)[frameExtents]);
    m_echoAfter = std::make_unique<WindowManagerEcho>(m_x, (*m_atoms)[requestFrameExtents], (*m_atoms)[frameExtents]);
}

WindowSystemXcb::~WindowSystemXcb() = default;

// Rests on the connection alone; a session whose window manager publishes no window list is
// reported by listed().
bool WindowSystemXcb::canManageWindows() const {
    return m_x && !m_x->isLost();
}

QString WindowSystemXcb::unsupportedReason() const {
    if (const std::optional<PlatformError> error = unavailable())
        return error->message;
    return {};
}

// The common gate of the methods that use the connection. The null test comes first because the
// second test goes through the pointer.
std::optional<PlatformError> WindowSystemXcb::unavailable() const {
    if (!m_x)
        return PlatformError{QStringLiteral("No X server answered, so TALVORN cannot reach other windows.")};
    if (m_x->isLost())
        return lostConnection();
    return std::nullopt;
}

// Names a window's application from the best source that answers: the identity service, then the
// window's class, then the process's comm file, then a fixed text. The result is cached by window
// id, since looking it up can read files and make requests. An application that is identified but
// has no name keeps its id and takes the name from the next source.
WindowSystemXcb::Owner WindowSystemXcb::owner(quint32 id, qint64 pid, const QString& className) const {
    if (const auto known = m_owners.constFind(id); known != m_owners.cend())
        return *known;
    Owner owner;
    if (m_identity) {
        if (const std::optional<QString> application = m_identity->identifyWindow(id)) {
            owner.applicationId = *application;
            owner.name = m_identity->applicationName(*application).value_or(QString());
        }
    }
    if (owner.name.isEmpty())
        owner.name = className;
    if (owner.name.isEmpty() && pid > 0) {
        // Reached only with a positive pid, so the path always names a process folder. trimmed()
        // drops the newline that ends the file.
        QFile comm(m_processes.root() + QStringLiteral("/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly))
            owner.name = QString::fromUtf8(comm.read(256)).trimmed();
    }
    if (owner.name.isEmpty())
        owner.name = QStringLiteral("Unknown Application");
    m_owners.insert(id, owner);
    return owner;
}

std::expected<QList<WindowDescription>, PlatformError> WindowSystemXcb::visibleWindows() const {
    return listed(false);
}

std::expected<QList<WindowDescription>, PlatformError> WindowSystemXcb::clientWindows() const {
    return listed(true);
}

// listed() must finish before the result is built. Written inside the braces, `active` would be
// copied first, as members are initialised from left to right, and would still be empty.
WindowSystem::FocusAndWindows WindowSystemXcb::focusAndVisibleWindows() const {
    std::optional<quint32> active;
    auto windows = listed(false, &active);
    return {active, std::move(windows)};
}

// The shared reader behind visibleWindows(), clientWindows() and focusAndVisibleWindows(). It
// works in two waves, first the root's lists and then the windows named there, because the second
// needs the ids from the first. With `active` given, the focus is asked in the first wave and
// costs no extra round trip.
std::expected<QList<WindowDescription>, PlatformError> WindowSystemXcb::listed(bool everyDesktop,
                                                                               std::optional<quint32>* active) const {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const xcb_window_t root = m_x->root();
    const bool resourceExtension = hasClientProcesses(c);

    const auto stackingCookie = property(c, root, atoms[clientListStacking], 4096);
    const auto clientsCookie = property(c, root, atoms[clientList], 4096);
    const auto desktopCookie = property(c, root, atoms[currentDesktop], 1);
    // Left zeroed when no focus is wanted; the same test guards the await below, so this empty
    // cookie is never waited for.
    xcb_get_property_cookie_t activeCookie{};
    if (active)
        activeCookie = property(c, root, atoms[activeWindowAtom], 1);
    Batch first(c);
    const auto stacking = first.await<xcb_get_property_reply_t>(stackingCookie.sequence);
    const auto clients = first.await<xcb_get_property_reply_t>(clientsCookie.sequence);
    const auto desktopReply = first.await<xcb_get_property_reply_t>(desktopCookie.sequence);
    // Stored before the checks that can return an error, so the caller has the focus even when the
    // window list fails.
    if (active)
        *active = activeIn(first.await<xcb_get_property_reply_t>(activeCookie.sequence).get());
    // A reply of type None means the property does not exist, which differs from an existing but
    // empty list. An empty list is a valid answer and yields no windows, while two absent lists
    // are an error.
    const bool hasStacking = stacking && stacking->type != XCB_ATOM_NONE;
    if (!hasStacking && (!clients || clients->type == XCB_ATOM_NONE))
        return std::unexpected(PlatformError{
            first.expired() ? QStringLiteral("The X server did not answer in time, so the window list could "
                                             "not be read.")
                            : QStringLiteral("The window manager publishes no window list, so TALVORN "
                                             "cannot list other windows.")});
    const QList<quint32> desktops = cardinals(desktopReply.get());
    const std::optional<quint32> current = desktops.isEmpty() ? std::nullopt : std::optional(desktops.first());

    // Bottom to top in the property; front first in the answer. Xfwm4 advertises the stacking list
    // but leaves it out until its first restack: the plain list is then put in the order of the
    // windows' frames on the screen.
    QList<quint32> ids = hasStacking ? cardinals(stacking.get()) : stackedByFrames(c, root, cardinals(clients.get()));
    std::reverse(ids.begin(), ids.end());
    // Requests for all windows are queued before the first reply is awaited. Thirty windows then
    // wait for about one round trip, not thirty.
    std::vector<Pending> pending;
    pending.reserve(std::size_t(ids.size()));
    for (const quint32 id : ids)
        pending.push_back(request(c, atoms, root, id, resourceExtension));
    Batch batch(c);
    std::vector<ReadWindow> shown;
    for (const Pending& p : pending) {
        // A window may close between the reading of the list and this point. It then gives no
        // result and is skipped, without failing the list.
        std::optional<ReadWindow> read = collect(atoms, batch, p, resourceExtension);
        if (!read || !read->normalOrDialog)
            continue;
        // Doubt counts in the window's favour: one without a desktop number, or a session without
        // a current desktop, passes. With desktop 1 current, windows on 1 and on 0xffffffff pass
        // and one on 0 does not.
        const bool onCurrentDesktop =
            !read->desktop || !current || *read->desktop == allDesktops || *read->desktop == *current;
        // Set for both kinds of listing, so a caller of clientWindows() can still tell which
        // windows are on the screen.
        read->description.onScreen = read->viewable && onCurrentDesktop && !read->description.minimized;
        if (!everyDesktop && !read->description.onScreen)
            continue;
        shown.push_back(std::move(*read));
    }
    // Once the deadline has passed, a window missing from `shown` may merely not have been read.
    // The whole list is refused rather than returned with gaps.
    if (batch.expired())
        return std::unexpected(
            PlatformError{QStringLiteral("The X server did not answer in time, so the window list could not be read.")});
    // Named only once every reply is in: naming reads files and makes requests of its own, which must
    // not eat into the batch's deadline.
    QList<WindowDescription> windows;
    for (ReadWindow& read : shown) {
        const Owner o = owner(read.description.id, read.description.pid, read.className);
        read.description.ownerName = o.name;
        read.description.applicationId = o.applicationId;
        windows.append(read.description);
    }
    // Forget the owners of windows that closed; ids are reused.
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        // `ids` holds the windows skipped above too, so an owner cached for a minimised window or
        // one on another desktop survives this pass. erase() returns the next position, which is
        // why only the other branch advances.
        if (ids.contains(it.key()))
            ++it;
        else
            it = m_owners.erase(it);
    }
    return windows;
}

std::optional<WindowDescription> WindowSystemXcb::window(quint32 id) const {
    if (unavailable())
        return std::nullopt;
    xcb_connection_t* c = m_x->get();
    const bool resourceExtension = hasClientProcesses(c);
    // Only a window the window manager manages counts: a client's other windows are not ours to move.
    // Either list: openbox names a new window in its stacking list a moment before its plain one.
    const auto listCookie = property(c, m_x->root(), (*m_atoms)[clientList], 4096);
    const auto stackingCookie = property(c, m_x->root(), (*m_atoms)[clientListStacking], 4096);
    // Queued before it is known whether the window is managed, so membership and description
    // arrive in one round trip; the membership test below then decides whether the description is
    // used.
    const Pending p = request(c, *m_atoms, m_x->root(), id, resourceExtension);
    Batch batch(c);
    const auto list = batch.await<xcb_get_property_reply_t>(listCookie.sequence);
    const auto stacking = batch.await<xcb_get_property_reply_t>(stackingCookie.sequence);
    std::optional<ReadWindow> read = collect(*m_atoms, batch, p, resourceExtension);
    if (!read || !(cardinals(list.get()).contains(id) || cardinals(stacking.get()).contains(id)))
        return std::nullopt;
    // The current desktop is not asked here, unlike in listed(): the answer rests on the window
    // being viewable and not minimised.
    read->description.onScreen = read->viewable && !read->description.minimized;
    const Owner o = owner(id, read->description.pid, read->className);
    read->description.ownerName = o.name;
    read->description.applicationId = o.applicationId;
    return read->description;
}

std::optional<quint32> WindowSystemXcb::activeWindow() const {
    if (unavailable())
        return std::nullopt;
    xcb_connection_t* c = m_x->get();
    const auto cookie = property(c, m_x->root(), (*m_atoms)[activeWindowAtom], 1);
    Batch batch(c);
    return activeIn(batch.await<xcb_get_property_reply_t>(cookie.sequence).get());
}

// Starts at the window the server sends keys to and climbs its parents. If the focus is on a child
// of `window`, the first step compares the child, the second its parent, and the answer is true.
// Reaching the root first means the keys go elsewhere.
std::optional<bool> WindowSystemXcb::holdsKeyboard(quint32 window) const {
    if (unavailable())
        return std::nullopt;
    xcb_connection_t* c = m_x->get();
    const auto focusCookie = xcb_get_input_focus(c);
    Batch batch(c);
    const auto focus = batch.await<xcb_get_input_focus_reply_t>(focusCookie.sequence);
    if (!focus)
        return std::nullopt;
    // The focus may sit on a window inside ours (a native child); its ancestors are read up to the
    // root. A toolkit nests its windows a few levels deep at most.
    xcb_window_t current = focus->focus;
    // Each step is a round trip with a Batch of its own, so the cap bounds the waiting as well as
    // the climb.
    for (int depth = 0; depth < 16; ++depth) {
        if (current == window)
            return true;
        if (current == XCB_NONE || current == XCB_INPUT_FOCUS_POINTER_ROOT || current == m_x->root())
            return false;
        const auto treeCookie = xcb_query_tree(c, current);
        Batch up(c);
        const auto tree = up.await<xcb_query_tree_reply_t>(treeCookie.sequence);
        // Without a timeout, a missing reply means that the window could not be queried, as when
        // it has just closed, and the answer is no. After a timeout the answer is unknown, which
        // callers can tell apart.
        if (!tree)
            return up.expired() ? std::nullopt : std::optional(false);
        current = tree->parent;
    }
    return false;
}

namespace {

// Carries nothing but the subscription, so destroying the watch ends the calls.
class ActiveWindowWatchXcb final : public WindowSystem::ActiveWindowWatch {
public:
    std::unique_ptr<XcbEventDispatcher::Subscription> subscription;
};

} // namespace

std::unique_ptr<WindowSystem::ActiveWindowWatch>
WindowSystemXcb::watchActiveWindow(std::function<void(std::optional<quint32>)> changed) {
    if (unavailable() || !changed)
        return nullptr;
    auto watch = std::make_unique<ActiveWindowWatchXcb>();
    const xcb_atom_t atom = (*m_atoms)[activeWindowAtom];
    // The last answer, so a window manager that writes the same window again (icewm does on every
    // click) calls nobody.
    auto last = std::make_shared<std::optional<std::optional<quint32>>>();
    // The handler captures `this` and calls activeWindow(), which is why the watch must not
    // outlive this object. `last` is shared because the handler's own captures are constant, while
    // the remembered answer has to change from one event to the next.
    watch->subscription = m_x->subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::propertyChange(m_x->root())},
        .onEvent =
            [this, atom, last, changed = std::move(changed)](const xcb_generic_event_t& event) {
                // The filter lets through changes to any property of the root; only the one naming
                // the active window matters here. This test comes before the read, so unrelated
                // changes cost no round trip.
                if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom != atom)
                    return;
                // The event tells that the property changed but not its value, so the value is
                // read again.
                const std::optional<quint32> now = activeWindow();
                // The outer optional is empty until the first event, so that event is always
                // reported, even when it says that nothing has the focus. After it, window 7
                // followed by window 7 calls nobody, while 7 followed by none does.
                if (*last && **last == now)
                    return;
                *last = now;
                changed(now);
            },
        .onConnectionLost = {},
    });
    return watch;
}

// Builds the areas in stages: monitor frames from RandR, then bands taken off for panels, then the
// window manager's own work area when there is a single monitor, and last the sorting. The stages
// depend on this order, since each narrows what the one before left.
QList<DisplayArea> WindowSystemXcb::displays() const {
    if (unavailable())
        return {};
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const xcb_window_t root = m_x->root();
    // The data belongs to XCB's own cache and must not be freed.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const bool hasRandr = randr && randr->present;

    const auto rootGeometryCookie = xcb_get_geometry(c, root);
    xcb_randr_get_monitors_cookie_t monitorsCookie{};
    // The 1 asks for active monitors only. The cookie is awaited under the same hasRandr test, so
    // a session without RandR does not wait for a reply that was never requested.
    if (hasRandr)
        monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    const auto clientsCookie = property(c, root, atoms[clientList], 4096);
    // Room for 64 desktops, each with four numbers: x, y, width and height.
    const auto workAreaCookie = property(c, root, atoms[workArea], 4 * 64);
    const auto desktopCookie = property(c, root, atoms[currentDesktop], 1);
    Batch batch(c);
    const auto rootGeometry = batch.await<xcb_get_geometry_reply_t>(rootGeometryCookie.sequence);
    Reply<xcb_randr_get_monitors_reply_t> monitors;
    if (hasRandr)
        monitors = batch.await<xcb_randr_get_monitors_reply_t>(monitorsCookie.sequence);
    const QList<quint32> clients = cardinals(batch.await<xcb_get_property_reply_t>(clientsCookie.sequence).get());
    const QList<quint32> workAreas = cardinals(batch.await<xcb_get_property_reply_t>(workAreaCookie.sequence).get());
    const QList<quint32> desktop = cardinals(batch.await<xcb_get_property_reply_t>(desktopCookie.sequence).get());
    if (!rootGeometry)
        return {};
    const QRect screen(0, 0, rootGeometry->width, rootGeometry->height);

    struct Monitor {
        DisplayArea area;
        bool primary = false;
    };
    std::vector<Monitor> found;
    std::vector<xcb_get_atom_name_cookie_t> names;
    if (monitors) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* info = it.data;
            Monitor monitor;
            monitor.area.frame = QRect(info->x, info->y, info->width, info->height);
            const int outputs = xcb_randr_monitor_info_outputs_length(info);
            // The first output's id identifies the monitor; one without outputs takes the atom of
            // its name instead.
            monitor.area.id = outputs > 0 ? xcb_randr_monitor_info_outputs(info)[0] : info->name;
            monitor.primary = info->primary;
            // `found` and `names` grow together, so names[i] belongs to found[i] when the replies
            // are read. Pushing to one without the other would give monitors each other's names.
            if (!monitor.area.frame.isEmpty()) {
                found.push_back(monitor);
                names.push_back(xcb_get_atom_name(c, info->name));
            }
        }
    }
    // Each panel's strut reserves a band along one edge of the whole screen, over a span of the other
    // axis; it shortens the monitors that the band overlaps. Asked with the monitors' names, in one
    // round trip: a hot key waits on every one.
    std::vector<xcb_get_property_cookie_t> partial;
    // Filled in step with `partial`, so the same index means the same client in both.
    std::vector<xcb_get_property_cookie_t> plain;
    for (const quint32 client : clients) {
        partial.push_back(property(c, client, atoms[strutPartial], 12));
        plain.push_back(property(c, client, atoms[strut], 4));
    }
    Batch struts(c);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto name = struts.await<xcb_get_atom_name_reply_t>(names[i].sequence))
            found[i].area.name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                   xcb_get_atom_name_name_length(name.get()));
    }
    // Without RandR monitors the whole X screen counts as one primary monitor, which keeps the
    // result from being empty while the root answers.
    if (found.empty())
        found.push_back(Monitor{DisplayArea{1, screen, screen}, true});
    // The bands only ever shrink the work area, so it must start as the full frame.
    for (Monitor& monitor : found)
        monitor.area.workArea = monitor.area.frame;
    for (std::size_t i = 0; i < partial.size(); ++i) {
        // Both replies are taken even when the first is enough, since XCB keeps a reply in memory
        // until somebody collects it.
        QList<quint32> values = cardinals(struts.await<xcb_get_property_reply_t>(partial[i].sequence).get());
        const QList<quint32> fallback = cardinals(struts.await<xcb_get_property_reply_t>(plain[i].sequence).get());
        if (values.size() < 12 && fallback.size() >= 4) {
            values = fallback;
            // A plain strut spans its whole edge.
            values << 0 << quint32(screen.height() - 1) << 0 << quint32(screen.height() - 1) << 0
                   << quint32(screen.width() - 1) << 0 << quint32(screen.width() - 1);
        }
        if (values.size() < 12)
            continue;
        // In the property's order: left, right, top, bottom. The first four values are thicknesses
        // measured from the edge of the whole screen, the other eight the start and end of each
        // band, both inclusive. A top strut of 30 over x 1920 to 3839 gives a band from y 0 to 29;
        // the monitor on the right then starts its work area at y 30, and one covering x 0 to 1919
        // keeps its own.
        const QRect bands[4] = {
            QRect(QPoint(0, int(values[4])), QPoint(int(values[0]) - 1, int(values[5]))),
            QRect(QPoint(screen.width() - int(values[1]), int(values[6])), QPoint(screen.width() - 1, int(values[7]))),
            QRect(QPoint(int(values[8]), 0), QPoint(int(values[9]), int(values[2]) - 1)),
            QRect(QPoint(int(values[10]), screen.height() - int(values[3])), QPoint(int(values[11]), screen.height() - 1)),
        };
        for (Monitor& monitor : found) {
            QRect& area = monitor.area.workArea;
            for (int edge = 0; edge < 4; ++edge) {
                // A thickness of 0 reserves nothing on that edge. The test uses the monitor's
                // frame, not its shrunken work area, so the order in which panels are listed does
                // not change the result.
                if (values[edge] == 0 || !bands[edge].intersects(monitor.area.frame))
                    continue;
                // max and min keep the tightest limit, so panels on one edge do not add up. Top
                // struts of 30 and 50 leave the area starting at y 50, not 80, because both are
                // measured from the screen's edge.
                if (edge == 0)
                    area.setLeft(std::max(area.left(), bands[0].right() + 1));
                else if (edge == 1)
                    area.setRight(std::min(area.right(), bands[1].left() - 1));
                else if (edge == 2)
                    area.setTop(std::max(area.top(), bands[2].bottom() + 1));
                else
                    area.setBottom(std::min(area.bottom(), bands[3].top() - 1));
            }
        }
    }
    // With a single monitor the window manager's own work area is right, and also holds margins the
    // window manager keeps without a strut.
    if (found.size() == 1 && !desktop.isEmpty() && workAreas.size() >= qsizetype(desktop.first() * 4 + 4)) {
        // The property lists the desktops one after another, four numbers each: desktop 1 starts
        // at index 4 and needs at least 8 values.
        const qsizetype at = qsizetype(desktop.first()) * 4;
        const QRect managerArea{int(workAreas[at]), int(workAreas[at + 1]), int(workAreas[at + 2]),
                                int(workAreas[at + 3])};
        // The intersection keeps whichever limit is tighter on each side. If the two areas do not
        // overlap, the one worked out from the struts stays.
        const QRect both = found.front().area.workArea.intersected(managerArea);
        if (!both.isEmpty())
            found.front().area.workArea = both;
    }

    // A primary monitor at x 1920 comes before another at x 0. The others go left to right, and
    // those with the same x from top to bottom.
    std::stable_sort(found.begin(), found.end(), [](const Monitor& a, const Monitor& b) {
        if (a.primary != b.primary)
            return a.primary;
        if (a.area.frame.x() != b.area.frame.x())
            return a.area.frame.x() < b.area.frame.x();
        return a.area.frame.y() < b.area.frame.y();
    });
    QList<DisplayArea> areas;
    for (const Monitor& monitor : found)
        areas.append(monitor.area);
    return areas;
}

std::optional<ProcessState> WindowSystemXcb::process(qint64 pid) const {
    if (pid <= 0)
        return std::nullopt;
    // A process that has ended but can still be read is returned with its terminated flag set;
    // nothing is returned only when the table has no entry to read.
    const std::optional<ProcProcessTable::Process> read = m_processes.read(pid);
    if (!read)
        return std::nullopt;
    return ProcessState{read->launchDate, read->isTerminated()};
}

// Works out the geometry the window manager expects from the outer frame the caller wants. A
// maximised or full-screen window is first taken out of that state, and its restored decorations
// are taken from memory or waited for, since the size depends on them. Asking for neither position
// nor size succeeds without sending anything.
std::expected<void, PlatformError>
WindowSystemXcb::moveResize(quint32 id, std::optional<QPoint> position, std::optional<QSize> size) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    if (!position && !size)
        return {};
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto stateCookie = property(c, id, atoms[wmState]);
    const auto frameCookie = property(c, id, atoms[frameExtents], 4);
    const auto gtkCookie = property(c, id, atoms[gtkFrameExtents], 4);
    const auto checkCookie = property(c, m_x->root(), atoms[supportingWmCheck], 1);
    Batch batch(c);
    const auto geometry = batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence);
    const QList<quint32> state = cardinals(batch.await<xcb_get_property_reply_t>(stateCookie.sequence).get());
    // Two opposite margins: `e` is the decoration the window manager adds outside the client
    // window, `g` the shadow that a client drawing its own frame includes inside its window. The
    // size below subtracts the first and adds the second.
    FrameExtents e = FrameExtents::from(cardinals(batch.await<xcb_get_property_reply_t>(frameCookie.sequence).get()));
    const FrameExtents g =
        FrameExtents::from(cardinals(batch.await<xcb_get_property_reply_t>(gtkCookie.sequence).get()));
    const QList<quint32> check = cardinals(batch.await<xcb_get_property_reply_t>(checkCookie.sequence).get());
    if (!geometry)
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());

    // Window managers ignore a maximised window's new geometry (openbox keeps it maximised), and its
    // decorations are thinner while maximised: the size is worked out with the extents it has once the
    // manager has taken it out of that state, which is when they change, or when the manager answers a
    // request sent after the restore (icewm keeps its borders). A manager that answered none sent before
    // it either (fluxbox) has them taken as they stand a short while after the state changed. Once a
    // restore has shown them, the new frame follows the request at once: waiting cost 17 ms under fluxbox.
    // A full-screen window is left the same way: no manager places a window while it is full screen
    // (fluxbox halves it but leaves it flagged and undecorated, icewm and xfwm4 put it back).
    auto isMaximized = [&](const QList<quint32>& values) {
        return values.contains(atoms[stateMaximizedVert]) || values.contains(atoms[stateMaximizedHorz]) ||
               values.contains(atoms[stateFullScreen]);
    };
    if (isMaximized(state)) {
        constexpr quint32 remove = 0;
        const FrameExtents maximized = e;
        // The window manager's check window, or 0 when it names none. It is part of the key for
        // remembered extents, so what was learnt under one manager is not looked up for another
        // with a different check window.
        const quint32 manager = check.value(0);
        // A hit skips both echoes and the waiting loop; the restore messages and the new geometry
        // are then sent directly one after the other.
        const std::optional<FrameExtents> known = m_restoredExtents.known(manager, maximized);
        if (!known)
            m_echoBefore->ask();
        // Sent as a message of its own because one _NET_WM_STATE message names at most two states,
        // and the next message uses both places.
        if (state.contains(atoms[stateFullScreen]))
            sendToRoot(c, m_x->root(), id, atoms[wmState], {remove, atoms[stateFullScreen], 0, sourcePager, 0});
        sendToRoot(c, m_x->root(), id, atoms[wmState],
                   {remove, atoms[stateMaximizedVert], atoms[stateMaximizedHorz], sourcePager, 0});
        // Bounds the wait for a manager that never restores the window; the geometry is sent even
        // so, worked out with the last extents held in `e`.
        const auto end = Clock::now() + replyDeadline;
        std::optional<Clock::time_point> restoredAt;
        bool settled = false;
        if (known)
            e = *known;
        else
            m_echoAfter->ask();
        // Polls about every 2 ms, asking for both echoes, the state and the extents in one round
        // trip, until the restored decorations can be relied on. The state alone is not enough, as
        // it can change before the extents do.
        while (!known && Clock::now() < end && !m_x->isLost()) {
            const auto beforeAgain = m_echoBefore->read();
            const auto afterAgain = m_echoAfter->read();
            const auto stateAgain = property(c, id, atoms[wmState]);
            const auto extentsAgain = property(c, id, atoms[frameExtents], 4);
            Batch again(c);
            const bool answers =
                WindowManagerEcho::answered(again.await<xcb_get_property_reply_t>(beforeAgain.sequence).get());
            const bool answered =
                WindowManagerEcho::answered(again.await<xcb_get_property_reply_t>(afterAgain.sequence).get());
            const QList<quint32> values = cardinals(again.await<xcb_get_property_reply_t>(stateAgain.sequence).get());
            const FrameExtents extents =
                FrameExtents::from(cardinals(again.await<xcb_get_property_reply_t>(extentsAgain.sequence).get()));
            if (!isMaximized(values)) {
                e = extents;
                if (!restoredAt)
                    restoredAt = Clock::now();
                // Any of three signs will do. The extents differ from the maximised ones, say a
                // top of 24 after 20. Or the manager has answered the question sent after the
                // restore, so equal extents are final. Or it has not answered the earlier question
                // either, and the grace time since the state changed has passed.
                settled = extents != maximized || answered ||
                          (!answers && Clock::now() - *restoredAt >= extentsGrace);
                if (settled)
                    break;
            }
            ::poll(nullptr, 0, 2);
        }
        // Only a settled result is remembered. Extents held when the deadline ran out may still be
        // the maximised ones, and later calls would use them without waiting.
        if (settled)
            m_restoredExtents.observed(manager, maximized, e);
    }

    // North-west gravity: the position names the outer frame's top-left corner; a client-side
    // shadow margin lies outside what the caller calls the frame.
    quint32 flags = gravityNorthWest | (sourcePager << 12);
    // The slots are flags, x, y, width and height. A slot whose flag bit is unset stays 0 and is
    // ignored by the manager, which is how a move leaves the size alone and a resize the position.
    std::array<quint32, 5> data{};
    if (position) {
        // Bits 8 and 9 declare x and y as present. With a shadow of 26 on the left, a frame wanted
        // at x 100 is asked for at 74. A negative result keeps its bits in the unsigned slot: -26
        // becomes 0xFFFFFFE6, which is read back as -26.
        flags |= (1u << 8) | (1u << 9);
        data[1] = quint32(position->x() - g.left);
        data[2] = quint32(position->y() - g.top);
    }
    if (size) {
        // Bits 10 and 11 declare width and height; with position and size both given the flags
        // come to 0x2F01. A wanted width of 800 with borders of 1 on each side gives a client
        // width of 798, and with shadows of 26 on each side and no borders 852. The floor of 1
        // covers a size smaller than the decorations.
        flags |= (1u << 10) | (1u << 11);
        data[3] = quint32(std::max(1, size->width() - e.left - e.right + g.left + g.right));
        data[4] = quint32(std::max(1, size->height() - e.top - e.bottom + g.top + g.bottom));
    }
    data[0] = flags;
    sendToRoot(c, m_x->root(), id, atoms[moveResizeWindow], data);
    return flushed(*m_x);
}

// Takes two round trips that cannot be joined: the root names the manager's check window, and only
// that window carries the name.
QString WindowSystemXcb::windowManagerName() const {
    if (unavailable())
        return {};
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const auto checkCookie = property(c, m_x->root(), atoms[supportingWmCheck], 1);
    Batch batch(c);
    const QList<quint32> check = cardinals(batch.await<xcb_get_property_reply_t>(checkCookie.sequence).get());
    if (check.isEmpty() || check.first() == 0)
        return {};
    const auto nameCookie = property(c, check.first(), atoms[wmName], 64);
    Batch names(c);
    return QString::fromUtf8(bytes(names.await<xcb_get_property_reply_t>(nameCookie.sequence).get())).trimmed();
}

std::expected<void, PlatformError> WindowSystemXcb::maximize(quint32 id, bool vertically, bool horizontally) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    if (!vertically && !horizontally)
        return {};
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    // Asked only to learn whether the window exists. The message goes to the root, so the server
    // would report no error for an id that is gone.
    const auto geometryCookie = xcb_get_geometry(c, id);
    Batch batch(c);
    if (!batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence))
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    constexpr quint32 add = 1;
    // One message can add two states, so both axes change in a single step. For one axis alone the
    // second slot is 0, meaning no further state.
    const quint32 first = vertically ? atoms[stateMaximizedVert] : atoms[stateMaximizedHorz];
    const quint32 second = vertically && horizontally ? atoms[stateMaximizedHorz] : 0;
    sendToRoot(c, m_x->root(), id, atoms[wmState], {add, first, second, sourcePager, 0});
    return flushed(*m_x);
}

// Asks for the focus with the data EWMH lists: the source of the request, a user time and the
// window that is active now.
std::expected<void, PlatformError> WindowSystemXcb::activate(quint32 id) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto activeCookie = property(c, m_x->root(), atoms[activeWindowAtom], 1);
    Batch batch(c);
    const auto geometry = batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence);
    const QList<quint32> active = cardinals(batch.await<xcb_get_property_reply_t>(activeCookie.sequence).get());
    if (!geometry)
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    const quint32 current = active.isEmpty() ? 0 : active.first();
    // The time of the user's last input in the focused window stands for this request's user action.
    quint32 time = XCB_CURRENT_TIME;
    // A second round trip, because the window to ask is known only from the first. Without an
    // active window, or when that window gives no time, the request goes out with
    // XCB_CURRENT_TIME.
    if (current != 0) {
        const auto timeCookie = property(c, current, atoms[userTime], 1);
        Batch timeBatch(c);
        if (const QList<quint32> values =
                cardinals(timeBatch.await<xcb_get_property_reply_t>(timeCookie.sequence).get());
            !values.isEmpty())
            time = values.first();
    }
    // A minimised window is restored by the window manager when it is activated.
    sendToRoot(c, m_x->root(), id, atoms[activeWindowAtom], {sourcePager, time, current, 0, 0});
    return flushed(*m_x);
}

// Uses ICCCM's WM_CHANGE_STATE message, the way a client asks to be made iconic, so the window
// manager does the hiding and keeps its own records right.
std::expected<void, PlatformError> WindowSystemXcb::minimize(quint32 id) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const auto geometryCookie = xcb_get_geometry(c, id);
    Batch batch(c);
    if (!batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence))
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    sendToRoot(c, m_x->root(), id, (*m_atoms)[wmChangeState], {iconicState, 0, 0, 0, 0});
    return flushed(*m_x);
}

// Maps the window instead of sending _NET_ACTIVE_WINDOW as activate() does, since that message
// would move the focus as well.
std::expected<void, PlatformError> WindowSystemXcb::restore(quint32 id) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const auto geometryCookie = xcb_get_geometry(c, id);
    Batch batch(c);
    if (!batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence))
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    // ICCCM: a client leaves the iconic state by mapping its window; the window manager, which
    // redirects the map, restores it without giving it the focus.
    xcb_map_window(c, id);
    return flushed(*m_x);
}

std::expected<void, PlatformError> WindowSystemXcb::close(quint32 id) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const auto geometryCookie = xcb_get_geometry(c, id);
    // Asked together with the geometry, so the check for WM_DELETE_WINDOW adds no round trip.
    const auto protocolsCookie = property(c, id, atoms[wmProtocols], 32);
    Batch batch(c);
    if (!batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence))
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    // A window manager closes a client that does not take WM_DELETE_WINDOW by cutting its connection,
    // which ends the application without asking it: such a window is left alone.
    const QList<quint32> protocols = cardinals(batch.await<xcb_get_property_reply_t>(protocolsCookie.sequence).get());
    if (!protocols.contains(atoms[wmDeleteWindow]))
        return std::unexpected(PlatformError{QStringLiteral("The window does not take requests to close.")});
    // The window manager passes the request on as WM_DELETE_WINDOW, so the application's own
    // confirmation (unsaved changes) still applies; nothing is killed.
    sendToRoot(c, m_x->root(), id, atoms[closeWindow], {XCB_CURRENT_TIME, sourcePager, 0, 0, 0});
    return flushed(*m_x);
}

std::expected<void, PlatformError> WindowSystemXcb::setFullScreen(quint32 id, bool fullScreen) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    xcb_connection_t* c = m_x->get();
    const auto geometryCookie = xcb_get_geometry(c, id);
    Batch batch(c);
    if (!batch.await<xcb_get_geometry_reply_t>(geometryCookie.sequence))
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    const quint32 action = fullScreen ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    // Adds or removes the state explicitly instead of toggling it, so asking twice for the same
    // thing leaves the window as it is.
    sendToRoot(c, m_x->root(), id, (*m_atoms)[wmState], {action, (*m_atoms)[stateFullScreen], 0, sourcePager, 0});
    return flushed(*m_x);
}

// Writes the properties directly, since no window manager handles the window before it is mapped.
// The steps depend on their order: the window must be known to the server, its present states are
// read, the merged list is written, and a last round trip confirms it.
std::expected<void, PlatformError> WindowSystemXcb::setStatesBeforeMapping(quint32 id,
                                                                           const QList<State>& states) {
    if (const std::optional<PlatformError> error = unavailable())
        return std::unexpected(*error);
    // Qt may still hold the request that creates the window; the server must know it first.
    sendPendingWindowRequests();
    xcb_connection_t* c = m_x->get();
    const Atoms& atoms = *m_atoms;
    const auto heldCookie = xcb_get_property(c, 0, id, atoms[wmState], XCB_ATOM_ATOM, 0, 64);
    Batch batch(c);
    const auto held = batch.await<xcb_get_property_reply_t>(heldCookie.sequence);
    if (!held)
        return std::unexpected(m_x->isLost() ? lostConnection() : windowGone());
    // Starts from the states already held because the write below replaces the whole property. A
    // state both held and asked for appears once.
    QList<quint32> wanted = cardinals(held.get());
    for (const State state : states) {
        const xcb_atom_t name = atoms[state == State::above         ? stateAbove
                                      : state == State::sticky      ? stateSticky
                                      : state == State::skipTaskbar ? stateSkipTaskbar
                                                                    : stateSkipPager];
        if (!wanted.contains(name))
            wanted.append(name);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms[wmState], XCB_ATOM_ATOM, 32,
                        uint32_t(wanted.size()), wanted.constData());
    // The state alone keeps a window from scrolling with a large desktop; being on every desktop is
    // asked with the desktop number, the one form openbox reads.
    if (states.contains(State::sticky)) {
        constexpr quint32 everyDesktop = 0xFFFFFFFF;
        // A separate property from the state list, holding one cardinal; 0xFFFFFFFF stands for all
        // desktops.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms[wmDesktop], XCB_ATOM_CARDINAL, 32, 1,
                            &everyDesktop);
    }
    // A round trip, so the server holds the states before Qt's own connection maps the window.
    const auto syncCookie = xcb_get_input_focus(c);
    Batch sync(c);
    if (!sync.await<xcb_get_input_focus_reply_t>(syncCookie.sequence))
        return std::unexpected(lostConnection());
    return {};
}

} // namespace talvorn::platform
