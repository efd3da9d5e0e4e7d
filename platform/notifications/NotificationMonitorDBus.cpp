/*
 * Mirrors other programs' notifications by turning a private libdbus connection into a bus monitor
 * and reading it on a thread of its own. The thread asks who owns the notification service, builds
 * match rules from that name, becomes a monitor and passes each message to MonitoredNotifications,
 * which turns it into events. A Notify call is held back until the service's answer brings its id
 * or a deadline passes. Events are queued to the thread that made the watch. A new service owner
 * or a dropped connection ends the reading with Lost, after which a new watch is needed. Closing a
 * notification goes over a separate Qt connection, since a monitor may not send.
 */
#include "platform/notifications/NotificationMonitorDBus.h"

#include "platform/dbus/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <dbus/dbus.h>
#include <thread>

namespace talvorn::platform {

namespace {

constexpr auto notificationsService = "org.freedesktop.Notifications";
constexpr auto notificationsInterface = "org.freedesktop.Notifications";
constexpr auto gtkInterface = "org.gtk.Notifications";
constexpr auto portalInterface = "org.freedesktop.portal.Notification";
// How long one wait of the reading thread lasts: the longest a stop waits for it.
constexpr int readSlice = 100;

// libdbus gives null for a header field the message lacks; that matches nothing.
bool is(const char* text, const char* expected) { return text && qstrcmp(text, expected) == 0; }

QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

// A unique bus name (":1.42"), the only kind that goes into a match rule.
bool isUniqueName(const QString& name) {
    // ":1.42" passes, "org.freedesktop.Notifications" does not. No quote or comma gets through, so
    // the name can stand between quotes in a rule as it is.
    static const QRegularExpression unique(QStringLiteral("^:[0-9]+\\.[0-9]+$"));
    return unique.match(name).hasMatch();
}

// Reads without moving the iterator. The type is checked first because libdbus writes whatever
// type is there into the pointer; the text is copied, as it belongs to the message.
QString stringAt(DBusMessageIter* iter) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRING)
        return {};
    const char* value = nullptr;
    dbus_message_iter_get_basic(iter, &value);
    return text(value);
}

// Nothing for another type, which keeps that apart from a real 0.
std::optional<quint32> uintAt(DBusMessageIter* iter) {
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32)
        return std::nullopt;
    dbus_uint32_t value = 0;
    dbus_message_iter_get_basic(iter, &value);
    return value;
}

// The string values of an a{sv} dictionary; values of other types are left out.
QHash<QString, QString> stringEntries(DBusMessageIter* iter) {
    QHash<QString, QString> entries;
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY)
        return entries;
    DBusMessageIter array;
    dbus_message_iter_recurse(iter, &array);
    // An empty or used-up array reports the invalid type, which ends the loop. The `continue`
    // below still moves on, as the step is in the loop's header.
    for (int type; (type = dbus_message_iter_get_arg_type(&array)) != DBUS_TYPE_INVALID; dbus_message_iter_next(&array)) {
        if (type != DBUS_TYPE_DICT_ENTRY)
            break;
        DBusMessageIter entry;
        dbus_message_iter_recurse(&array, &entry);
        const QString key = stringAt(&entry);
        if (key.isEmpty() || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        DBusMessageIter variant;
        dbus_message_iter_recurse(&entry, &variant);
        // The `desktop-entry` hint is a string and is kept; `urgency`, a byte, is passed over.
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING)
            entries.insert(key, stringAt(&variant));
    }
    return entries;
}

// Notify(s app_name, u replaces_id, s app_icon, s summary, s body, as actions, a{sv} hints, i timeout).
std::optional<NotificationMonitor::Posted> readNotify(DBusMessage* message) {
    // The exact signature fixes what each step of the iterator lands on, so the steps below need
    // no checks of their own. A call of any other shape gives nothing and is not mirrored.
    if (!dbus_message_has_signature(message, "susssasa{sv}i"))
        return std::nullopt;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(message, &iter))
        return std::nullopt;
    NotificationMonitor::Posted posted;
    posted.appName = stringAt(&iter);
    dbus_message_iter_next(&iter); // replaces_id: the answer carries the id either way
    dbus_message_iter_next(&iter);
    dbus_message_iter_next(&iter); // the icon is not shown
    posted.summary = stringAt(&iter);
    dbus_message_iter_next(&iter);
    posted.body = stringAt(&iter);
    dbus_message_iter_next(&iter);
    dbus_message_iter_next(&iter); // actions are the service's to invoke
    const QHash<QString, QString> hints = stringEntries(&iter);
    posted.desktopEntry = hints.value(QStringLiteral("desktop-entry"));
    posted.category = hints.value(QStringLiteral("category"));
    return posted;
}

// GNOME's AddNotification(s app_id, s id, a{sv}) and the portal's AddNotification(s id, a{sv}).
std::optional<NotificationMonitor::Posted> readAddNotification(DBusMessage* message, bool gtk) {
    // The two forms differ only by the leading program id. For GNOME, "org.example.Mail" with id
    // "7" becomes "org.example.Mail/7"; through the portal the id stays "7" and the desktop entry
    // empty. `closable` stays false, since neither id is a number the service gave out.
    if (!dbus_message_has_signature(message, gtk ? "ssa{sv}" : "sa{sv}"))
        return std::nullopt;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(message, &iter))
        return std::nullopt;
    NotificationMonitor::Posted posted;
    QString app;
    if (gtk) {
        app = stringAt(&iter);
        dbus_message_iter_next(&iter);
    }
    const QString id = stringAt(&iter);
    dbus_message_iter_next(&iter);
    const QHash<QString, QString> fields = stringEntries(&iter);
    // The program's id keeps apart two programs' notifications of the same id.
    posted.id = app.isEmpty() ? id : app + QLatin1Char('/') + id;
    posted.desktopEntry = app;
    posted.summary = fields.value(QStringLiteral("title"));
    posted.body = fields.value(QStringLiteral("body"));
    posted.category = fields.value(QStringLiteral("category"));
    return posted;
}

} // namespace

// A name that is not a unique one, the empty one included, leaves the server empty. Notify calls
// are then posted at once, as no answer could be matched to them.
MonitoredNotifications::MonitoredNotifications(QString server, QString ownName)
    : m_server(isUniqueName(server) ? std::move(server) : QString())
    , m_ownName(std::move(ownName)) {}

// The bus delivers a message that matches any one of these. The first four hold whoever owns the
// service; NameOwnerChanged is narrowed to the one name, because `read` takes each such signal as
// the service changing hands.
QStringList MonitoredNotifications::rules() const {
    QStringList rules{
        QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'"),
        QStringLiteral("type='method_call',interface='org.gtk.Notifications',member='AddNotification'"),
        QStringLiteral("type='method_call',interface='org.freedesktop.portal.Notification',member='AddNotification'"),
        QStringLiteral("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.freedesktop.Notifications'"),
    };
    if (!m_server.isEmpty()) {
        // Only the service's own answers: another program's (a keyring's secrets) never reach us.
        rules << QStringLiteral("type='method_return',sender='%1'").arg(m_server)
              << QStringLiteral("type='signal',sender='%1',interface='org.freedesktop.Notifications',"
                                "member='NotificationClosed'")
                     .arg(m_server)
              << QStringLiteral("type='signal',sender='%1',interface='org.freedesktop.Notifications',"
                                "member='ActionInvoked'")
                     .arg(m_server);
    }
    return rules;
}

// Gives the events one message leads to, often none. Messages must come in the order the bus sent
// them, a call before its answer. The message stays the caller's to release.
std::vector<NotificationMonitor::Event> MonitoredNotifications::read(DBusMessage* message,
                                                                     std::chrono::steady_clock::time_point now) {
    std::vector<NotificationMonitor::Event> events;
    const QString sender = text(dbus_message_get_sender(message));
    switch (dbus_message_get_type(message)) {
    case DBUS_MESSAGE_TYPE_METHOD_CALL: {
        // Our own calls are never put among the waiting ones, so the answers to them find no match
        // and are dropped as well.
        if (!m_ownName.isEmpty() && sender == m_ownName)
            break;
        const char* interface = dbus_message_get_interface(message);
        const char* member = dbus_message_get_member(message);
        if (is(interface, notificationsInterface) && is(member, "Notify")) {
            std::optional<NotificationMonitor::Posted> posted = readNotify(message);
            if (!posted)
                break;
            // No answer comes to a call that asks for none, nor while no service owns the name.
            if (dbus_message_get_no_reply(message) || m_server.isEmpty()) {
                events.emplace_back(std::move(*posted));
                break;
            }
            // Keeps the table bounded: when it is full, the call with the lowest `order` makes
            // room and is not posted. The loop searches for it, as age is kept in `order` and not
            // in the position.
            if (m_waiting.size() >= waitingAtMost) {
                auto oldest = m_waiting.begin();
                for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
                    if (it->order < oldest->order)
                        oldest = it;
                }
                m_waiting.erase(oldest);
            }
            // A serial is unique only within one connection, so the sender is part of the key. A
            // call from ":1.42" with serial 7 is answered by a message to ":1.42" with reply
            // serial 7, which is how the answer is looked up.
            m_waiting.insert(CallKey{sender, dbus_message_get_serial(message)},
                             Waiting{std::move(*posted), now + replyWait, ++m_order});
        } else if (is(member, "AddNotification") && (is(interface, gtkInterface) || is(interface, portalInterface))) {
            // Posted at once: the call already carries its id, so there is no answer to wait for.
            if (std::optional<NotificationMonitor::Posted> posted = readAddNotification(message, is(interface, gtkInterface)))
                events.emplace_back(std::move(*posted));
        }
        break;
    }
    case DBUS_MESSAGE_TYPE_METHOD_RETURN: {
        // Only the service's own word settles a call.
        if (m_server.isEmpty() || sender != m_server)
            break;
        // Only the answer to a Notify call seen is read at all.
        const auto waiting = m_waiting.find(CallKey{text(dbus_message_get_destination(message)),
                                                    dbus_message_get_reply_serial(message)});
        if (waiting == m_waiting.end())
            break;
        // Moved out first, as erasing destroys the entry.
        NotificationMonitor::Posted posted = std::move(waiting->posted);
        m_waiting.erase(waiting);
        DBusMessageIter iter;
        // An answer without a usable id still posts the notification, only with an empty id and
        // not closable. The service never gives out 0 as an id.
        if (dbus_message_has_signature(message, "u") && dbus_message_iter_init(message, &iter)) {
            if (const std::optional<quint32> id = uintAt(&iter); id && *id != 0) {
                posted.id = QString::number(*id);
                posted.closable = true;
            }
        }
        events.emplace_back(std::move(posted));
        break;
    }
    case DBUS_MESSAGE_TYPE_SIGNAL: {
        const char* member = dbus_message_get_member(message);
        // The owner's name is built into the rules and the checks here, and a monitor cannot
        // change its rules, so any change ends this watch. That includes a service appearing where
        // there was none.
        if (is(member, "NameOwnerChanged") && is(dbus_message_get_interface(message), DBUS_INTERFACE_DBUS)) {
            events.emplace_back(NotificationMonitor::Lost{});
            break;
        }
        if (m_server.isEmpty() || sender != m_server ||
            !is(dbus_message_get_interface(message), notificationsInterface) ||
            !(is(member, "NotificationClosed") || is(member, "ActionInvoked")))
            break;
        DBusMessageIter iter;
        if (!dbus_message_iter_init(message, &iter))
            break;
        // Both signals begin with the id, so the rest (the reason, or the action's key) is left
        // unread. One notification can bring both, so the same id may be reported closed twice.
        if (const std::optional<quint32> id = uintAt(&iter))
            events.emplace_back(NotificationMonitor::Closed{QString::number(*id)});
        break;
    }
    // An error answer changes nothing here: its call waits out the deadline and is then posted
    // without an id.
    default:
        break;
    }
    // Done after the message is handled, so an answer read just past the deadline still gives its
    // notification the id.
    std::vector<NotificationMonitor::Event> expired = expire(now);
    events.insert(events.end(), std::make_move_iterator(expired.begin()), std::make_move_iterator(expired.end()));
    return events;
}

// Ends the wait of calls whose deadline has come, `now` itself included, and posts them as they
// are, without an id. The reading thread also calls it when no message arrives.
std::vector<NotificationMonitor::Event> MonitoredNotifications::expire(std::chrono::steady_clock::time_point now) {
    std::vector<std::pair<quint64, NotificationMonitor::Posted>> ended;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->until <= now) {
            ended.emplace_back(it->order, std::move(it->posted));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // Restores the order the calls were made in, whatever order the table gives: entries 5 and 3
    // come out as 3, then 5.
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NotificationMonitor::Event> events;
    for (auto& [order, posted] : ended)
        events.emplace_back(std::move(posted));
    return events;
}

// One monitor connection and the thread that reads it.
class NotificationMonitorDBus::DBusWatch final : public Watch {
public:
    DBusWatch(std::function<void(const Event&)> event, QString address, QString ownName,
              std::shared_ptr<std::atomic<quint64>> received)
        : m_event(std::move(event))
        , m_received(std::move(received)) {
        // Started in the body, when all members the thread uses are made. The thread gets its own
        // copies of both strings.
        m_thread = std::thread([this, address = std::move(address), ownName = std::move(ownName)] { run(address, ownName); });
    }

    ~DBusWatch() override {
        // The thread uses this object's members, so they may go only after it has ended. The loop
        // looks at the flag between waits.
        m_stop = true;
        m_thread.join();
    }

private:
    void post(Event event) {
        // Called on the reading thread; the queued call runs on the thread of `m_context`, which
        // needs a running event loop. Qt drops calls still queued when `m_context` is destroyed,
        // so none reaches a watch that is gone.
        QMetaObject::invokeMethod(
            &m_context,
            [this, event = std::move(event)] {
                if (m_event)
                    m_event(event);
            },
            Qt::QueuedConnection);
    }

    // The service's unique name now, asked before the connection turns into a monitor.
    static QString serviceOwner(DBusConnection* connection) {
        // Empty when nobody owns the name or no answer comes within two seconds. The watch still
        // runs then, with the four general rules.
        DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                         "GetNameOwner");
        if (!call)
            return {};
        const char* name = notificationsService;
        dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 2000, &error);
        dbus_message_unref(call);
        QString owner;
        if (reply) {
            const char* value = nullptr;
            // The value points into the reply, so it is copied before the reply is released.
            if (dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID))
                owner = text(value);
            dbus_message_unref(reply);
        }
        dbus_error_free(&error);
        return owner;
    }

    // Sends the rules and a flags word, and waits up to two seconds. libdbus hands an error answer
    // back as a null reply, so a bus that refuses gives false. After true the connection must send
    // nothing more: the bus disconnects a monitor that does.
    static bool becomeMonitor(DBusConnection* connection, const QStringList& rules) {
        DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        if (!call)
            return false;
        DBusMessageIter iter;
        DBusMessageIter array;
        dbus_message_iter_init_append(call, &iter);
        dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array);
        std::vector<QByteArray> kept;
        for (const QString& rule : rules) {
            kept.push_back(rule.toUtf8());
            const char* value = kept.back().constData();
            dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &value);
        }
        dbus_message_iter_close_container(&iter, &array);
        const dbus_uint32_t flags = 0;
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &flags);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 2000, &error);
        dbus_message_unref(call);
        dbus_error_free(&error);
        if (!reply)
            return false;
        dbus_message_unref(reply);
        return true;
    }

    // The connection is private because becoming a monitor would break it for other libdbus users
    // in the process. A private connection must be closed before its last reference goes, hence
    // the pairs of close and unref.
    static DBusConnection* connect(const QString& address) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = nullptr;
        if (address.isEmpty()) {
            connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        } else if ((connection = dbus_connection_open_private(address.toUtf8().constData(), &error))) {
            // A connection opened by address has not yet greeted the bus and got its name;
            // dbus_bus_get_private does that by itself.
            if (!dbus_bus_register(connection, &error)) {
                dbus_connection_close(connection);
                dbus_connection_unref(connection);
                connection = nullptr;
            }
        }
        dbus_error_free(&error);
        return connection;
    }

    // The thread's whole life: connect, ask for the owner, become a monitor, read until stopped or
    // lost. A failure on the way posts Lost without a Ready before it.
    void run(const QString& address, const QString& ownName) {
        DBusConnection* connection = connect(address);
        if (!connection) {
            post(Lost{});
            return;
        }
        // By default libdbus ends the process when a bus connection from dbus_bus_get_private or
        // dbus_bus_register drops; here it must only end the watch.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        // The owner has to be asked for before becomeMonitor, as the connection can make no calls
        // afterwards.
        MonitoredNotifications messages(serviceOwner(connection), ownName);
        if (!becomeMonitor(connection, messages.rules())) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            post(Lost{});
            return;
        }
        post(Ready{});
        bool lost = false;
        // From here on nothing is sent: read_write only flushes what is queued, and nothing is.
        while (!m_stop && !lost) {
            // Returns after at most one slice even on a quiet bus, which lets the loop look at
            // `m_stop`. False means the connection is gone.
            if (!dbus_connection_read_write(connection, readSlice)) {
                lost = true;
                break;
            }
            // One read can bring in several messages, so the queue is emptied before the next
            // wait. Each one popped is ours to release.
            while (DBusMessage* message = dbus_connection_pop_message(connection)) {
                // The bus's own word to this connection (its name taken away as it turns monitor) is not
                // another program's message.
                if (!(dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL &&
                      is(dbus_message_get_sender(message), DBUS_SERVICE_DBUS) &&
                      (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameAcquired") ||
                       dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameLost"))))
                    ++*m_received;
                // libdbus puts this message in the queue itself when the connection drops; it does
                // not come from the bus.
                if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected"))
                    lost = true;
                for (Event& event : messages.read(message, std::chrono::steady_clock::now())) {
                    // Only noted here. The messages left in the queue are still handled, and Lost
                    // is posted once, after them, as the watch's last event.
                    if (std::holds_alternative<Lost>(event))
                        lost = true;
                    else
                        post(std::move(event));
                }
                dbus_message_unref(message);
            }
            // `read` expires calls only when a message comes, so on a quiet bus this is what posts
            // an unanswered one, within about one slice of its deadline.
            for (Event& event : messages.expire(std::chrono::steady_clock::now()))
                post(std::move(event));
        }
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        // On a stop the watch is being destroyed, and nobody is left to tell.
        if (lost && !m_stop)
            post(Lost{});
    }

    // Called only on the thread of `m_context`, never on the reading one.
    std::function<void(const Event&)> m_event;
    std::shared_ptr<std::atomic<quint64>> m_received;
    // Lives on the thread that made the watch (the main thread): events are handed over through it.
    QObject m_context;
    // Set by the destructor and read by the thread, hence atomic.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// An empty address makes the monitor connection use the session bus.
NotificationMonitorDBus::NotificationMonitorDBus(QString busAddress)
    : m_address(std::move(busAddress))
    , m_session(SessionBus::of(m_address)) {}

NotificationMonitorDBus::~NotificationMonitorDBus() = default;

// The connection TALVORN's own notifications go out on, made again after the bus came back.
QDBusConnection NotificationMonitorDBus::bus() const {
    return m_session->connection();
}

std::unique_ptr<NotificationMonitor::Watch> NotificationMonitorDBus::watch(std::function<void(const Event& event)> event) {
    // Our own connection's name, so the island never mirrors TALVORN's own notifications.
    const QDBusConnection own = bus();
    // While our connection is down the name is empty, and no sender is then left out.
    return std::make_unique<DBusWatch>(std::move(event), m_address, own.isConnected() ? own.baseService() : QString(),
                                       m_received);
}

// An id that is not a number, such as "org.example.Mail/7", or is 0 is refused without asking the
// service. `done` is then called before this returns; otherwise it comes later, from the event
// loop.
void NotificationMonitorDBus::close(const QString& id, std::function<void(bool closed)> done) {
    bool numeric = false;
    const uint number = id.toUInt(&numeric);
    QDBusConnection bus = this->bus();
    if (!numeric || number == 0 || !bus.isConnected()) {
        if (done)
            done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(notificationsService),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QString::fromLatin1(notificationsInterface),
                                                       QStringLiteral("CloseNotification"));
    call << number;
    // The watcher belongs to the application and not to this object, so the answer is still told
    // if the monitor is destroyed meanwhile. No answer within three seconds counts as an error and
    // gives false.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, done = std::move(done)] {
                         // Deleted later because it is still emitting; it stays valid for the
                         // isError() call below.
                         watcher->deleteLater();
                         if (done)
                             done(!watcher->isError());
                     });
}

} // namespace talvorn::platform
