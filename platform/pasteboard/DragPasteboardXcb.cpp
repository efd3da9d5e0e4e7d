/*
 * Follows the owner of the X drag selection and asks that owner what it drags. A long-lived
 * connection, set up by connect and given its notifier by open, receives XFixes events; drain
 * turns each new owner into a count, a timestamp and a history entry, which the counting methods
 * read. For the content, read passes the latest owner's timestamp to a worker thread, where
 * readNow makes its blocking requests on a second, short-lived connection, so the two threads
 * share no state. The result comes back through a future watcher.
 */
#include "platform/pasteboard/DragPasteboardXcb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>
#include <deque>
#include <utility>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {

QList<QUrl> urisFromList(const QByteArray& list) {
    QList<QUrl> urls;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.push_back(url);
    }
    return urls;
}

namespace {

template <typename T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr), &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Converts the drag selection to `target` and waits for the answer until `deadline` runs out.
std::expected<QByteArray, PlatformError> convert(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection,
                                                 xcb_atom_t target, xcb_atom_t property, xcb_timestamp_t time,
                                                 QElapsedTimer& clock, qint64 deadline) {
    // The time the source took the selection: sources tell their drags apart by it, and Qt's answers
    // no request of another time.
    xcb_convert_selection(c, window, selection, target, property, time);
    xcb_flush(c);
    const int fd = xcb_get_file_descriptor(c);
    while (true) {
        // Everything already queued is handled before the deadline is looked at, so an answer that
        // has arrived counts even when time has just run out. Other events are dropped, which is
        // fine on a connection used for this one read.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const XReply<xcb_generic_event_t> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor != window || notify->target != target)
                continue;
            // By the selection protocol, an answer without a property is the owner's refusal to
            // convert.
            if (notify->property == XCB_ATOM_NONE)
                return std::unexpected(PlatformError{QStringLiteral("The dragged items are not offered as URLs.")});
            // The 1 asks the server to delete the property once it is read to the end. The length
            // is in four-byte units, so 1 << 20 allows 4 MiB.
            const XReply<xcb_get_property_reply_t> value(
                xcb_get_property_reply(c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                           1 << 20),
                                       nullptr),
                &std::free);
            if (!value)
                return std::unexpected(PlatformError{QStringLiteral("The dragged items could not be read.")});
            return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                              xcb_get_property_value_length(value.get()));
        }
        if (xcb_connection_has_error(c))
            return std::unexpected(PlatformError{QStringLiteral("The connection to the X server was lost.")});
        // The clock has run since readNow began, so connecting and the earlier requests use up the
        // same allowance: with a deadline of 2000 ms and 1400 ms gone, poll waits at most 600. An
        // early wake-up just goes round the loop again with what is left.
        const qint64 left = deadline - clock.elapsed();
        if (left <= 0)
            return std::unexpected(
                PlatformError{QStringLiteral("The program you drag from did not say what it drags in time.")});
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, int(left));
    }
}

std::expected<DragContent, PlatformError> readNow(xcb_timestamp_t time, std::chrono::milliseconds deadline) {
    QElapsedTimer clock;
    clock.start();
    // A connection of its own keeps the blocking waits and the event loop in convert away from the
    // main thread's connection, whose events they would otherwise swallow. Its owner below
    // disconnects on every return, which also removes the window.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return std::unexpected(PlatformError{QStringLiteral("No X server answers, so the drag cannot be read.")});
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The requestor: the source's answer is stored as a property on this window, so it need not be
    // visible.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = internAtom(c, "XdndSelection");
    const xcb_atom_t uriList = internAtom(c, "text/uri-list");
    const xcb_atom_t property = internAtom(c, "TALVORN_DRAG");
    DragContent content;
    // XDND sources with more than three types list them on the window that owns the selection
    // (XdndTypeList); the others name them only to the drop target, so the URI list is asked for then.
    const XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::unexpected(PlatformError{QStringLiteral("No drag is under way.")});
    const XReply<xcb_get_property_reply_t> listed(
        xcb_get_property_reply(c, xcb_get_property(c, 0, owner->owner, internAtom(c, "XdndTypeList"), XCB_ATOM_ATOM, 0,
                                                   1024),
                               nullptr),
        &std::free);
    // Without a type list it is unknown whether URLs are offered, so the source is asked. With a
    // list, only a text/uri-list entry leads to the conversion; otherwise the types are returned
    // with no URLs.
    bool hasUris = true;
    if (listed && listed->format == 32 && xcb_get_property_value_length(listed.get()) > 0) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(listed.get()));
        hasUris = false;
        // The length is in bytes and each atom takes four: 12 bytes are 3 atoms.
        for (int index = 0; index < xcb_get_property_value_length(listed.get()) / 4; ++index) {
            const XReply<xcb_get_atom_name_reply_t> name(
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[index]), nullptr), &std::free);
            if (!name)
                continue;
            content.types.push_back(QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                                        xcb_get_atom_name_name_length(name.get())));
            hasUris = hasUris || atoms[index] == uriList;
        }
    }
    if (hasUris) {
        const auto list = convert(c, window, selection, uriList, property, time, clock, deadline.count());
        if (!list)
            return std::unexpected(list.error());
        content.urls = urisFromList(*list);
        // The source listed no types, but its successful answer proves that it offers this one.
        if (content.types.isEmpty())
            content.types.push_back(QStringLiteral("text/uri-list"));
    }
    return content;
}

} // namespace

struct DragPasteboardXcb::Private {
    xcb_connection_t* connection = nullptr;
    // The server's base number for XFixes events, against which drain recognises them.
    quint8 firstEvent = 0;
    quint64 count = 0;
    // The time the latest owner gave when it took the selection, which convert must repeat to it.
    // It differs from the times in changes, which say when the server made the change.
    xcb_timestamp_t taken = XCB_CURRENT_TIME;
    // When the latest owners came, on the server's clock, with the count each made.
    std::deque<std::pair<xcb_timestamp_t, quint64>> changes;
    std::unique_ptr<QSocketNotifier> notifier;

    // The notifier goes first because disconnecting closes the descriptor it watches. Also runs
    // when connect gives up early, so a half-made state closes its connection.
    ~Private() {
        notifier.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    // Takes in what has arrived without blocking. Runs from the notifier and at the start of
    // changeCount, changeCountAt and read, so their answers do not depend on whether the event
    // loop has had its turn.
    void drain() {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            if ((raw->response_type & 0x7f) == firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(raw);
                // A selection given up, with no owner, is not a drag and leaves the count alone.
                if (notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_WINDOW_NONE) {
                    ++count;
                    taken = notify->selection_timestamp;
                    changes.emplace_back(notify->timestamp, count);
                    // Keeps the latest 16 owners. For a time before all of them, changeCountAt
                    // gives the count before the oldest kept: with counts 5 to 20 in the list, 4.
                    if (changes.size() > 16)
                        changes.pop_front();
                }
            }
            std::free(raw);
        }
        // A broken connection can leave its socket readable for good, and the notifier would then
        // fire without end. The count stays at its last value.
        if (xcb_connection_has_error(connection))
            notifier->setEnabled(false);
    }
};

// Every failure returns a Connection with no state, which open turns into a null pointer. No Qt
// object is made here: a socket notifier works in the thread that creates it, so that is left to
// open.
DragPasteboardXcb::Connection DragPasteboardXcb::connect() {
    Connection none;
    auto state = std::make_shared<Private>();
    state->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(state->connection))
        return none;
    xcb_connection_t* c = state->connection;
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return none;
    state->firstEvent = fixes->first_event;
    // XFixes needs the client's version before other requests, so this must come before selecting
    // the events.
    const XReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
    if (!version)
        return none;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, window, internAtom(c, "XdndSelection"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(c);
    Connection connection;
    connection.m_state = std::move(state);
    return connection;
}

std::unique_ptr<DragPasteboardXcb> DragPasteboardXcb::open(Connection connection) {
    std::shared_ptr<Private> state = std::move(connection.m_state);
    if (!state)
        return nullptr;
    state->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(state->connection), QSocketNotifier::Read);
    // A plain pointer, because the state owns the notifier and a shared one held by its handler
    // would keep the state alive forever. The state's destructor removes the notifier first, so
    // the pointer is valid whenever the handler runs.
    Private* raw = state.get();
    QObject::connect(state->notifier.get(), &QSocketNotifier::activated, state->notifier.get(), [raw] { raw->drain(); });
    return std::unique_ptr<DragPasteboardXcb>(new DragPasteboardXcb(std::move(state)));
}

DragPasteboardXcb::DragPasteboardXcb(std::shared_ptr<Private> state)
    : m_private(std::move(state)) {}

DragPasteboardXcb::~DragPasteboardXcb() = default;

quint64 DragPasteboardXcb::changeCount() const {
    // A press and the drag's first moves may come before the notifier's turn.
    m_private->drain();
    return m_private->count;
}

quint64 DragPasteboardXcb::changeCountAt(quint32 serverTime) const {
    m_private->drain();
    quint64 count = m_private->count;
    // Owners that came at the time or after do not count: a drag's source takes the selection with
    // its press's own time, and the server often stamps the change in that same millisecond. The
    // server's clock wraps after 49 days.
    for (auto it = m_private->changes.rbegin(); it != m_private->changes.rend(); ++it) {
        // Walks back from the newest owner until one came before serverTime. With owners at 1000,
        // 2000 and 3000 making counts 1, 2 and 3, time 2000 passes 3000 (count 2) and 2000 (count
        // 1), then stops at 1000 and returns 1. The signed difference survives the wrap: an owner
        // at 5 against a time of 4294967290 gives 11, so it is later.
        if (qint32(it->first - serverTime) < 0)
            break;
        count = it->second - 1;
    }
    return count;
}

void DragPasteboardXcb::read(Reply done) {
    m_private->drain();
    // The time is copied, so the worker does not touch this object, and an owner arriving
    // meanwhile does not change the request under way.
    auto future = QtConcurrent::run([time = m_private->taken] { return readNow(time, readDeadline); });
    // Has no parent and deletes itself after the call, so done can run even after this pasteboard
    // is gone. It lives in the calling thread, whose event loop delivers the signal.
    auto* watcher = new QFutureWatcher<std::expected<DragContent, PlatformError>>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    // Set only after the handler is connected, so that a read which ends at once is not missed.
    watcher->setFuture(future);
}

} // namespace talvorn::platform
