// The calendar reader against Evolution's real data server: its source registry and calendar factory
// started on a private bus, over a home folder of the test's own holding one calendar with an event
// today and one to-do list with an open to-do.

#include "TALVORN/island/sources/IslandCalendar.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "platform/calendar/EdsCalendar.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// daemonsInstalled() tests the same two absolute paths that startDaemon() runs, so a data server
// installed elsewhere counts as absent and the tests take their skip branch.
const QString registryProgram = QStringLiteral("/usr/libexec/evolution-source-registry");
const QString factoryProgram = QStringLiteral("/usr/libexec/evolution-calendar-factory");
// These names double as the sign of readiness. The digit at the end belongs to the name: a daemon
// that takes a name with another digit would start, yet startDaemon() would give up on it after 15
// seconds.
const QString sourcesName = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
const QString calendarsName = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");

// Two different colours, so that a test can tell whether an item got the colour of its own source
// or of the other one.
const QColor workColor(QStringLiteral("#3465a4"));
const QColor choresColor(QStringLiteral("#73d216"));

// Converts before formatting, since the quoted Z is plain text and does not convert anything.
// 10:00 on 28 December 2026 in Berlin becomes 20261228T090000Z.
QByteArray utcStamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Makes the parent folders first, because opening a file for writing does not create them. The
// file closes on return, so its bytes are on disk before a daemon is started.
bool write(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The extension's group name decides the kind of source: "Calendar" or "Task List". The text holds
// no uid; that comes from the file's name, so talvorn-work.source is the source that
// removeSource() finds as talvorn-work.
QByteArray sourceFile(const char* name, const char* extension, const QColor& color) {
    return QByteArray("[Data Source]\nDisplayName=") + name + "\nEnabled=true\nParent=local-stub\n\n[" + extension +
           "]\nBackendName=local\nColor=" + color.name().toLatin1() + "\nSelected=true\n";
}

// The data server's two daemons on a bus and in a home of their own; this process is pointed at both
// before anything here opens the bus.
class DataServer {
public:
    // Without a bus address it leaves early, with m_ready still false and the environment
    // untouched, and start() then reports the failure. A constructor has no other way here to tell
    // the test.
    explicit DataServer(const QDateTime& meeting) {
        if (m_bus.address.isEmpty())
            return;
        const QDir home(m_home.path());
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));
        // The folder repeats the source's uid, which is how the local backend finds a source's
        // data. The path is kept because a test later looks for the finished to-do in this very
        // file.
        m_tasks = data + QStringLiteral("/evolution/tasks/talvorn-chores/tasks.ics");
        const QByteArray stamp = utcStamp(meeting.addDays(-1));
        // The chain stops at the first write that fails, so m_ready means that all four files
        // exist: two sources and the data of each. The to-do has no DUE line and therefore stays
        // open whatever the day of the run.
        m_ready = write(config + QStringLiteral("/evolution/sources/talvorn-work.source"), sourceFile("Work", "Calendar", workColor)) &&
                  write(config + QStringLiteral("/evolution/sources/talvorn-chores.source"),
                        sourceFile("Chores", "Task List", choresColor)) &&
                  write(data + QStringLiteral("/evolution/calendar/talvorn-work/calendar.ics"),
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//TALVORN tests//EN\r\nBEGIN:VEVENT\r\n"
                        "UID:standup\r\nDTSTAMP:" + stamp + "\r\nSUMMARY:Stand-up\r\nDTSTART:" + utcStamp(meeting) +
                            "\r\nDTEND:" + utcStamp(meeting.addSecs(15 * 60)) +
                            "\r\nURL:https://meet.google.com/a-b-c\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") &&
                  write(m_tasks, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//TALVORN tests//EN\r\nBEGIN:VTODO\r\n"
                                 "UID:parcel\r\nDTSTAMP:" + stamp + "\r\nSUMMARY:Post the parcel\r\nEND:VTODO\r\n"
                                 "END:VCALENDAR\r\n");
        // The XDG folders are named besides HOME because inherited values of them would win over
        // it and lead to the user's own calendars. The memory backend keeps settings out of the
        // user's store.
        const std::pair<const char*, QString> environment[] = {
            {"DBUS_SESSION_BUS_ADDRESS", m_bus.address},
            {"HOME", m_home.path()},
            {"XDG_CONFIG_HOME", config},
            {"XDG_DATA_HOME", data},
            {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))},
            {"GSETTINGS_BACKEND", QStringLiteral("memory")},
        };
        for (const auto& [name, value] : environment) {
            // Both copies are needed: qputenv changes this process, where the reader runs, while
            // m_environment was copied from the system before this body began and is what the
            // daemons receive.
            qputenv(name, value.toUtf8());
            m_environment.insert(QString::fromLatin1(name), value);
        }
    }
    ~DataServer() {
        // Stops the factory before the registry it depends on. A daemon that ignores the polite
        // request for three seconds is killed and waited for, so both are gone before the members
        // below remove the home folder and end the bus.
        for (QProcess* daemon : {&m_factory, &m_registry}) {
            daemon->terminate();
            if (!daemon->waitForFinished(3000)) {
                daemon->kill();
                daemon->waitForFinished(3000);
            }
        }
    }

    // Starts both daemons and waits, a bounded time, for their names on the bus.
    bool start(QString* why) {
        if (!m_ready) {
            *why = QStringLiteral("The private bus or the test's home folder could not be made.");
            return false;
        }
        // The registry comes first because the factory looks up its sources there. If it fails,
        // the factory is not tried and `why` keeps the registry's message.
        return startDaemon(m_registry, registryProgram, sourcesName, why) &&
               startDaemon(m_factory, factoryProgram, calendarsName, why);
    }
    // The factory crashes and the desktop starts a new one.
    bool restartFactory(QString* why) {
        // Kills rather than terminates, so the factory has no chance to say goodbye to its
        // clients.
        m_factory.kill();
        m_factory.waitForFinished(3000);
        // The bus may still list the dead process's name for a moment. Without this wait
        // startDaemon() could take that old name for the new factory's and return too early.
        if (!testing::waitUntil([&] { return !answers(calendarsName); }, 5000)) {
            *why = QStringLiteral("The killed calendar factory still holds its name.");
            return false;
        }
        return startDaemon(m_factory, factoryProgram, calendarsName, why);
    }

    // Removes the source `uid` as a calendar app does, through the registry.
    bool removeSource(const QString& uid, QString* why) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString manager = QStringLiteral("/org/gnome/evolution/dataserver/SourceManager");
        // The registry exports its sources as child objects of the manager. Their node names are
        // not their uids, so the listing gives just the paths to ask.
        const QDBusMessage listing = bus.call(QDBusMessage::createMethodCall(
            sourcesName, manager, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
        if (listing.type() != QDBusMessage::ReplyMessage || listing.arguments().isEmpty()) {
            *why = QStringLiteral("The registry did not list its sources.");
            return false;
        }
        // Takes the characters that a D-Bus path element may have. A root node without a name
        // attribute does not match.
        static const QRegularExpression node(QStringLiteral("<node name=\"([A-Za-z0-9_]+)\""));
        for (const auto& match : node.globalMatch(listing.arguments().first().toString())) {
            const QString path = manager + QLatin1Char('/') + match.captured(1);
            QDBusMessage get = QDBusMessage::createMethodCall(sourcesName, path,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            // Get wants the interface first and the property second, and wraps its answer in a
            // variant, hence the QDBusVariant below.
            get << QStringLiteral("org.gnome.evolution.dataserver.Source") << QStringLiteral("UID");
            const QDBusMessage reply = bus.call(get);
            // An error reply matches no uid: its text is not a QDBusVariant, so the comparison is
            // made with an empty string and the loop goes on to the next source.
            if (reply.arguments().isEmpty() ||
                reply.arguments().first().value<QDBusVariant>().variant().toString() != uid)
                continue;
            // Removal has an interface of its own. If the registry refuses, its error goes to
            // `why` and the search ends, since the source asked for has been found.
            const QDBusMessage removed = bus.call(QDBusMessage::createMethodCall(
                sourcesName, path, QStringLiteral("org.gnome.evolution.dataserver.Source.Removable"),
                QStringLiteral("Remove")));
            if (removed.type() == QDBusMessage::ReplyMessage)
                return true;
            *why = removed.errorMessage();
            return false;
        }
        *why = QStringLiteral("The registry has no source ") + uid + QLatin1Char('.');
        return false;
    }

    const QString& tasksFile() const { return m_tasks; }

private:
    // Tells whether somebody owns the name, not whether that process replies to calls. A failed
    // query counts as no owner.
    static bool answers(const QString& name) {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    }
    // Success takes two steps: the process runs within 5 seconds, then its name appears within 15.
    // The environment must be set before start(), which hands it to the child. Errors go to the
    // test's own output, other output is dropped.
    bool startDaemon(QProcess& daemon, const QString& program, const QString& name, QString* why) {
        daemon.setProcessEnvironment(m_environment);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.start(program, {});
        if (!daemon.waitForStarted(5000)) {
            *why = program + QStringLiteral(" did not start: ") + daemon.errorString();
            return false;
        }
        if (!testing::waitUntil([&] { return answers(name); }, 15000)) {
            *why = program + QStringLiteral(" did not take ") + name + QStringLiteral(" within 15 seconds.");
            return false;
        }
        return true;
    }

    // Declared first, so it is destroyed last, after the processes and the home folder that depend
    // on it.
    testing::PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_registry;
    QProcess m_factory;
    QString m_tasks;
    bool m_ready = false;
};

bool daemonsInstalled() {
    return QFileInfo(registryProgram).isExecutable() && QFileInfo(factoryProgram).isExecutable();
}

// Both times are fixed once at program start, so a run that crosses midnight keeps one day
// throughout. The meeting is ten elapsed hours after local midnight: 10:00, or an hour off when
// the clocks change that night. The expectations use the same value and hold either way.
const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 0));
const QDateTime meeting = today.addSecs(10 * 3600);

TEST(EdsCalendarDataServer, EventsShowWithTheirColourAndAReminderIsMarkedDone) {
    if (!daemonsInstalled())
        TALVORN_SKIP_UNLESS_REQUIRED("Evolution's data server is not installed (scripts/install-deps installs "
                                     "evolution-data-server).");
    DataServer server(meeting);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();

    // Given no file reader to fall back on, so whatever is read here came through the data server.
    platform::EdsCalendar store(nullptr);
    EXPECT_TRUE(store.hasCalendars());
    EXPECT_TRUE(store.hasTaskLists());
    EXPECT_TRUE(store.reachedService());
    const auto events = store.events(today, today.addDays(2));
    ASSERT_OK(events);
    // Looked up by UID instead of by position. An event that does not repeat keeps its plain UID
    // as id.
    const auto standup = std::find_if(events->begin(), events->end(), [](const auto& e) { return e.id == "standup"; });
    ASSERT_NE(standup, events->end()) << events->size() << " events read";
    EXPECT_EQ(standup->title, "Stand-up");
    EXPECT_EQ(standup->start, meeting);
    EXPECT_EQ(standup->end, meeting.addSecs(15 * 60));
    EXPECT_EQ(standup->color, workColor) << "the calendar's colour";

    // Through the island's feed and its Today page, as the user sees and marks it.
    platform::FakeContinuousClock clock;
    // Five minutes before the meeting, at 9:55, so the page is judged from that moment whatever
    // the hour of the run.
    clock.setWall(meeting.addSecs(-5 * 60));
    // Both kinds are allowed beforehand. The callbacks below refer to this set, so it is declared
    // before the feed that calls them.
    QSet<IslandCalendar::Kind> consented{IslandCalendar::Kind::events, IslandCalendar::Kind::reminders};
    IslandCalendar feed(clock, &store,
                        {[&](IslandCalendar::Kind kind) { return consented.contains(kind); },
                         [&](IslandCalendar::Kind kind) { consented.insert(kind); }});
    IslandCalendarTab tab({});
    tab.setNow(clock.wallNow());
    tab.follow(feed);
    // Reads and marks finish later than the call that starts them, so the page's state is looked
    // at after this wait.
    const auto settled = [&] {
        return testing::waitUntil([&] { return !feed.isLoading(); }, 20000);
    };
    feed.refresh(clock.wallNow());
    ASSERT_TRUE(settled());
    ASSERT_EQ(feed.access(), IslandCalendar::Access::granted);
    ASSERT_EQ(tab.state().events.size(), 1);
    EXPECT_EQ(tab.state().events[0].link, QUrl("https://meet.google.com/a-b-c"));
    ASSERT_EQ(tab.state().reminders.size(), 1);
    EXPECT_EQ(tab.state().reminders[0].title, "Post the parcel");
    EXPECT_EQ(tab.state().reminders[0].color, choresColor) << "the list's colour";

    int told = 0;
    const auto watch = store.watch([&] { ++told; });
    ASSERT_FALSE(tab.rows().isEmpty());
    // Events come before reminders, so with one of each the last row is the to-do and its button
    // is the circle that marks it.
    auto* circle = tab.rows().last()->findChild<QAbstractButton*>();
    ASSERT_NE(circle, nullptr);
    circle->click();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(feed.markIssue().isEmpty()) << feed.markIssue().toStdString();
    EXPECT_TRUE(tab.state().reminders.isEmpty());
    EXPECT_TRUE(testing::waitUntil([&] { return told > 0; }, 10000)) << "the list's view tells the change";

    // Read back by a second reader of its own: the service keeps the to-do, done.
    platform::EdsCalendar again(nullptr);
    // In the next test, where nothing is marked, the same call gives one to-do. An empty list
    // therefore means done, not out of range.
    const auto open = again.reminders(today.addDays(1));
    ASSERT_OK(open);
    EXPECT_TRUE(open->isEmpty()) << open->size() << " open to-dos";
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            // Opened afresh on each try, since the service writes the file in its own time and may
            // put a new one in its place.
            QFile file(server.tasksFile());
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("STATUS:COMPLETED");
        },
        10000))
        << "the list's file holds the to-do as completed";
}

TEST(EdsCalendarDataServer, AFactoryRestartAndARemovedCalendarAreReadAfresh) {
    if (!daemonsInstalled())
        TALVORN_SKIP_UNLESS_REQUIRED("Evolution's data server is not installed (scripts/install-deps installs "
                                     "evolution-data-server).");
    DataServer server(meeting);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    platform::EdsCalendar store(nullptr);
    // A failed read counts as not holding the event, so the callers need no check of their own.
    const auto standupIn = [&](const std::expected<QList<platform::CalendarStore::Event>, platform::PlatformError>& read) {
        return read && std::any_of(read->begin(), read->end(), [](const auto& e) { return e.id == "standup"; });
    };
    QElapsedTimer first;
    first.start();
    ASSERT_TRUE(standupIn(store.events(today, today.addDays(2))));
    EXPECT_LT(first.elapsed(), 4000) << "three calendars on this computer are read without waiting for them";

    // The factory goes; the watch is told, and its read finds the new one.
    int told = 0;
    const auto watch = store.watch([&] { ++told; });
    ASSERT_TRUE(server.restartFactory(&why)) << why.toStdString();
    // told may have risen during the restart already. The wait covers a signal that arrives after
    // the new factory has its name.
    EXPECT_TRUE(testing::waitUntil([&] { return told > 0; }, 10000)) << "the lost backend is told as a change";
    // The same store object is used, so it has to let go of its connection to the dead factory.
    EXPECT_TRUE(standupIn(store.events(today, today.addDays(2)))) << "read from the new factory";
    const auto reminders = store.reminders(today.addDays(1));
    ASSERT_OK(reminders);
    EXPECT_EQ(reminders->size(), 1);

    // The user deletes the calendar in their calendar app.
    ASSERT_TRUE(server.removeSource(QStringLiteral("talvorn-work"), &why)) << why.toStdString();
    EXPECT_TRUE(testing::waitUntil([&] {
        const auto read = store.events(today, today.addDays(2));
        // `read &&` matters: standupIn() is false for a failed read too, which would otherwise
        // pass for a removed calendar.
        return read && !standupIn(read);
    }, 10000)) << "the removed calendar's events go";
}

} // namespace
} // namespace talvorn
