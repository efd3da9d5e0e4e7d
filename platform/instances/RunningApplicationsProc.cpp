#include "platform/instances/RunningApplicationsProc.h"

#include "platform/apps/ApplicationIdentity.h"

#include "platform/x11/XcbClientProcess.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace talvorn::platform {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

QString baseName(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// One 32-bit value of a property, when the property holds one of `type`.
std::optional<quint32> cardinalIn(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply));
}

std::optional<quint32> cardinalProperty(xcb_connection_t* connection, xcb_window_t window,
                                        xcb_atom_t property, xcb_atom_t type) {
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
    return cardinalIn(reply.get(), type);
}

} // namespace

struct RunningApplicationsProc::XConnection {
    std::shared_ptr<XcbEventDispatcher> x;
    // Asked for again while none: atoms that do not exist yet mean no window manager has published an
    // active window so far.
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t windowPid = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t windowManagerCheck = XCB_ATOM_NONE;
    // The active window's process as the server last told it, kept until the window manager names
    // another active window: a copy, a rule or a dictation asks who is in front without a round trip.
    std::optional<std::optional<qint64>> frontOwner;
    std::unique_ptr<XcbEventDispatcher::Subscription> activeWatch;
};

namespace {

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Main thread.
void watchActiveWindow(RunningApplicationsProc::XConnection& watched) {
    XcbEventDispatcher& x = *watched.x;
    if (x.isLost())
        return;
    // Interned, not looked up: a window manager that starts later publishes the same atom.
    watched.activeWindow = x.connection().internAtom("_NET_ACTIVE_WINDOW");
    if (watched.activeWindow == XCB_ATOM_NONE)
        return;
    RunningApplicationsProc::XConnection* state = &watched;
    watched.activeWatch = x.subscribe(XcbEventDispatcher::Subscriber{
        .filters = {XcbEventDispatcher::Filter::propertyChange(x.root())},
        .onEvent =
            [state](const xcb_generic_event_t& event) {
                if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == state->activeWindow)
                    state->frontOwner.reset();
            },
        .onConnectionLost = [state] { state->frontOwner.reset(); },
    });
}

} // namespace

RunningApplicationsProc::RunningApplicationsProc(QString runtimeFolder, QString procRoot,
                                                 std::shared_ptr<XcbEventDispatcher> x,
                                                 const ApplicationIdentity* identity)
    : m_table(std::move(procRoot))
    , m_channel(std::move(runtimeFolder))
    , m_identity(identity)
    , m_x(x ? std::make_unique<XConnection>(std::move(x)) : nullptr) {
    if (!m_x)
        return;
    gatherWindowProcesses();
    watchActiveWindow(*m_x);
    m_windowsWatcher = std::make_unique<RootPropertyWatcher>(m_x->x, QByteArrayList{"_NET_CLIENT_LIST"},
                                                             [this] { gatherWindowProcesses(); });
}

std::optional<qint64> RunningApplicationsProc::windowProcess(xcb_window_t window) const {
    return windowProcesses(std::span(&window, 1)).front();
}

std::vector<std::optional<qint64>>
RunningApplicationsProc::windowProcesses(std::span<const xcb_window_t> windows) const {
    // Every question leaves before the first answer is read: one wait for the whole list, where asking
    // window by window waited once or twice for each.
    xcb_connection_t* c = m_x->x->connection().get();
    const bool resource = hasClientProcesses(c);
    if (m_x->windowPid == XCB_ATOM_NONE)
        m_x->windowPid = m_x->x->connection().existingAtom("_NET_WM_PID");
    const bool claims = m_x->windowPid != XCB_ATOM_NONE;
    std::vector<xcb_res_query_client_ids_cookie_t> servers;
    std::vector<xcb_get_property_cookie_t> claimed;
    for (const xcb_window_t window : windows) {
        if (resource)
            servers.push_back(requestClientProcess(c, window));
        if (claims)
            claimed.push_back(xcb_get_property(c, 0, window, m_x->windowPid, XCB_ATOM_CARDINAL, 0, 1));
    }
    std::vector<std::optional<qint64>> processes;
    processes.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::optional<qint64> pid;
        if (resource) {
            const XcbPointer<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(c, servers[i], nullptr));
            pid = clientProcessIn(reply.get());
        }
        // Every reply is read, used or not, so none is left in xcb's queue.
        if (claims) {
            const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, claimed[i], nullptr));
            const std::optional<quint32> owner = cardinalIn(reply.get(), XCB_ATOM_CARDINAL);
            if (!pid && owner && *owner != 0)
                pid = qint64(*owner);
        }
        processes.push_back(pid);
    }
    return processes;
}

void RunningApplicationsProc::gatherWindowProcesses() {
    QSet<qint64> processes;
    std::optional<qint64> windowManager;
    if (m_x && !m_x->x->isLost()) {
        const XcbConnection& connection = m_x->x->connection();
        if (m_x->clientList == XCB_ATOM_NONE)
            m_x->clientList = connection.existingAtom("_NET_CLIENT_LIST");
        if (m_x->windowManagerCheck == XCB_ATOM_NONE)
            m_x->windowManagerCheck = connection.existingAtom("_NET_SUPPORTING_WM_CHECK");
        xcb_connection_t* c = connection.get();
        // Both asked before either answer is read: one wait where there were two, each of which on a
        // busy machine waits for the server's turn, and this runs before the first window is drawn.
        // A few thousand windows is far beyond any desktop; the cap keeps a hostile list bounded.
        const xcb_window_t root = connection.root();
        const std::optional<xcb_get_property_cookie_t> listCookie =
            m_x->clientList != XCB_ATOM_NONE
                ? std::optional(xcb_get_property(c, 0, root, m_x->clientList, XCB_ATOM_WINDOW, 0, 4096))
                : std::nullopt;
        // The window manager's check window, asked along with the clients: its maker is the window
        // manager, which is part of the desktop and no application.
        const std::optional<xcb_get_property_cookie_t> checkCookie =
            m_x->windowManagerCheck != XCB_ATOM_NONE
                ? std::optional(xcb_get_property(c, 0, root, m_x->windowManagerCheck, XCB_ATOM_WINDOW, 0, 1))
                : std::nullopt;
        std::vector<xcb_window_t> windows;
        if (listCookie) {
            const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, *listCookie, nullptr));
            if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
                const auto* listed = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
                windows.assign(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
            }
        }
        std::optional<quint32> check;
        if (checkCookie) {
            const XcbPointer<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(c, *checkCookie, nullptr));
            check = cardinalIn(reply.get(), XCB_ATOM_WINDOW);
        }
        if (check && *check != XCB_WINDOW_NONE)
            windows.push_back(*check);
        const std::vector<std::optional<qint64>> owners = windowProcesses(windows);
        for (std::size_t i = 0; i < owners.size(); ++i) {
            if (check && i + 1 == owners.size())
                windowManager = owners[i];
            else if (owners[i])
                processes.insert(*owners[i]);
        }
        // The reads are round trips that may read events meant for other backends.
        m_x->x->drainSoon();
    }
    std::lock_guard lock(m_windowMutex);
    m_windowProcesses = std::move(processes);
    m_windowManager = windowManager;
}

std::optional<QString> RunningApplicationsProc::displayOf(qint64 pid) const {
    QFile file(m_table.root() + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/environ"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The environment a program was started with; a display named past this much is no desktop's.
    const QByteArray environment = file.read(256 * 1024);
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry.startsWith("DISPLAY="))
            return normalDisplay(QString::fromLocal8Bit(entry.mid(8)));
    }
    return std::nullopt;
}

QString RunningApplicationsProc::normalDisplay(const QString& display) {
    // ":0", ":0.0" and "unix:0" name the same local display; the screen after the dot does not matter.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    return host + QLatin1Char(':') + display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
}

std::optional<QByteArray> RunningApplicationsProc::loginSession(qint64 pid) const {
    QFile file(m_table.root() + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray session = file.read(32).trimmed();
    // The kernel's "no audit session" (every process of a container, a service's children): it joins
    // nothing, so it never makes two processes the same login's.
    if (session.isEmpty() || session == "4294967295")
        return std::nullopt;
    return session;
}

RunningApplicationsProc::~RunningApplicationsProc() = default;

std::optional<RunningApplicationsProc::Self> RunningApplicationsProc::self() const {
    const auto pid = m_table.selfPid();
    if (!pid)
        return std::nullopt;
    const auto process = m_table.read(*pid);
    if (!process || process->executable.isEmpty())
        return std::nullopt;
    return Self{*pid, process->uid, process->executable};
}

RunningApplication RunningApplicationsProc::describe(const ProcProcessTable::Process& process,
                                                     const std::optional<Self>& self) const {
    RunningApplication application;
    application.pid = process.pid;
    application.executable = process.executable;
    application.launchDate = process.launchDate;
    application.terminated = process.isTerminated();
    if (self && process.uid == self->uid && !process.executable.isEmpty() &&
        process.executable == self->executable) {
        application.identifier = talvornApplicationIdentifier();
        application.name = QStringLiteral("TALVORN");
        return application;
    }
    const QString executableName = baseName(process.executable);
    if (m_identity) {
        if (const std::optional<QString> id = m_identity->identifyProcess(process.pid)) {
            application.identifier = *id;
            application.name = m_identity->applicationName(*id).value_or(executableName);
            return application;
        }
    }
    application.identifier =
        ProcProcessTable::applicationIdFromCgroup(process.cgroup).value_or(executableName);
    application.name = executableName.isEmpty() ? process.command : executableName;
    return application;
}

RunningApplication RunningApplicationsProc::current() const {
    const auto me = self();
    if (me) {
        if (const auto process = m_table.read(me->pid))
            return describe(*process, me);
    }
    // Only a proc tree without this process gets here; the copies check then sees nobody.
    RunningApplication application;
    application.pid = QCoreApplication::applicationPid();
    application.identifier = talvornApplicationIdentifier();
    application.name = QStringLiteral("TALVORN");
    return application;
}

QList<RunningApplication> RunningApplicationsProc::copiesOfThisApplication() const {
    QList<RunningApplication> copies;
    const auto me = self();
    if (!me)
        return copies;
    for (const qint64 pid : m_table.pids()) {
        if (pid == me->pid)
            continue;
        const auto process = m_table.read(pid);
        if (!process || process->isTerminated() || process->uid != me->uid ||
            process->executable != me->executable)
            continue;
        copies.append(describe(*process, me));
    }
    // The session's running copy counts wherever it was started from.
    if (const auto holder = m_channel.otherHolder(); holder && *holder != me->pid) {
        const bool listed = std::any_of(copies.cbegin(), copies.cend(),
                                        [&](const RunningApplication& copy) { return copy.pid == *holder; });
        const auto process = listed ? std::nullopt : m_table.read(*holder);
        if (process && !process->isTerminated() && process->uid == me->uid) {
            RunningApplication copy = describe(*process, me);
            copy.identifier = talvornApplicationIdentifier();
            copy.name = QStringLiteral("TALVORN");
            copies.append(copy);
        }
    }
    return copies;
}

QList<RunningApplication> RunningApplicationsProc::all() const {
    QList<RunningApplication> applications;
    const auto me = self();
    const uint uid = me ? me->uid : ::getuid();
    const std::optional<QByteArray> ownSession = me ? loginSession(me->pid) : std::nullopt;
    const std::optional<QString> ownDisplay = me ? displayOf(me->pid) : std::nullopt;
    QSet<qint64> withWindows;
    std::optional<qint64> windowManager;
    {
        std::lock_guard lock(m_windowMutex);
        withWindows = m_windowProcesses;
        windowManager = m_windowManager;
    }
    for (const qint64 pid : m_table.pids()) {
        const auto process = m_table.read(pid);
        if (!process || process->isTerminated() || process->uid != uid || process->executable.isEmpty())
            continue;
        if (windowManager && pid == *windowManager)
            continue;
        const bool isCopy = me && process->executable == me->executable;
        if (!isCopy && !withWindows.contains(pid)) {
            // Without a window it must have a desktop entry and belong to this desktop: started for
            // this display, or, where it names no display, in this login session.
            const bool hasEntry = ProcProcessTable::applicationIdFromCgroup(process->cgroup).has_value() ||
                                  (m_identity && m_identity->identifyProcess(pid).has_value());
            if (!hasEntry)
                continue;
            const std::optional<QString> display = displayOf(pid);
            const bool sameDisplay = display && ownDisplay && *display == *ownDisplay;
            const std::optional<QByteArray> session = display ? std::nullopt : loginSession(pid);
            const bool sameLogin = session && ownSession && *session == *ownSession;
            if (!sameDisplay && !sameLogin)
                continue;
        }
        applications.append(describe(*process, me));
    }
    return applications;
}

std::optional<RunningApplication> RunningApplicationsProc::frontmost() const {
    if (!m_x || m_x->x->isLost())
        return std::nullopt;
    const XcbConnection& connection = m_x->x->connection();
    if (m_x->activeWindow == XCB_ATOM_NONE)
        m_x->activeWindow = connection.existingAtom("_NET_ACTIVE_WINDOW");
    if (m_x->activeWindow == XCB_ATOM_NONE)
        return std::nullopt;
    // The window manager's change of the active window reaches this connection before anything done in
    // the window it activated (a copy made there), so once what has arrived is delivered, the kept
    // answer is the server's. Off the main thread, or within another event's handling, it is asked.
    const bool watched = m_x->activeWatch && onMainThread() && m_x->x->deliverArrived();
    std::optional<qint64> owner;
    if (watched && m_x->frontOwner) {
        owner = *m_x->frontOwner;
    } else {
        xcb_connection_t* c = connection.get();
        const auto window = cardinalProperty(c, connection.root(), m_x->activeWindow, XCB_ATOM_WINDOW);
        owner = window && *window != XCB_WINDOW_NONE ? windowProcess(*window) : std::nullopt;
        // Kept before the events this round trip read are delivered: a change among them forgets it.
        if (watched)
            m_x->frontOwner = owner;
        // The reads are round trips that may read events meant for other backends.
        m_x->x->drainSoon();
    }
    if (!owner)
        return std::nullopt;
    const auto process = m_table.read(*owner);
    if (!process || process->isTerminated())
        return std::nullopt;
    return describe(*process, self());
}

std::expected<InstanceClaim, PlatformError>
RunningApplicationsProc::claimSingleInstance(const ActivationRequest& request) {
    // The running copy has a working folder of its own: relative paths and file URLs must be resolved
    // here, where they were given.
    ActivationRequest absolute = request;
    for (QString& file : absolute.files) {
        const QUrl url(file);
        const QString path = url.isLocalFile() ? url.toLocalFile() : file;
        file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    const auto claimed = m_channel.claim(absolute);
    if (!claimed)
        return std::unexpected(claimed.error());
    return *claimed == ActivationChannel::Claim::thisCopyRuns ? InstanceClaim::thisCopyRuns
                                                              : InstanceClaim::handedToRunningCopy;
}

std::expected<void, PlatformError>
RunningApplicationsProc::listenForActivation(std::function<void(const ActivationRequest& request)> onActivated) {
    return m_channel.listen(std::move(onActivated));
}

void RunningApplicationsProc::setOnCommand(
    std::function<void(const ActivationRequest& request, CommandReply reply)> onCommand) {
    m_channel.setCommandHandler(std::move(onCommand));
}

void RunningApplicationsProc::setOnApplicationsChanged(std::function<void()> handler) {
    if (!handler) {
        setOnApplicationChanges({});
        return;
    }
    setOnApplicationChanges([handler = std::move(handler)](ApplicationChanges) { handler(); });
}

void RunningApplicationsProc::setOnApplicationChanges(std::function<void(ApplicationChanges changes)> handler) {
    m_watcher.reset();
    m_clientListWatcher.reset();
    if (!handler || !m_x)
        return;
    // Two watchers, so a focus change (which the window manager reports many times a minute) is told
    // apart from the client list changing when applications start or quit.
    auto shared = std::make_shared<std::function<void(ApplicationChanges)>>(std::move(handler));
    m_watcher = std::make_unique<RootPropertyWatcher>(m_x->x, QByteArrayList{"_NET_ACTIVE_WINDOW"}, [shared] {
        (*shared)(ApplicationChanges{.launchedOrQuit = false, .frontmostChanged = true});
    });
    m_clientListWatcher = std::make_unique<RootPropertyWatcher>(m_x->x, QByteArrayList{"_NET_CLIENT_LIST"}, [shared] {
        (*shared)(ApplicationChanges{.launchedOrQuit = true, .frontmostChanged = false});
    });
}

} // namespace talvorn::platform
