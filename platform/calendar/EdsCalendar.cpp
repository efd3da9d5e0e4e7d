// The data server's headers first: GLib's name structure fields `signals`, which Qt's keywords would
// rewrite.
#include <libecal/libecal.h>

#include "platform/calendar/EdsCalendar.h"
#include "platform/dbus/SessionBus.h"

#include "platform/calendar/IcsCalendar.h"
#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace talvorn::platform {

namespace {

#define TALVORN_EDS_FUNCTIONS(X)                                                                             \
    X(g_object_unref)                                                                                        \
    X(g_list_free_full)                                                                                      \
    X(g_slist_free_full)                                                                                     \
    X(g_error_free)                                                                                          \
    X(g_free)                                                                                                \
    X(g_signal_connect_data)                                                                                 \
    X(g_signal_handlers_disconnect_matched)                                                                  \
    X(g_main_context_new)                                                                                    \
    X(g_main_context_unref)                                                                                  \
    X(g_main_context_invoke_full)                                                                            \
    X(g_main_context_push_thread_default)                                                                    \
    X(g_main_context_pop_thread_default)                                                                     \
    X(g_main_loop_new)                                                                                       \
    X(g_main_loop_run)                                                                                       \
    X(g_main_loop_quit)                                                                                      \
    X(g_main_loop_unref)                                                                                     \
    X(e_source_registry_new_sync)                                                                            \
    X(e_source_registry_list_enabled)                                                                        \
    X(e_source_get_extension)                                                                                \
    X(e_source_selectable_get_color)                                                                         \
    X(e_source_get_uid)                                                                                      \
    X(e_cal_client_connect_sync)                                                                             \
    X(e_cal_client_generate_instances_sync)                                                                  \
    X(e_cal_client_get_object_list_sync)                                                                     \
    X(e_cal_client_get_object_sync)                                                                          \
    X(e_cal_client_modify_object_sync)                                                                       \
    X(e_cal_client_get_view_sync)                                                                            \
    X(e_cal_client_view_start)                                                                               \
    X(i_cal_component_as_ical_string)                                                                        \
    X(i_cal_component_new_from_string)                                                                       \
    X(i_cal_time_as_timet_with_zone)                                                                         \
    X(i_cal_time_get_timezone)                                                                               \
    X(i_cal_time_is_date)                                                                                    \
    X(i_cal_time_get_year)                                                                                   \
    X(i_cal_time_get_month)                                                                                  \
    X(i_cal_time_get_day)

struct EdsFunctions {
#define TALVORN_EDS_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_EDS_FUNCTIONS(TALVORN_EDS_SLOT)
#undef TALVORN_EDS_SLOT
};

const std::expected<EdsFunctions, PlatformError>& edsFunctions() {
    static const std::expected<EdsFunctions, PlatformError> loaded = []() -> std::expected<EdsFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libecal-2.0.so.2", "libedataserver-1.2.so.27", "libical-glib.so.3"},
                                           QStringLiteral("reading the desktop's calendars"));
        if (!library)
            return std::unexpected(library.error());
        EdsFunctions functions;
#define TALVORN_EDS_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_EDS_FUNCTIONS(TALVORN_EDS_RESOLVE)
#undef TALVORN_EDS_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

// After a data server that did not answer, the next try waits this long (the fallback reads meanwhile).
constexpr std::chrono::seconds retryAfter{60};
// A connection does not wait for the backend to call itself online (the library's "don't wait" is
// -1; 0 waits for ever): the data server would wait the whole time even for a calendar on this
// computer, which never goes "online", five seconds a calendar with the Today page blank meanwhile. A
// calendar still going online reads from its copy here and tells the rest by its view.
constexpr guint32 connectSeconds = guint32(-1);

QString messageOf(const EdsFunctions& eds, GError* error, const QString& otherwise) {
    if (!error)
        return otherwise;
    QString message = QString::fromUtf8(error->message).trimmed();
    eds.g_error_free(error);
    if (message.isEmpty())
        return otherwise;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return otherwise + QLatin1Char(' ') + message;
}

QDateTime timeOf(const EdsFunctions& eds, ICalTime* time) {
    if (eds.i_cal_time_is_date(time))
        return QDateTime(QDate(eds.i_cal_time_get_year(time), eds.i_cal_time_get_month(time), eds.i_cal_time_get_day(time)),
                         QTime(0, 0));
    // The zone object is libical's cached one: it is kept, not released, here.
    ICalTimezone* zone = eds.i_cal_time_get_timezone(time);
    return QDateTime::fromSecsSinceEpoch(qint64(eds.i_cal_time_as_timet_with_zone(time, zone)));
}

QByteArray textOf(const EdsFunctions& eds, ICalComponent* component) {
    gchar* text = eds.i_cal_component_as_ical_string(component);
    QByteArray bytes(text ? text : "");
    eds.g_free(text);
    return bytes;
}

constexpr auto sourcesService = "org.gnome.evolution.dataserver.Sources5";

bool serviceAnswers() {
    QDBusConnection bus = SessionBus::of()->connection();
    if (!bus.isConnected())
        return false;
    const QString name = QString::fromLatin1(sourcesService);
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

} // namespace

// The connection to the data server, shared with the views' handlers; every call blocks but the
// handlers', which run where GLib's default context turns (Qt's main thread).
struct EdsCalendar::Service {
    struct Client {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        ECalClientSourceType kind = E_CAL_CLIENT_SOURCE_TYPE_EVENTS;
        std::optional<QColor> color;
        // Its backend went away (the factory was restarted or crashed): connected anew on the next read.
        bool died = false;
    };

    const EdsFunctions* eds = nullptr;
    // The thread the service's objects live on: its own GLib loop, so that the views' signals arrive
    // whether or not Qt turns GLib's default context, and no worker of ours owns them.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    // Held by a read from start to end: one at a time.
    mutable QMutex mutex;
    // The watches' own, so that the main thread never waits for a read.
    QMutex watchersMutex;
    ESourceRegistry* registry = nullptr;
    std::optional<std::chrono::steady_clock::time_point> failedAt;
    std::atomic<bool> reached = false;
    bool serviceUp = false;
    // By source UID.
    QHash<QString, Client> clients;
    // Where each listed to-do lives, from the last read.
    QHash<QString, QString> taskSources;
    // The watches to tell, on the main thread.
    QObject* mainThread = nullptr;
    QList<std::pair<quint64, std::function<void()>>> watchers;
    quint64 nextWatcher = 0;

    ~Service() {
        if (loop) {
            call([this] {
                for (const Client& client : std::as_const(clients))
                    release(client);
                if (registry)
                    eds->g_object_unref(registry);
            });
            eds->g_main_loop_quit(loop);
            thread.join();
            eds->g_main_loop_unref(loop);
            eds->g_main_context_unref(context);
        }
        delete mainThread;
    }

    // The library and the service's thread, started on first use; false (and why) without the library.
    bool startLocked(QString* why) {
        if (loop)
            return true;
        const auto& loaded = edsFunctions();
        if (!loaded) {
            *why = loaded.error().message;
            return false;
        }
        eds = &*loaded;
        context = eds->g_main_context_new();
        loop = eds->g_main_loop_new(context, FALSE);
        thread = std::thread([functions = eds, context = context, loop = loop] {
            functions->g_main_context_push_thread_default(context);
            functions->g_main_loop_run(loop);
            functions->g_main_context_pop_thread_default(context);
        });
        return true;
    }

    // On the service's thread.
    void release(const Client& client) {
        if (client.view) {
            eds->g_signal_handlers_disconnect_matched(client.view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
            eds->g_object_unref(client.view);
        }
        if (client.client) {
            eds->g_signal_handlers_disconnect_matched(client.client, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
            eds->g_object_unref(client.client);
        }
    }

    // Runs `work` on the service's thread and waits for it; never called from that thread.
    void call(const std::function<void()>& work) {
        struct Job {
            const std::function<void()>* work;
            std::promise<void> done;
        } job{&work, {}};
        std::future<void> done = job.done.get_future();
        eds->g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* job = static_cast<Job*>(data);
                (*job->work)();
                job->done.set_value();
                return G_SOURCE_REMOVE;
            },
            &job, nullptr);
        done.wait();
    }

    static void viewChanged(ECalClientView*, gpointer, gpointer self) { static_cast<Service*>(self)->tell(); }

    // Told on the service's thread, where the client was made.
    static void backendDied(EClient* gone, gpointer self) {
        auto* service = static_cast<Service*>(self);
        for (Client& client : service->clients)
            if (reinterpret_cast<EClient*>(client.client) == gone)
                client.died = true;
        // What the new factory serves may differ: the watches read again, which connects anew.
        service->tell();
    }

    void tell() {
        // Told on the main thread whichever thread GLib calls from; the watches are read there.
        QMetaObject::invokeMethod(mainThread, [service = this] {
            QList<std::function<void()>> tell;
            {
                QMutexLocker lock(&service->watchersMutex);
                for (const auto& watcher : std::as_const(service->watchers))
                    tell.append(watcher.second);
            }
            for (const std::function<void()>& changed : tell)
                changed();
        }, Qt::QueuedConnection);
    }

    // The registry, connected on first use; null (and the error) where no data server answers. On the
    // service's thread.
    ESourceRegistry* registryLocked(QString* why) {
        if (registry)
            return registry;
        if (failedAt && std::chrono::steady_clock::now() - *failedAt < retryAfter) {
            *why = QStringLiteral("Evolution's data server didn't answer.");
            return nullptr;
        }
        // The registry itself is made without a service behind it (and lists nothing): the bus was
        // asked first whether the service runs, or can be started.
        if (!serviceUp) {
            failedAt = std::chrono::steady_clock::now();
            *why = QStringLiteral("Evolution's data server isn't running.");
            return nullptr;
        }
        GError* error = nullptr;
        registry = eds->e_source_registry_new_sync(nullptr, &error);
        reached = registry != nullptr;
        if (!registry) {
            failedAt = std::chrono::steady_clock::now();
            *why = messageOf(*eds, error, QStringLiteral("Evolution's data server didn't answer."));
            return nullptr;
        }
        failedAt.reset();
        return registry;
    }

    // The enabled sources of one kind, each with a connected client; empty without a data server.
    QList<std::pair<QString, Client>> clientsLocked(const char* extension, ECalClientSourceType type, bool* reachable) {
        QString why;
        ESourceRegistry* sources = registryLocked(&why);
        *reachable = sources != nullptr;
        QList<std::pair<QString, Client>> found;
        if (!sources)
            return found;
        GList* enabled = eds->e_source_registry_list_enabled(sources, extension);
        for (GList* item = enabled; item; item = item->next) {
            auto* source = static_cast<ESource*>(item->data);
            const QString uid = QString::fromUtf8(eds->e_source_get_uid(source));
            auto known = clients.find(uid);
            if (known != clients.end() && known->died) {
                release(*known);
                clients.erase(known);
                known = clients.end();
            }
            if (known == clients.end()) {
                Client client;
                client.kind = type;
                // Made on the service's thread, whose loop then tells the views' changes.
                GError* error = nullptr;
                client.client = reinterpret_cast<ECalClient*>(
                    eds->e_cal_client_connect_sync(source, type, connectSeconds, nullptr, &error));
                if (client.client) {
                    eds->g_signal_connect_data(client.client, "backend-died", G_CALLBACK(&Service::backendDied), this,
                                               nullptr, GConnectFlags(0));
                    if (eds->e_cal_client_get_view_sync(client.client, "#t", &client.view, nullptr, nullptr) && client.view) {
                        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
                            eds->g_signal_connect_data(client.view, signal, G_CALLBACK(&Service::viewChanged), this,
                                                       nullptr, GConnectFlags(0));
                        eds->e_cal_client_view_start(client.view, nullptr);
                    }
                } else if (error) {
                    eds->g_error_free(error);
                }
                if (void* selectable = eds->e_source_get_extension(source, extension)) {
                    const QColor color(QString::fromUtf8(
                        eds->e_source_selectable_get_color(static_cast<ESourceSelectable*>(selectable))));
                    if (color.isValid())
                        client.color = color;
                }
                // A source that refused to connect is tried again on the next read.
                if (!client.client)
                    continue;
                known = clients.insert(uid, client);
            }
            found.append({uid, *known});
        }
        eds->g_list_free_full(enabled, eds->g_object_unref);
        // A calendar removed or turned off is let go with its view (the lists of the other kind stay).
        QSet<QString> listed;
        for (const auto& [uid, client] : std::as_const(found))
            listed.insert(uid);
        for (auto client = clients.begin(); client != clients.end();) {
            if (client->kind == type && !listed.contains(client.key())) {
                release(*client);
                client = clients.erase(client);
            } else {
                ++client;
            }
        }
        return found;
    }

    // Runs `work` on the service's thread with the lock held; false without the library.
    bool run(const std::function<void()>& work) {
        QMutexLocker lock(&mutex);
        QString why;
        if (!startLocked(&why))
            return false;
        // Asked here, on the caller's worker, with Qt's own connection to the bus.
        const bool retrying = failedAt && std::chrono::steady_clock::now() - *failedAt < retryAfter;
        if (!registry && !retrying)
            serviceUp = serviceAnswers();
        call(work);
        return true;
    }

    bool hasSources(const char* extension, bool* reachable) {
        bool any = false;
        *reachable = false;
        run([&] {
            QString why;
            ESourceRegistry* sources = registryLocked(&why);
            *reachable = sources != nullptr;
            if (!sources)
                return;
            GList* enabled = eds->e_source_registry_list_enabled(sources, extension);
            any = enabled != nullptr;
            eds->g_list_free_full(enabled, eds->g_object_unref);
        });
        return any;
    }
};

namespace {

struct InstanceRead {
    const EdsFunctions* eds;
    std::optional<QColor> color;
    QList<CalendarStore::Event>* events;
};

gboolean takeInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**) {
    auto* read = static_cast<InstanceRead*>(data);
    if (std::optional<CalendarStore::Event> event = IcsCalendar::occurrence(
            textOf(*read->eds, component), timeOf(*read->eds, start), timeOf(*read->eds, end))) {
        event->color = read->color;
        read->events->append(std::move(*event));
    }
    return TRUE;
}

} // namespace

EdsCalendar::EdsCalendar(std::unique_ptr<CalendarStore> fallback)
    : m_fallback(std::move(fallback))
    , m_service(std::make_shared<Service>()) {
    m_service->mainThread = new QObject;
    if (QCoreApplication* application = QCoreApplication::instance())
        m_service->mainThread->moveToThread(application->thread());
}

EdsCalendar::~EdsCalendar() = default;

bool EdsCalendar::reachedService() const { return m_service->reached; }

bool EdsCalendar::hasCalendars() const {
    bool reachable = false;
    const bool any = m_service->hasSources(E_SOURCE_EXTENSION_CALENDAR, &reachable);
    return reachable ? any : m_fallback && m_fallback->hasCalendars();
}

bool EdsCalendar::hasTaskLists() const {
    bool reachable = false;
    const bool any = m_service->hasSources(E_SOURCE_EXTENSION_TASK_LIST, &reachable);
    return reachable ? any : m_fallback && m_fallback->hasTaskLists();
}

std::expected<QList<CalendarStore::Event>, PlatformError> EdsCalendar::events(const QDateTime& start,
                                                                               const QDateTime& end) const {
    bool reachable = false;
    QList<Event> events;
    m_service->run([&] {
        const auto sources =
            m_service->clientsLocked(E_SOURCE_EXTENSION_CALENDAR, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, &reachable);
        for (const auto& [uid, client] : sources) {
            InstanceRead read{m_service->eds, client.color, &events};
            m_service->eds->e_cal_client_generate_instances_sync(client.client, time_t(start.toSecsSinceEpoch()),
                                                                  time_t(end.toSecsSinceEpoch()), nullptr,
                                                                  &takeInstance, &read);
        }
    });
    if (!reachable) {
        if (!m_fallback)
            return std::unexpected(PlatformError{QStringLiteral("No calendar service answers.")});
        return m_fallback->events(start, end);
    }
    // The service hands over what touches the window's edges too.
    events.removeIf([&](const Event& event) {
        return !(event.end > start || (event.end == event.start && event.start >= start)) || event.start >= end;
    });
    return events;
}

std::expected<QList<CalendarStore::Reminder>, PlatformError> EdsCalendar::reminders(const QDateTime& end) const {
    bool reachable = false;
    QList<Reminder> reminders;
    m_service->run([&] {
        const auto sources =
            m_service->clientsLocked(E_SOURCE_EXTENSION_TASK_LIST, E_CAL_CLIENT_SOURCE_TYPE_TASKS, &reachable);
        const EdsFunctions& eds = *m_service->eds;
        m_service->taskSources.clear();
        for (const auto& [uid, client] : sources) {
            GSList* components = nullptr;
            if (!eds.e_cal_client_get_object_list_sync(client.client, "(not (is-completed?))", &components, nullptr,
                                                       nullptr))
                continue;
            for (GSList* item = components; item; item = item->next) {
                // Read as a list of its own, so the open-and-due rules are the file reader's.
                const QByteArray text = textOf(eds, static_cast<ICalComponent*>(item->data));
                for (Reminder reminder : IcsCalendar::parseReminders("BEGIN:VCALENDAR\r\n" + text + "END:VCALENDAR\r\n", end)) {
                    reminder.color = client.color;
                    m_service->taskSources.insert(reminder.id, uid);
                    reminders.append(std::move(reminder));
                }
            }
            eds.g_slist_free_full(components, eds.g_object_unref);
        }
    });
    if (!reachable) {
        if (!m_fallback)
            return std::unexpected(PlatformError{QStringLiteral("No calendar service answers.")});
        return m_fallback->reminders(end);
    }
    return reminders;
}

std::expected<void, PlatformError> EdsCalendar::markDone(const QString& id) {
    bool reachable = false;
    std::expected<void, PlatformError> result =
        std::unexpected(PlatformError{QStringLiteral("The to-do is no longer in your lists.")});
    m_service->run([&] {
        const auto sources =
            m_service->clientsLocked(E_SOURCE_EXTENSION_TASK_LIST, E_CAL_CLIENT_SOURCE_TYPE_TASKS, &reachable);
        const EdsFunctions& eds = *m_service->eds;
        const QString where = m_service->taskSources.value(id);
        for (const auto& [uid, client] : sources) {
            // The list it was read from first; else whichever list has it now.
            if (!where.isEmpty() && uid != where)
                continue;
            ICalComponent* component = nullptr;
            const QByteArray key = id.toUtf8();
            if (!eds.e_cal_client_get_object_sync(client.client, key.constData(), nullptr, &component, nullptr,
                                                  nullptr) ||
                !component)
                continue;
            const QByteArray done = IcsCalendar::completed(textOf(eds, component), QDateTime::currentDateTimeUtc());
            eds.g_object_unref(component);
            ICalComponent* changed = eds.i_cal_component_new_from_string(done.constData());
            if (!changed) {
                result = std::unexpected(PlatformError{QStringLiteral("The to-do couldn't be marked done.")});
                return;
            }
            GError* error = nullptr;
            const bool written = eds.e_cal_client_modify_object_sync(client.client, changed, E_CAL_OBJ_MOD_THIS,
                                                                     E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
            eds.g_object_unref(changed);
            if (written)
                result = {};
            else
                result = std::unexpected(
                    PlatformError{messageOf(eds, error, QStringLiteral("The to-do list didn't take the change."))});
            return;
        }
    });
    if (!reachable) {
        if (!m_fallback)
            return std::unexpected(PlatformError{QStringLiteral("No calendar service answers.")});
        return m_fallback->markDone(id);
    }
    return result;
}

namespace {

class EdsWatch final : public CalendarStore::Watch {
public:
    EdsWatch(std::weak_ptr<void> service, std::function<void()> forget, std::unique_ptr<CalendarStore::Watch> files)
        : m_service(std::move(service))
        , m_forget(std::move(forget))
        , m_files(std::move(files)) {}
    ~EdsWatch() override {
        if (!m_service.expired())
            m_forget();
    }

private:
    std::weak_ptr<void> m_service;
    std::function<void()> m_forget;
    std::unique_ptr<CalendarStore::Watch> m_files;
};

} // namespace

std::unique_ptr<CalendarStore::Watch> EdsCalendar::watch(std::function<void()> changed) {
    quint64 key = 0;
    {
        QMutexLocker lock(&m_service->watchersMutex);
        key = ++m_service->nextWatcher;
        m_service->watchers.append({key, changed});
    }
    // The service's views tell their changes where GLib's default context turns: with Qt's GLib loop,
    // the main thread. The files are watched too, for the days no data server runs.
    std::weak_ptr<Service> service = m_service;
    return std::make_unique<EdsWatch>(
        m_service,
        [service, key] {
            if (const std::shared_ptr<Service> shared = service.lock()) {
                QMutexLocker lock(&shared->watchersMutex);
                shared->watchers.removeIf([key](const auto& watcher) { return watcher.first == key; });
            }
        },
        m_fallback ? m_fallback->watch(std::move(changed)) : nullptr);
}

} // namespace talvorn::platform
