#include "TALVORN/files/favorites/FileManagerRevealDriver.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "platform/files/FileManagerDBus.h"
#include "platform/testing/FakeRunningApplications.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A virtual clock: pauses wait until the test runs them.
struct ManualPauses {
    std::vector<std::function<void()>> waiting;
    FinderRevealService::Pause pause() {
        // The length and the context object are ignored, so a callback runs even when its service
        // is gone. The callback keeps a pointer to this clock, which therefore has to outlive the
        // service.
        return [this](std::chrono::milliseconds, QObject*, std::function<void()> then) { waiting.push_back(std::move(then)); };
    }
    // Ends every pause now waiting; answers how many there were.
    size_t runAll() {
        // The list is moved out first because a callback may ask for another pause, which adds to
        // `waiting`. Such a pause is left for the next call and is not in the returned count.
        auto now = std::move(waiting);
        waiting.clear();
        for (auto& then : now)
            then();
        return now.size();
    }
};

// Records what the service asks for and answers from plain fields. As set up, this application
// (100) is in front and no file manager runs. `itemsShown` stays false, so the service can learn
// of success only through the process in front.
struct FakeDriver final : FinderRevealDriving {
    qint64 current = 100;
    std::optional<qint64> front = 100;
    std::optional<qint64> finder;
    std::optional<QString> openFailure;
    std::function<void()> onOpen;
    QList<QStringList> selections;
    int activations = 0;
    int opens = 0;
    int alerts = 0;

    qint64 currentProcessID() const override { return current; }
    std::optional<qint64> frontmostProcessID() const override { return front; }
    std::optional<qint64> finderProcessID() const override { return finder; }
    void selectItems(const QStringList& paths, int) override { selections.append(paths); }
    bool itemsShown() const override { return false; }
    void activateFinder() override { ++activations; }
    void openFinder(const QStringList&, std::function<void(std::expected<void, QString>)> done) override {
        ++opens;
        if (onOpen)
            onOpen();
        // Answers before it returns, so no pause is needed between opening and its result.
        if (openFailure)
            done(std::unexpected(*openFailure));
        else
            done({});
    }
    void reportFailure() override { ++alerts; }
};

QList<QUrl> files(std::initializer_list<const char*> paths) {
    QList<QUrl> urls;
    for (const char* path : paths)
        urls.append(QUrl::fromLocalFile(QString::fromUtf8(path)));
    return urls;
}

TEST(FinderRevealServiceTest, NothingLocalRevealsNothingAndLeavesARunningRevealAlone) {
    FakeDriver driver;
    ManualPauses clock;
    FinderRevealService service(driver, clock.pause());
    // The first selection happens within this call, before any pause has run, which is why one
    // selection is counted at the end.
    const auto running = service.reveal(files({"/home/al/a.txt"}));
    ASSERT_TRUE(running);
    EXPECT_EQ(service.reveal({}), nullptr);
    EXPECT_EQ(service.reveal({QUrl(QStringLiteral("https://example.org/a.txt"))}), nullptr);
    EXPECT_EQ(service.pending(), running);
    EXPECT_FALSE(running->cancelled);
    EXPECT_EQ(driver.selections.size(), 1);
}

TEST(FinderRevealServiceTest, TheSameFileTwiceIsSelectedOnceInItsFirstPlace) {
    // Paths are cleaned before they are compared: the four become b, a, b, a, and the first place
    // of each gives b, a.
    EXPECT_EQ(FinderRevealService::revealTargets(files({"/tmp/b", "/tmp/./a", "/tmp/x/../b", "/tmp/a"})),
              (QStringList{QStringLiteral("/tmp/b"), QStringLiteral("/tmp/a")}));
}

TEST(FinderRevealServiceTest, AFileManagerInFrontAfterTheSecondPauseIsNotLaunched) {
    FakeDriver driver;
    ManualPauses clock;
    FinderRevealService service(driver, clock.pause());
    service.reveal(files({"/tmp/a"}));
    // The file manager now runs but is not yet in front, so the first pause ends in a second
    // selection and another pause.
    driver.finder = 7;
    EXPECT_EQ(clock.runAll(), 1u);
    driver.front = 7;
    EXPECT_EQ(clock.runAll(), 1u);
    // Zero shows that the reveal ended at the second pause and asked for no third.
    EXPECT_EQ(clock.runAll(), 0u);
    EXPECT_EQ(driver.selections.size(), 2);
    EXPECT_EQ(driver.opens, 0);
    EXPECT_EQ(driver.alerts, 0);
    EXPECT_EQ(service.pending(), nullptr);
}

TEST(FinderRevealServiceTest, ANewerRevealEndsTheOlderAtItsPause) {
    FakeDriver driver;
    ManualPauses clock;
    FinderRevealService service(driver, clock.pause());
    const auto first = service.reveal(files({"/tmp/a"}));
    const auto second = service.reveal(files({"/tmp/b"}));
    // The older reveal is marked at once but finishes only when its pause ends, so its callback
    // has to check the mark before it selects again.
    EXPECT_TRUE(first->cancelled);
    EXPECT_EQ(clock.runAll(), 2u); // the first ends here; the second selects again
    EXPECT_TRUE(first->finished);
    EXPECT_EQ(service.pending(), second);
    EXPECT_EQ(driver.selections,
              (QList<QStringList>{{QStringLiteral("/tmp/a")}, {QStringLiteral("/tmp/b")}, {QStringLiteral("/tmp/b")}}));
    // Each run may queue a further pause, so the loop goes on until a run finds none. The fake
    // opens without error, yet nothing comes to the front, which leads to the one alert.
    while (clock.runAll() > 0) {
    }
    EXPECT_EQ(driver.opens, 1) << "only the current reveal launches";
    EXPECT_EQ(driver.alerts, 1) << "and only it may alert";
    EXPECT_EQ(service.pending(), nullptr);
}

TEST(FinderRevealServiceTest, AnotherApplicationInFrontStopsEverything) {
    FakeDriver driver;
    ManualPauses clock;
    FinderRevealService service(driver, clock.pause());
    service.reveal(files({"/tmp/a"}));
    // Neither this application nor a file manager: the user has moved on, so the reveal ends
    // without a second selection, a launch or an alert.
    driver.front = 555;
    while (clock.runAll() > 0) {
    }
    EXPECT_EQ(driver.selections.size(), 1);
    EXPECT_EQ(driver.opens, 0);
    EXPECT_EQ(driver.alerts, 0);
}

TEST(FinderRevealServiceTest, AFileManagerThatCannotBeOpenedIsReportedOnceAndACancelledRevealNever) {
    FakeDriver driver;
    driver.openFailure = QStringLiteral("none");
    ManualPauses clock;
    FinderRevealService service(driver, clock.pause());
    service.reveal(files({"/tmp/a"}));
    while (clock.runAll() > 0) {
    }
    EXPECT_EQ(driver.opens, 1);
    EXPECT_EQ(driver.alerts, 1);

    const auto cancelled = service.reveal(files({"/tmp/b"}));
    // Cancelled while its first pause is waiting. The counts stay at the 1 left by the reveal
    // before, and the task still has to finish and leave `pending`.
    cancelled->cancel();
    while (clock.runAll() > 0) {
    }
    EXPECT_EQ(driver.alerts, 1);
    EXPECT_EQ(driver.opens, 1);
    EXPECT_TRUE(cancelled->finished);
    EXPECT_EQ(service.pending(), nullptr);
}

TEST(FinderRevealServiceTest, AServiceReleasedBeforeItsPauseEndsItsReveal) {
    FakeDriver driver;
    ManualPauses clock;
    // Declared outside the block so the task can be read after the service is gone.
    std::shared_ptr<FinderRevealService::Task> task;
    {
        FinderRevealService service(driver, clock.pause());
        task = service.reveal(files({"/tmp/a"}));
    }
    // Runs the pause after the service was destroyed, so the callback must end the task without
    // using the service. The one selection was made by the reveal call itself.
    clock.runAll();
    EXPECT_TRUE(task->finished);
    EXPECT_EQ(driver.selections.size(), 1);
}

// A stand-in file manager on the test's own bus, on a thread of its own as another process would be.
class StandInFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Answers a copy made under the lock, since the test's thread reads while `ShowItems` adds on
    // the server's thread.
    QList<QStringList> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
public Q_SLOTS:
    // Called over the bus by name and arguments, so the signature has to match the interface: a
    // list of URIs and a startup id.
    void ShowItems(const QStringList& uris, const QString&) {
        QMutexLocker lock(&m_mutex);
        m_calls.append(uris);
    }

private:
    mutable QMutex m_mutex;
    QList<QStringList> m_calls;
};

platform::RunningApplication ourselves() {
    platform::RunningApplication application;
    application.pid = QCoreApplication::applicationPid();
    return application;
}

// Runs the reveal's real pauses until it ends.
void awaitReveal(const std::shared_ptr<FinderRevealService::Task>& task) {
    // A null task ends only this helper, not the test that called it.
    ASSERT_TRUE(task);
    EXPECT_TRUE(testing::waitUntil([&] { return task->finished; }, 20'000));
}

TEST(FinderRevealBusTest, OneShowItemsPerRevealAndItsSuccessfulAnswerIsSuccess) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QThread serverThread;
    serverThread.start();
    auto* server = new StandInFileManager;
    // From here on its slots run on the server's thread, so it can answer while the test's thread
    // is busy with the reveal.
    server->moveToThread(&serverThread);
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address, QStringLiteral("stand-in-file-manager"));
    // The object is registered before the name, so a caller that finds the name also finds the
    // object.
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    {
        int opened = 0;
        // Stands for opening a folder without the bus: it counts the call and reports success.
        platform::FileManagerDBus fileManager(bus.address, [&](const QString&) { return ++opened, true; });
        platform::FakeRunningApplications applications;
        applications.setFrontmost(ourselves()); // the stand-in runs in this process
        int alerts = 0;
        FileManagerRevealDriver driver(fileManager, &applications, nullptr, [&] { ++alerts; });
        FinderRevealService service(driver);
        awaitReveal(service.reveal(files({"/tmp/report one.pdf", "/tmp/report one.pdf"})));
        // The call is recorded on another thread, so it is waited for before it is counted.
        EXPECT_TRUE(testing::waitUntil([&] { return server->calls().size() == 1; }));
        ASSERT_EQ(server->calls().size(), 1);
        // One URI for the path given twice, with the space written as %20.
        EXPECT_EQ(server->calls()[0], QStringList{QStringLiteral("file:///tmp/report%20one.pdf")});
        // The bus name belongs to a connection of this process, so its owner is this process.
        EXPECT_EQ(fileManager.processId(), QCoreApplication::applicationPid());
        awaitReveal(service.reveal(files({"/tmp/b"})));
        EXPECT_EQ(server->calls().size(), 2);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(alerts, 0);

        // A file manager whose window comes late, or is drawn by another process than the one owning
        // its bus name, never becomes "the file manager in front": its successful answer is what counts.
        platform::RunningApplication other;
        other.pid = 1;
        applications.setFrontmost(other);
        awaitReveal(service.reveal(files({"/tmp/late.pdf"})));
        EXPECT_EQ(server->calls().size(), 3);
        EXPECT_EQ(opened, 0) << "no second window";
        EXPECT_EQ(alerts, 0) << "no false alert";
    }
    connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-file-manager"));
    QMetaObject::invokeMethod(server, &QObject::deleteLater);
    serverThread.quit();
    serverThread.wait();
}

TEST(FinderRevealBusTest, WithoutAFileManagerTheFolderOpensOnceAndTheAlertShowsOnce) {
    testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    QStringList opened;
    // Keeps the folder it was given, so the test can check that the file's parent is opened and
    // not the file.
    platform::FileManagerDBus fileManager(bus.address, [&](const QString& folder) { return opened.append(folder), true; });
    platform::FakeRunningApplications applications;
    applications.setFrontmost(ourselves());
    int alerts = 0;
    FileManagerRevealDriver driver(fileManager, &applications, nullptr, [&] { ++alerts; });
    FinderRevealService service(driver);
    awaitReveal(service.reveal(files({"/tmp/folder/a.txt"})));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/folder")});
    // Opening reports success, but this application stays in front and no file manager answers on
    // the bus, so the reveal still ends in one alert.
    EXPECT_EQ(alerts, 1);
}

} // namespace
} // namespace talvorn

#include "FinderRevealServiceTest.moc"
