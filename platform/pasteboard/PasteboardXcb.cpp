#include "platform/pasteboard/PasteboardXcb.h"

#include "platform/x11/XcbClientProcess.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <future>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xfixes.h>

namespace talvorn::platform {

namespace {

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, &std::free);
}

using Clock = std::chrono::steady_clock;

// How long one conversion by another owner may take before it counts as unanswered.
constexpr auto conversionLimit = std::chrono::milliseconds(300);
// How long the main thread waits for the clipboard thread at most.
constexpr auto callLimit = std::chrono::milliseconds(1500);
// After the target's read, a moment for the reads of further text types of the same paste.
constexpr auto fetchGrace = std::chrono::milliseconds(100);
constexpr qsizetype snapshotBudget = 16 * 1024 * 1024;
// How long, and how many, replaced requestor windows are kept for late answers.
constexpr auto retiredFor = std::chrono::seconds(60);
constexpr std::size_t retiredRequestors = 16;
// How many of the latest text fetches are remembered for waits that reach the clipboard thread late.
constexpr std::size_t keptFetches = 32;
constexpr int snapshotTypes = 48;
// Contents larger than one request are sent in pieces of this size (ICCCM increments). A requestor
// that stops asking for the next piece this long is given up on.
constexpr qsizetype incrementPiece = 256 * 1024;
constexpr auto incrementWait = std::chrono::seconds(5);

// The atoms the opening looks up below.
constexpr const char* openingAtoms[] = {
    "CLIPBOARD",         "TARGETS",           "MULTIPLE",           "TIMESTAMP", "INCR",
    "TALVORN_CLIPBOARD", "TALVORN_TIMESTAMP", "_NET_ACTIVE_WINDOW", "CLIPBOARD_MANAGER",
};

bool isTextType(const QString& type) {
    return Pasteboard::plainTextTypes().contains(type) || type.startsWith(QStringLiteral("text/plain"));
}

} // namespace

struct PasteboardXcb::Private : std::enable_shared_from_this<PasteboardXcb::Private> {
    explicit Private(XcbConnection opened)
        : connection(std::move(opened)) {}

    XcbConnection connection;
    // Ours as owner of the selection and for time stamps.
    xcb_window_t window = 0;
    // The window into which other owners put what we ask of them. Replaced after a conversion that
    // went unanswered: an owner that answers late (one that hung, or was stopped, and goes on) would
    // otherwise have its stale answer taken for the answer to the next request, and the next copy
    // read as empty. The windows replaced stay a while, so such an answer still lands somewhere: an
    // Xlib owner writing to a window that is gone gets BadWindow, which by default ends it, and the
    // user's clipboard with it.
    xcb_window_t requestor = 0;
    std::deque<std::pair<xcb_window_t, Clock::time_point>> retired;
    uint8_t xfixesFirstEvent = 0;
    xcb_atom_t clipboard = 0, primary = 0, targets = 0, multiple = 0, timestamp = 0, incr = 0, property = 0, stamp = 0, utf8 = 0;
    uint32_t resourceMask = 0;
    qsizetype maximumProperty = 0;
    std::unique_ptr<QObject> mainContext;

    std::thread thread;
    int wake = -1;
    std::atomic<bool> stopping = false;
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;
    std::atomic<qint64> counter = 0;
    // The process of the client that owned the selection at the last announced change; -1 for none.
    std::atomic<qint64> ownerPid = -1;
    // The window that owned the selection at the last announced change, 0 for none or ours; until the
    // first change it is asked of the server. Kept with the pid from the same notification, so the two
    // always describe one copy, and the reader of a change needs no wait for the clipboard thread.
    std::atomic<qint64> ownerWin = -1;
    bool hasResource = false;
    xcb_atom_t activeWindow = 0, clipboardManager = 0;

    // Clipboard thread only.
    std::optional<Item> owned;
    xcb_timestamp_t ownedSince = 0;
    std::optional<std::pair<xcb_window_t, xcb_timestamp_t>> ownNotify;
    // What PRIMARY offers while we own it (offerClipboardAsPrimary); XFixes is not asked about PRIMARY,
    // so it never moves the change count.
    std::optional<Item> primaryOwned;
    xcb_timestamp_t primarySince = 0;
    // What PRIMARY held before our offers (an empty item: no owner), until given back or until
    // someone selects anew.
    std::optional<Item> primaryBefore;
    // The selection the conversions below read: the clipboard, but for the moment PRIMARY is kept.
    xcb_atom_t reading = 0;
    QHash<QString, xcb_atom_t> atoms;
    QHash<xcb_atom_t, QString> names;
    struct Waiter {
        qint64 changeCount;
        uint32_t client;
        bool anyClient;
        Clock::time_point deadline;
        std::optional<Clock::time_point> fetchedAt;
        std::function<void(bool)> done;
    };
    std::vector<Waiter> waiters;
    // The latest text fetches of our contents, oldest first. A wait is asked for just before the paste
    // key goes out, but reaches this thread only after the conversion it may be busy with, which
    // serves requests meanwhile: the fetch it waits for can come first, and is found here.
    struct Fetch {
        qint64 changeCount;
        uint32_t client;
        Clock::time_point at;
    };
    std::deque<Fetch> fetches;
    // Contents on their way to a requestor in increments; clipboard thread only.
    struct Increment {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray bytes;
        qsizetype sent = 0;
        Clock::time_point deadline;
    };
    std::vector<Increment> increments;
    // The watch of our current contents (writeWatched); clipboard thread only.
    std::function<void(WatchEvent)> watch;
    // The change watches; main thread only, so the clipboard thread only queues the call to them.
    std::map<quint64, std::function<void()>> changeWatches;
    quint64 nextChangeWatch = 0;
    bool announcementQueued = false;
    std::mutex announceMutex;

    xcb_connection_t* c() const { return connection.get(); }

    xcb_atom_t atomFor(const QString& name) {
        if (const auto found = atoms.constFind(name); found != atoms.constEnd())
            return *found;
        // The ones kept at the opening answer without a round trip.
        const xcb_atom_t atom = connection.internAtom(name.toLatin1().constData());
        atoms.insert(name, atom);
        names.insert(atom, name);
        return atom;
    }
    QString nameOf(xcb_atom_t atom) {
        if (const auto found = names.constFind(atom); found != names.constEnd())
            return *found;
        const auto reply = own(xcb_get_atom_name_reply(c(), xcb_get_atom_name(c(), atom), nullptr));
        const QString name = reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())) : QString();
        names.insert(atom, name);
        atoms.insert(name, atom);
        return name;
    }

    template <typename T>
    std::optional<T> call(std::function<T()> work) {
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        {
            std::lock_guard lock(queueMutex);
            queue.push_back([promise, work = std::move(work)] { promise->set_value(work()); });
        }
        poke();
        if (future.wait_for(callLimit) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(queueMutex);
            queue.push_back(std::move(work));
        }
        poke();
    }
    void poke() const {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }

    void run();
    void handle(const xcb_generic_event_t* event);
    // Reads events until one satisfies `wanted`, handling the others as usual.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> waitFor(
        const std::function<bool(const xcb_generic_event_t*)>& wanted, Clock::time_point deadline);
    std::optional<xcb_timestamp_t> serverTime();
    xcb_window_t owner();
    // Asks the owner to put `target` on our property and waits for its answer; true once it did.
    bool converted(xcb_atom_t target);
    xcb_window_t makeRequestor();
    void replaceRequestor();
    std::optional<QByteArray> convert(xcb_atom_t target);
    std::optional<QStringList> readTypes();
    bool take(const Item& item, std::optional<qint64> origin = std::nullopt);
    Snapshot snapshot();
    bool offerAsPrimary();
    // The current PRIMARY's types and data, bounded as a capture; an empty item when it has no owner.
    std::optional<Item> primaryContents();
    bool givePrimaryBack();
    void serve(const xcb_selection_request_event_t* request);
    bool isOwnWindow(xcb_window_t candidate) const;
    void startIncrement(xcb_window_t requestor, xcb_atom_t into, xcb_atom_t type, const QByteArray& bytes);
    void continueIncrement(const xcb_property_notify_event_t* event);
    void endIncrement(std::size_t index);
    void checkWaiters();
    void contentsChanged();
    void announceChange();
    void finishWaiter(Waiter& waiter, bool fetched);

    // Additions for clipboard history: owner attribution, watched contents and increments.
    qint64 processOf(xcb_window_t client);
    void ownerChanged(xcb_window_t newOwner);
    void report(WatchEvent event);
    void noteFetch(xcb_window_t requestor);
    std::expected<QByteArray, DataFailure> convertLarge(xcb_atom_t target, qsizetype limit);
};

qint64 PasteboardXcb::Private::processOf(xcb_window_t client) {
    if (!hasResource)
        return -1;
    return clientProcess(c(), client).value_or(-1);
}

void PasteboardXcb::Private::ownerChanged(xcb_window_t newOwner) {
    if (newOwner == window) {
        ownerWin = 0;
        return;
    }
    ownerWin = newOwner;
    ownerPid = processOf(newOwner);
    if (watch)
        report(WatchEvent::released);
    watch = nullptr;
}

void PasteboardXcb::Private::report(WatchEvent event) {
    if (!watch)
        return;
    QMetaObject::invokeMethod(mainContext.get(), [onEvent = watch, event] { onEvent(event); }, Qt::QueuedConnection);
}

void PasteboardXcb::Private::noteFetch(xcb_window_t requestor) {
    if (!watch)
        return;
    const uint32_t client = requestor & ~resourceMask;
    if (client == (window & ~resourceMask))
        return;
    const auto managerReply = own(xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), clipboardManager), nullptr));
    if (managerReply && managerReply->owner != XCB_WINDOW_NONE && (managerReply->owner & ~resourceMask) == client)
        return;
    const auto active = own(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, connection.root(), activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || xcb_get_property_value_length(active.get()) != 4)
        return;
    const xcb_window_t front = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (front == XCB_WINDOW_NONE || (front & ~resourceMask) != client)
        return;
    report(WatchEvent::fetchedByFront);
}

xcb_window_t PasteboardXcb::Private::makeRequestor() {
    const xcb_window_t made = xcb_generate_id(c());
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, made, connection.root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return made;
}

void PasteboardXcb::Private::replaceRequestor() {
    const auto now = Clock::now();
    retired.emplace_back(requestor, now);
    while (!retired.empty() && (retired.size() > retiredRequestors || now - retired.front().second > retiredFor)) {
        xcb_destroy_window(c(), retired.front().first);
        retired.pop_front();
    }
    requestor = makeRequestor();
    xcb_flush(c());
}

bool PasteboardXcb::Private::converted(xcb_atom_t target) {
    xcb_delete_property(c(), requestor, property);
    xcb_convert_selection(c(), requestor, reading, target, property, XCB_CURRENT_TIME);
    xcb_flush(c());
    const xcb_window_t asking = requestor;
    const auto event = waitFor([asking](const xcb_generic_event_t* e) {
        return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY
               && reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == asking;
    }, Clock::now() + conversionLimit);
    if (!event) {
        replaceRequestor();
        return false;
    }
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
    return notify->property != XCB_ATOM_NONE && notify->target == target;
}

std::expected<QByteArray, Pasteboard::DataFailure> PasteboardXcb::Private::convertLarge(xcb_atom_t target, qsizetype limit) {
    const auto unanswered = std::unexpected(DataFailure::unanswered);
    const auto tooLarge = std::unexpected(DataFailure::tooLarge);
    if (!converted(target))
        return unanswered;
    const uint32_t words = uint32_t(std::min<qsizetype>(limit / 4 + 1, 0x3fffffff));
    const auto reply = own(xcb_get_property_reply(
        c(), xcb_get_property(c(), 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!reply)
        return unanswered;
    if (reply->type != incr) {
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->bytes_after > 0 || length > limit)
            return tooLarge;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }
    // ICCCM increments: the owner announced the size (a lower bound); deleting the property (done by
    // the read above) asks for each chunk, and an empty chunk ends the transfer.
    if (xcb_get_property_value_length(reply.get()) >= 4
        && qint64(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get()))) > limit)
        return tooLarge;
    QByteArray data;
    while (true) {
        const auto chunk = waitFor([this](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            return p->window == requestor && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
        }, Clock::now() + conversionLimit);
        if (!chunk) {
            // The owner's later chunks must not land in the next transfer.
            replaceRequestor();
            return unanswered;
        }
        const auto part = own(xcb_get_property_reply(
            c(), xcb_get_property(c(), 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        xcb_flush(c());
        if (!part)
            return unanswered;
        if (part->bytes_after > 0)
            return tooLarge;
        const int length = xcb_get_property_value_length(part.get());
        if (length == 0)
            return data;
        if (data.size() + length > limit) {
            // Stop the owner: its transfer ends when no one deletes the property any more, and its
            // last chunk must not land in the next transfer.
            replaceRequestor();
            return tooLarge;
        }
        data.append(static_cast<const char*>(xcb_get_property_value(part.get())), length);
    }
}

void PasteboardXcb::Private::run() {
    pthread_setname_np(pthread_self(), "TALV-clipboard");
    const int fd = xcb_get_file_descriptor(c());
    while (!stopping) {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(queueMutex);
            work.swap(queue);
        }
        for (auto& task : work)
            task();
        while (auto* event = xcb_poll_for_event(c())) {
            handle(event);
            free(event);
        }
        checkWaiters();
        if (xcb_connection_has_error(c()))
            break;
        int timeout = -1;
        const auto now = Clock::now();
        for (const Waiter& waiter : waiters) {
            const auto due = waiter.fetchedAt ? *waiter.fetchedAt + fetchGrace : waiter.deadline;
            const int ms = int(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const auto read = ::read(wake, &value, sizeof value);
        }
    }
    for (Waiter& waiter : waiters)
        finishWaiter(waiter, false);
    waiters.clear();
}

void PasteboardXcb::Private::handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (ownNotify && ownNotify->first == notify->owner && ownNotify->second == notify->selection_timestamp) {
            ownNotify.reset();
            return;
        }
        if (notify->owner != window)
            owned.reset();
        ownerChanged(notify->owner);
        ++counter;
        contentsChanged();
        return;
    }
    switch (type) {
    case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        continueIncrement(reinterpret_cast<const xcb_property_notify_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR:
        // Losing PRIMARY (someone selected text) leaves the clipboard ours.
        if (reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection == primary) {
            // The user selected something new: that is what PRIMARY holds now, nothing to give back.
            primaryOwned.reset();
            primaryBefore.reset();
            break;
        }
        owned.reset();
        report(WatchEvent::released);
        watch = nullptr;
        break;
    default:
        break;
    }
}

std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> PasteboardXcb::Private::waitFor(
    const std::function<bool(const xcb_generic_event_t*)>& wanted, Clock::time_point deadline) {
    const int fd = xcb_get_file_descriptor(c());
    while (true) {
        while (auto* event = xcb_poll_for_event(c())) {
            if (wanted(event))
                return own(event);
            handle(event);
            free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(c()))
            return own<xcb_generic_event_t>(nullptr);
        pollfd descriptor{fd, POLLIN, 0};
        poll(&descriptor, 1, int(left));
    }
}

std::optional<xcb_timestamp_t> PasteboardXcb::Private::serverTime() {
    // ICCCM: ownership needs a real time stamp, which a property change on our window tells.
    xcb_change_property(c(), XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c());
    const auto event = waitFor([this](const xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        return p->window == window && p->atom == stamp;
    }, Clock::now() + conversionLimit);
    if (!event)
        return std::nullopt;
    return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
}

xcb_window_t PasteboardXcb::Private::owner() {
    const auto reply = own(xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), reading), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

std::optional<QByteArray> PasteboardXcb::Private::convert(xcb_atom_t target) {
    if (!converted(target))
        return std::nullopt;
    const auto reply = own(xcb_get_property_reply(
        c(), xcb_get_property(c(), 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(maximumProperty / 4 + 1)), nullptr));
    if (!reply || reply->type == incr || reply->bytes_after > 0)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

std::optional<QStringList> PasteboardXcb::Private::readTypes() {
    if (owned && reading == clipboard) {
        QStringList list;
        for (const auto& [type, bytes] : owned->entries)
            list.append(type);
        return list;
    }
    if (owner() == XCB_WINDOW_NONE)
        return QStringList();
    const auto bytes = convert(targets);
    if (!bytes)
        return std::nullopt;
    QStringList list;
    const auto* values = reinterpret_cast<const xcb_atom_t*>(bytes->constData());
    for (qsizetype i = 0; i < bytes->size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        const QString name = nameOf(values[i]);
        if (!name.isEmpty() && !list.contains(name))
            list.append(name);
    }
    return list;
}

bool PasteboardXcb::Private::take(const Item& item, std::optional<qint64> origin) {
    const auto time = serverTime();
    if (!time)
        return false;
    const xcb_window_t newOwner = item.entries.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : window;
    if (newOwner == XCB_WINDOW_NONE && owner() == XCB_WINDOW_NONE)
        return true;
    xcb_set_selection_owner(c(), newOwner, clipboard, *time);
    if (owner() != newOwner)
        return false;
    owned = newOwner ? std::optional<Item>(item) : std::nullopt;
    watch = nullptr;
    ownerPid = newOwner && origin ? *origin : -1;
    ownerWin = 0;
    ownedSince = *time;
    ownNotify = std::pair{newOwner, *time};
    ++counter;
    contentsChanged();
    return true;
}

Pasteboard::Snapshot PasteboardXcb::Private::snapshot() {
    Snapshot snapshot;
    if (ownerPid > 0)
        snapshot.originProcessID = ownerPid;
    if (owned && reading == clipboard) {
        snapshot.items.append(*owned);
        return snapshot;
    }
    const auto offered = readTypes();
    if (!offered || offered->isEmpty())
        return snapshot;
    static const QStringList skipped{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
                                     QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"), QStringLiteral("INSERT_SELECTION"),
                                     QStringLiteral("INSERT_PROPERTY")};
    Item item;
    qsizetype total = 0;
    for (const QString& type : *offered) {
        if (skipped.contains(type) || item.entries.size() >= snapshotTypes)
            continue;
        const auto bytes = convert(atomFor(type));
        if (!bytes || total + bytes->size() > snapshotBudget)
            continue;
        total += bytes->size();
        item.entries.append({type, *bytes});
    }
    if (!item.entries.isEmpty())
        snapshot.items.append(item);
    return snapshot;
}

std::optional<Pasteboard::Item> PasteboardXcb::Private::primaryContents() {
    if (primaryOwned)
        return *primaryOwned;
    reading = primary;
    const auto offered = readTypes();
    const Snapshot contents = offered && !offered->isEmpty() ? snapshot() : Snapshot{};
    reading = clipboard;
    if (!offered)
        return std::nullopt;
    // An owner that offers text nobody can read back is taken as empty rather than served as such.
    return contents.items.isEmpty() ? Item{} : contents.items.first();
}

bool PasteboardXcb::Private::offerAsPrimary() {
    const Snapshot contents = snapshot();
    if (contents.items.isEmpty())
        return false;
    // The user's selection is kept the first time, so the give-back finds it however many offers
    // come between.
    if (!primaryBefore) {
        primaryBefore = primaryContents();
        if (!primaryBefore)
            return false;
    }
    const auto time = serverTime();
    if (!time)
        return false;
    xcb_set_selection_owner(c(), window, primary, *time);
    const auto reply = own(xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), primary), nullptr));
    if (!reply || reply->owner != window)
        return false;
    primaryOwned = contents.items.first();
    primarySince = *time;
    return true;
}

bool PasteboardXcb::Private::givePrimaryBack() {
    if (!primaryBefore)
        return false;
    const Item before = *std::exchange(primaryBefore, std::nullopt);
    // Taken by someone else since our offer: their selection stands.
    if (!primaryOwned)
        return false;
    const auto time = serverTime();
    if (!time)
        return false;
    if (before.entries.isEmpty()) {
        xcb_set_selection_owner(c(), XCB_WINDOW_NONE, primary, *time);
        xcb_flush(c());
        primaryOwned.reset();
        return true;
    }
    primaryOwned = before;
    primarySince = *time;
    return true;
}

void PasteboardXcb::Private::serve(const xcb_selection_request_event_t* request) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = XCB_ATOM_NONE;
    // Obsolete clients name no property: the target's name stands for it.
    const xcb_atom_t into = request->property == XCB_ATOM_NONE ? request->target : request->property;
    const bool fromPrimary = request->selection == primary;
    const Item* offered = request->selection == clipboard && owned ? &*owned
                          : fromPrimary && primaryOwned           ? &*primaryOwned
                                                                  : nullptr;
    if (offered) {
        if (request->target == targets) {
            std::vector<xcb_atom_t> list{targets, timestamp};
            for (const auto& [type, bytes] : offered->entries)
                list.push_back(atomFor(type));
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request->requestor, into, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
            notify.property = into;
        } else if (request->target == timestamp) {
            xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request->requestor, into, XCB_ATOM_INTEGER, 32, 1,
                                fromPrimary ? &primarySince : &ownedSince);
            notify.property = into;
        } else if (request->target != multiple) {
            const QString type = nameOf(request->target);
            for (const auto& [name, bytes] : offered->entries) {
                if (name != type)
                    continue;
                if (bytes.size() > maximumProperty) {
                    // Larger than one request: the requestor takes it piece by piece.
                    startIncrement(request->requestor, into, request->target, bytes);
                } else {
                    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request->requestor, into, request->target, 8,
                                        uint32_t(bytes.size()), bytes.constData());
                }
                notify.property = into;
                if (isTextType(type)) {
                    if (!fromPrimary)
                        noteFetch(request->requestor);
                    const uint32_t client = request->requestor & ~resourceMask;
                    const auto now = Clock::now();
                    fetches.push_back({counter, client, now});
                    if (fetches.size() > keptFetches)
                        fetches.pop_front();
                    for (Waiter& waiter : waiters)
                        if (!waiter.fetchedAt && waiter.changeCount == counter && (waiter.anyClient || waiter.client == client))
                            waiter.fetchedAt = now;
                }
                break;
            }
        }
    }
    xcb_send_event(c(), 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c());
}

bool PasteboardXcb::Private::isOwnWindow(xcb_window_t candidate) const {
    if (candidate == window || candidate == requestor)
        return true;
    return std::any_of(retired.begin(), retired.end(), [candidate](const auto& kept) { return kept.first == candidate; });
}

void PasteboardXcb::Private::startIncrement(xcb_window_t to, xcb_atom_t into, xcb_atom_t type, const QByteArray& bytes) {
    // A new request on the same property replaces a transfer the requestor gave up on.
    for (std::size_t i = increments.size(); i-- > 0;) {
        if ((increments[i].requestor == to && increments[i].property == into) || Clock::now() > increments[i].deadline)
            endIncrement(i);
    }
    // The requestor's deletions of the property are what ask for each piece, so they must reach us
    // before it hears of the transfer. Our own windows already tell us of their property changes.
    if (!isOwnWindow(to)) {
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c(), to, XCB_CW_EVENT_MASK, &events);
    }
    const uint32_t size = uint32_t(std::min<qsizetype>(bytes.size(), std::numeric_limits<uint32_t>::max()));
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, to, into, incr, 32, 1, &size);
    increments.push_back({to, into, type, bytes, 0, Clock::now() + incrementWait});
}

void PasteboardXcb::Private::continueIncrement(const xcb_property_notify_event_t* event) {
    if (event->state != XCB_PROPERTY_DELETE)
        return;
    const auto found = std::find_if(increments.begin(), increments.end(), [event](const Increment& increment) {
        return increment.requestor == event->window && increment.property == event->atom;
    });
    if (found == increments.end())
        return;
    Increment& increment = *found;
    const qsizetype piece = std::min({incrementPiece, maximumProperty, increment.bytes.size() - increment.sent});
    // The last piece is empty: it tells the requestor the transfer is complete.
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, increment.requestor, increment.property, increment.type, 8,
                        uint32_t(piece), increment.bytes.constData() + increment.sent);
    xcb_flush(c());
    increment.sent += piece;
    increment.deadline = Clock::now() + incrementWait;
    if (piece == 0)
        endIncrement(std::size_t(found - increments.begin()));
}

void PasteboardXcb::Private::endIncrement(std::size_t index) {
    const xcb_window_t to = increments[index].requestor;
    increments.erase(increments.begin() + std::ptrdiff_t(index));
    const bool stillSending = std::any_of(increments.begin(), increments.end(),
                                          [to](const Increment& increment) { return increment.requestor == to; });
    if (!stillSending && !isOwnWindow(to)) {
        // Another client's window: we stop listening to it (an error if it is gone already, which is
        // ignored like any other).
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c(), to, XCB_CW_EVENT_MASK, &none);
    }
}

void PasteboardXcb::Private::announceChange() {
    // A burst of notifications makes one call: the watchers read the count when they run.
    {
        std::lock_guard lock(announceMutex);
        if (announcementQueued)
            return;
        announcementQueued = true;
    }
    QMetaObject::invokeMethod(mainContext.get(), [this] {
        {
            std::lock_guard lock(announceMutex);
            announcementQueued = false;
        }
        // A watcher may end its own or another watch while being told.
        const auto watches = changeWatches;
        for (const auto& [id, changed] : watches)
            if (changeWatches.contains(id))
                changed();
    }, Qt::QueuedConnection);
}

void PasteboardXcb::Private::contentsChanged() {
    announceChange();
    for (Waiter& waiter : waiters)
        if (waiter.changeCount != counter)
            finishWaiter(waiter, waiter.fetchedAt.has_value());
    std::erase_if(waiters, [](const Waiter& waiter) { return !waiter.done; });
}

void PasteboardXcb::Private::checkWaiters() {
    const auto now = Clock::now();
    for (Waiter& waiter : waiters) {
        if (waiter.fetchedAt && now >= *waiter.fetchedAt + fetchGrace)
            finishWaiter(waiter, true);
        else if (now >= waiter.deadline)
            finishWaiter(waiter, false);
    }
    std::erase_if(waiters, [](const Waiter& waiter) { return !waiter.done; });
}

void PasteboardXcb::Private::finishWaiter(Waiter& waiter, bool fetched) {
    auto done = std::move(waiter.done);
    waiter.done = nullptr;
    if (!done)
        return;
    QMetaObject::invokeMethod(mainContext.get(), [done = std::move(done), fetched] { done(fetched); }, Qt::QueuedConnection);
}

std::unique_ptr<PasteboardXcb> PasteboardXcb::open(const QString& display) {
    auto connection = XcbConnection::open(display);
    if (!connection)
        return nullptr;
    auto d = std::make_shared<Private>(std::move(*connection));
    xcb_connection_t* c = d->c();
    // The opening's questions leave together where they can, for a wait or two in all: the
    // extensions and the request size first, then XFixes' version with the atoms.
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);
    xcb_prefetch_maximum_request_length(c);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    const xcb_xfixes_query_version_cookie_t version = xcb_xfixes_query_version(c, 5, 0);
    d->connection.keepAtoms(openingAtoms);
    free(xcb_xfixes_query_version_reply(c, version, nullptr));
    d->xfixesFirstEvent = xfixes->first_event;
    d->resourceMask = xcb_get_setup(c)->resource_id_mask;
    // One request's room, less the request's own header.
    d->maximumProperty = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    d->window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, d->window, d->connection.root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    d->requestor = d->makeRequestor();
    d->clipboard = d->atomFor(QStringLiteral("CLIPBOARD"));
    d->reading = d->clipboard;
    d->primary = XCB_ATOM_PRIMARY;
    d->targets = d->atomFor(QStringLiteral("TARGETS"));
    d->multiple = d->atomFor(QStringLiteral("MULTIPLE"));
    d->timestamp = d->atomFor(QStringLiteral("TIMESTAMP"));
    d->incr = d->atomFor(QStringLiteral("INCR"));
    d->property = d->atomFor(QStringLiteral("TALVORN_CLIPBOARD"));
    d->stamp = d->atomFor(QStringLiteral("TALVORN_TIMESTAMP"));
    d->activeWindow = d->atomFor(QStringLiteral("_NET_ACTIVE_WINDOW"));
    d->clipboardManager = d->atomFor(QStringLiteral("CLIPBOARD_MANAGER"));
    d->hasResource = hasClientProcesses(c);
    xcb_xfixes_select_selection_input(c, d->window, d->clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    d->mainContext = std::make_unique<QObject>();
    // It may be opened on another thread while the application starts; what it reports still
    // arrives on the application's thread.
    if (QCoreApplication* application = QCoreApplication::instance())
        d->mainContext->moveToThread(application->thread());
    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    d->thread = std::thread([raw = d.get()] { raw->run(); });
    return std::unique_ptr<PasteboardXcb>(new PasteboardXcb(std::move(d)));
}

PasteboardXcb::PasteboardXcb(std::shared_ptr<Private> d)
    : d(std::move(d)) {}

PasteboardXcb::~PasteboardXcb() {
    d->stopping = true;
    d->poke();
    d->thread.join();
    ::close(d->wake);
}

qint64 PasteboardXcb::changeCount() const {
    return d->counter;
}

std::optional<QStringList> PasteboardXcb::types() const {
    return d->call<std::optional<QStringList>>([d = d.get()] { return d->readTypes(); }).value_or(std::nullopt);
}

std::optional<QByteArray> PasteboardXcb::data(const QString& type) const {
    return d->call<std::optional<QByteArray>>([d = d.get(), type]() -> std::optional<QByteArray> {
        if (d->owned) {
            for (const auto& [name, bytes] : d->owned->entries)
                if (name == type)
                    return bytes;
            return std::nullopt;
        }
        return d->convert(d->atomFor(type));
    }).value_or(std::nullopt);
}

quint32 PasteboardXcb::ownerWindow() const {
    if (const qint64 known = d->ownerWin; known >= 0)
        return quint32(known);
    return d->call<quint32>([d = d.get()]() -> quint32 {
        if (d->owned)
            return 0;
        const xcb_window_t window = d->owner();
        return window == d->window ? 0 : window;
    }).value_or(0);
}

bool PasteboardXcb::write(const Item& item) {
    return d->call<bool>([d = d.get(), item] { return d->take(item); }).value_or(false);
}

bool PasteboardXcb::writeCarrying(const Item& item, std::optional<qint64> originProcessID) {
    return d->call<bool>([d = d.get(), item, originProcessID] { return d->take(item, originProcessID); }).value_or(false);
}

namespace {

class XcbChangeWatch final : public Pasteboard::ChangeWatch {
public:
    XcbChangeWatch(std::weak_ptr<PasteboardXcb::Private> owner, quint64 id)
        : m_owner(std::move(owner)), m_id(id) {}
    ~XcbChangeWatch() override {
        if (const auto d = m_owner.lock())
            d->changeWatches.erase(m_id);
    }

private:
    std::weak_ptr<PasteboardXcb::Private> m_owner;
    quint64 m_id;
};

} // namespace

std::unique_ptr<Pasteboard::ChangeWatch> PasteboardXcb::watchChanges(std::function<void()> changed) {
    const quint64 id = ++d->nextChangeWatch;
    d->changeWatches.emplace(id, std::move(changed));
    return std::make_unique<XcbChangeWatch>(d, id);
}

Pasteboard::Snapshot PasteboardXcb::capture() const {
    return d->call<Snapshot>([d = d.get()] { return d->snapshot(); }).value_or(Snapshot{});
}

void PasteboardXcb::capture(std::function<void(Snapshot snapshot)> done) const {
    d->post([d = d.get(), done = std::move(done)]() mutable {
        Snapshot snapshot = d->snapshot();
        QMetaObject::invokeMethod(d->mainContext.get(), [done = std::move(done), snapshot = std::move(snapshot)] { done(snapshot); },
                                  Qt::QueuedConnection);
    });
}

bool PasteboardXcb::restore(const Snapshot& snapshot, qint64 expectedChangeCount) {
    return d->call<bool>([d = d.get(), snapshot, expectedChangeCount] {
        if (d->counter != expectedChangeCount)
            return false;
        return d->take(snapshot.items.isEmpty() ? Item{} : markedRestored(snapshot.items.first()), snapshot.originProcessID);
    }).value_or(false);
}

void PasteboardXcb::whenFetched(qint64 changeCount, quint32 window, std::chrono::milliseconds limit,
                                std::function<void(bool fetched)> done) {
    // Fetches count from now on, however late the wait reaches the clipboard thread.
    const auto since = Clock::now();
    d->post([d = d.get(), changeCount, window, since, limit, done = std::move(done)]() mutable {
        Private::Waiter waiter{changeCount, window & ~d->resourceMask, window == 0, since + limit, std::nullopt, std::move(done)};
        for (const Private::Fetch& fetch : d->fetches)
            if (fetch.changeCount == changeCount && fetch.at >= since && (waiter.anyClient || fetch.client == waiter.client)) {
                waiter.fetchedAt = fetch.at;
                break;
            }
        if (d->counter != changeCount) {
            d->finishWaiter(waiter, waiter.fetchedAt.has_value());
            return;
        }
        d->waiters.push_back(std::move(waiter));
    });
}

bool PasteboardXcb::writeWatched(const Item& item, std::function<void(WatchEvent)> onEvent) {
    return d->call<bool>([d = d.get(), item, onEvent = std::move(onEvent)] {
        if (!d->take(item))
            return false;
        d->watch = onEvent;
        return true;
    }).value_or(false);
}

std::optional<qint64> PasteboardXcb::ownerProcessID() const {
    const qint64 pid = d->ownerPid;
    return pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

std::expected<QByteArray, Pasteboard::DataFailure> PasteboardXcb::largeData(const QString& type, qsizetype limit) const {
    using Answer = std::expected<QByteArray, DataFailure>;
    return d->call<Answer>([d = d.get(), type, limit]() -> Answer {
        if (d->owned) {
            for (const auto& [name, bytes] : d->owned->entries)
                if (name == type)
                    return bytes.size() <= limit ? Answer(bytes) : std::unexpected(DataFailure::tooLarge);
            return std::unexpected(DataFailure::unanswered);
        }
        return d->convertLarge(d->atomFor(type), limit);
    }).value_or(std::unexpected(DataFailure::unanswered));
}

void PasteboardXcb::offerClipboardAsPrimary(std::function<void(bool lent)> done) {
    d->post([d = d.get(), done = std::move(done)]() mutable {
        const bool lent = d->offerAsPrimary();
        if (done)
            QMetaObject::invokeMethod(d->mainContext.get(), [done = std::move(done), lent] { done(lent); }, Qt::QueuedConnection);
    });
}

bool PasteboardXcb::givePrimaryBack() {
    return d->call<bool>([d = d.get()] { return d->givePrimaryBack(); }).value_or(false);
}

} // namespace talvorn::platform
