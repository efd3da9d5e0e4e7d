/*
 * Tests the storage overview from the bottom up: the catalogue of spots, the walk that measures
 * them, the plan that picks what can go, the move to the Trash, and the controller and page on
 * top. A StorageSpot names folders and what to keep in them; StorageCleanPlan::make() turns it
 * into items, given the open files and the time, and moveToTrash() checks those items again
 * against a newer list of open files. Most tests hand in the clock, the open files and the Trash,
 * so the machine's own state can't change the result. Two use the real system: one reads a child
 * process's open file, the other walks /dev.
 */
#include "TALVORN/files/storage/StorageCleanPlan.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/files/storage/StoragePage.h"
#include "TALVORN/files/storage/StorageScanner.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeTrash.h"
#include "tests/files/storage/EntryTrash.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSplitter>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace talvorn {
namespace {

// A fixture home in the build tree, on a real disk.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString home() const { return m_dir.path(); }
    // Checks with EXPECT because ASSERT can't be used in a function that returns a value. A
    // failure is still reported, but the path comes back all the same.
    QString write(const QString& relative, qint64 bytes = 10'000) {
        const QString path = home() + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        return path;
    }
    // Ages a file `seconds` before `reference`: a test that compares against its own "now" passes the
    // same instant, so a busy machine's pause between the two can't move a file over a boundary.
    static void age(const QString& path, qint64 seconds, time_t reference = time(nullptr)) {
        const time_t when = reference - seconds;
        // Sets the access time and the modification time alike, so the file's age is the same
        // whichever of them is read.
        utimbuf times{when, when};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    StorageSpot spot(const QString& id, const QString& relative) const {
        StorageSpot spot;
        spot.id = id;
        spot.title = id == QLatin1String("logs") ? QStringLiteral("Logs") : QStringLiteral("App caches");
        spot.group = StorageSpot::Group::caches;
        spot.paths = {home() + QLatin1Char('/') + relative};
        spot.clearable = true;
        // Names of entries that a plan has to leave in place even though the spot as a whole is
        // clearable.
        spot.keptNames = {QStringLiteral("talvorn"), QStringLiteral("huggingface")};
        return spot;
    }

    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/storage-home-XXXXXX")};
};

TEST_F(StorageTest, TheCatalogueKeepsItsIdsAndFollowsTheEnvironment) {
    StorageSpot::Places places;
    places.home = QStringLiteral("/home/al");
    places.userFolders.insert(QStringLiteral("DESKTOP"), QStringLiteral("/home/al"));
    // The models spot must follow this variable and look in the "hub" folder below it, so
    // "/data/hf" becomes "/data/hf/hub".
    places.environment.insert(QStringLiteral("HF_HOME"), QStringLiteral("/data/hf"));
    const QList<StorageSpot> spots = StorageSpot::catalog(places);
    QStringList ids;
    for (const StorageSpot& spot : spots)
        ids.append(spot.id);
    EXPECT_EQ(ids, (QStringList{"apps", "pictures", "music", "movies", "derivedData", "deviceSupport", "simulators", "packages",
                                "caches", "logs", "models", "desktop", "documents", "downloads"}));
    // The id has to be one of those in the list above, since the search result is dereferenced
    // without a look at end().
    const auto byId = [&](const char* id) {
        return *std::find_if(spots.begin(), spots.end(), [&](const StorageSpot& s) { return s.id == QLatin1String(id); });
    };
    EXPECT_TRUE(byId("models").paths.contains(QStringLiteral("/data/hf/hub")));
    EXPECT_TRUE(byId("desktop").paths.isEmpty()) << "a Desktop set to the home folder would measure everything";
    // No user folder was given for Documents, so the path falls back to the usual name below the
    // home folder.
    EXPECT_EQ(byId("documents").paths, QStringList{QStringLiteral("/home/al/Documents")});
    EXPECT_TRUE(byId("caches").keptNames.contains(QStringLiteral("huggingface")));
    int clearable = 0;
    // A bool adds as 0 or 1, so this counts the spots a cleanup may be offered for. A spot that
    // newly becomes clearable has to change the figure below on purpose.
    for (const StorageSpot& spot : spots)
        clearable += spot.clearable;
    EXPECT_EQ(clearable, 5);
}

TEST(StorageScannerTest, LargestListsKeepTwelveInOrderAndTakeOnlyLarger) {
    QList<StorageItem> list;
    StorageScanner::keepLargest(list, {QStringLiteral("/opt/unreadable"), 0, true}, 12);
    EXPECT_TRUE(list.isEmpty()) << "a bundle that measured nothing is no largest item";
    // Fills the list to its limit from 1200 down to 100, so the path "1" with 100 bytes is last
    // and is the one a newcomer has to beat.
    for (int i = 12; i >= 1; --i)
        StorageScanner::keepLargest(list, {QString::number(i), i * 100, false}, 12);
    // 100 only equals the smallest entry. With a full list that is not enough, and "1" keeps its
    // place.
    StorageScanner::keepLargest(list, {QStringLiteral("equal"), 100, false}, 12);
    EXPECT_EQ(list.size(), 12);
    EXPECT_EQ(list.last().path, QStringLiteral("1"));
    // 150 beats the 100 of "1" and pushes it out, but stays below the 200 of "2", so it lands in
    // last place.
    StorageScanner::keepLargest(list, {QStringLiteral("larger"), 150, false}, 12);
    EXPECT_EQ(list.last().path, QStringLiteral("larger"));
    // Ties with the largest entry and goes in behind it. The list is full, so "larger" with its
    // 150 falls off the end.
    StorageScanner::keepLargest(list, {QStringLiteral("tie"), 1200, false}, 12);
    EXPECT_EQ(list[0].path, QStringLiteral("12")) << "equal sizes keep the earlier first";
    EXPECT_EQ(list[1].path, QStringLiteral("tie"));
}

TEST_F(StorageTest, TheWalkCountsAllocatedBlocksAndSkipsLinks) {
    const QString big = write(QStringLiteral("caches/a/big.bin"), 1'000'000);
    write(QStringLiteral("caches/top.bin"), 5'000);
    // One link to a file and one to a folder. Following either would count big.bin a second time,
    // and the file count below would be more than 2.
    ASSERT_TRUE(QFile::link(big, home() + QStringLiteral("/caches/link.bin")));
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/caches/a"), home() + QStringLiteral("/caches/linkdir")));
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(big).constData(), &facts), 0);
    StorageScanner scanner;
    StorageSpot caches = spot(QStringLiteral("caches"), QStringLiteral("caches"));
    QStringList titles;
    const StorageReport report = scanner.scan({caches}, false, [&](const QString& title, const StorageReport&) { titles.append(title); });
    const StorageMeasure measure = report.measures.value(QStringLiteral("caches"));
    EXPECT_EQ(measure.files, 2);
    // Only a lower bound, because top.bin takes space in the same measure. The figure for big.bin
    // comes from its own blocks, as the filesystem may give it more or less than its length.
    EXPECT_GE(measure.bytes, qint64(facts.st_blocks) * 512);
    EXPECT_EQ(measure.bytes % 512, 0) << "allocated blocks, not lengths";
    EXPECT_FALSE(measure.partial);
    // The progress callback gets the spot's title, not its id, and is called once for the one spot
    // scanned.
    EXPECT_EQ(titles, QStringList{QStringLiteral("App caches")});
    // A spot whose folder is missing still reports, empty and whole.
    StorageSpot missing = spot(QStringLiteral("logs"), QStringLiteral("nowhere"));
    EXPECT_EQ(scanner.measure(missing), StorageMeasure{});
}

TEST_F(StorageTest, TheWalkKeepsToItsFilesystem) {
    // /dev holds /dev/shm and /dev/pts, mounted filesystems of their own.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        GTEST_SKIP() << "No /dev/shm mount here.";
    // A folder with a name of its own in the other filesystem gives the walk something definite
    // not to find; /dev/shm may hold other programs' files.
    QTemporaryDir shm(QStringLiteral("/dev/shm/storage-walk-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    QFile file(shm.filePath(QStringLiteral("inside")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing flushes the data, so the file is complete on that filesystem before the walk starts.
    file.close();
    bool seen = false;
    const bool complete = StorageScanner::walk(QStringLiteral("/dev"), [&](const QString& path, qint64, const QString&) {
        // Once true it stays true, so one path from the other filesystem anywhere in the walk is
        // enough to fail the test.
        seen = seen || path.startsWith(shm.path());
    });
    EXPECT_FALSE(seen);
    EXPECT_FALSE(complete) << "what another filesystem holds marks the walk partial";
}

TEST_F(StorageTest, APlanSkipsHiddenAndOwnEntriesAndHoldsBackWhatAChildKeepsOpen) {
    write(QStringLiteral("cache/.hidden/x"));
    write(QStringLiteral("cache/TALVORN/x"));
    write(QStringLiteral("cache/huggingface/hub/model"));
    write(QStringLiteral("cache/fontconfig/a"));
    const QString held = write(QStringLiteral("cache/browser/db"));
    QProcess child;
    // The path is passed as $0 and not pasted into the script, so it needs no quoting. The shell
    // opens it as descriptor 3 and then becomes sleep, which inherits the descriptor and holds the
    // file for up to a minute.
    child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; exec sleep 60"), held});
    ASSERT_TRUE(child.waitForStarted(20'000));
    QList<platform::FileInUse> uses;
    // waitForStarted() says only that the shell runs, which may be before it has opened the file.
    // Waiting for the name "sleep" also passes over the moment when the shell itself is still the
    // holder.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            uses = platform::FilesInUse::read();
            const auto* holder = platform::FilesInUse::holderAtOrBelow(uses, held);
            return holder && holder->processName == QLatin1String("sleep");
        },
        20'000));
    const StorageCleanPlan plan = StorageCleanPlan::make(spot(QStringLiteral("caches"), QStringLiteral("cache")), uses,
                                                         QDateTime::currentDateTimeUtc());
    // The plan is made and rests on the list in `uses`, so the child can end before the checks; a
    // failing ASSERT then leaves it no longer running.
    child.kill();
    child.waitForFinished();
    // Five entries went in and one is left: .hidden is hidden, TALVORN and huggingface are kept,
    // and browser is held back as a whole because a file inside it is open.
    ASSERT_EQ(plan.items.size(), 1);
    EXPECT_EQ(QFileInfo(plan.items[0].path).fileName(), QStringLiteral("fontconfig"));
    EXPECT_EQ(plan.openApps, QStringList{QStringLiteral("sleep")});
    EXPECT_GT(plan.bytes, 0);
    // Two names are spelled out and the rest become a count: of three names, "c" turns into "1
    // more".
    EXPECT_EQ(StorageOverviewController::nameList({"a", "b", "c"}), QStringLiteral("a, b and 1 more"));
}

TEST_F(StorageTest, ARunningProgramsLogsGiveUpOnlyFilesOlderThanADay) {
    const QString old = write(QStringLiteral("logs/app/old.log"));
    const QString day = write(QStringLiteral("logs/app/day.log"));
    const QString open = write(QStringLiteral("logs/app/open.log"));
    const time_t reference = time(nullptr);
    // Around the limit of 86,400 seconds: 86,500 is older than a day and may go, exactly 86,400 is
    // not older and stays, and the third is old enough at 90,000 but open.
    age(old, 86'500, reference);
    age(day, 86'400, reference);
    age(open, 90'000, reference);
    // Built from the same instant the files were aged against. With a clock read of its own, a
    // second's delay would push day.log over the limit.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(reference, QTimeZone::utc());
    const QList<platform::FileInUse> uses{{open, 42, QStringLiteral("editor")}};
    const StorageCleanPlan plan = StorageCleanPlan::make(spot(QStringLiteral("logs"), QStringLiteral("logs")), uses, now);
    ASSERT_EQ(plan.items.size(), 1);
    // The item is the single file and not the folder logs/app: with a program still writing there,
    // the folder has to stay and only its old files are offered.
    EXPECT_EQ(plan.items[0].path, old);
    EXPECT_EQ(plan.openApps, QStringList{QStringLiteral("editor")});
}

TEST_F(StorageTest, AnEntryReplacedOrTakenAfterReviewStays) {
    const QString first = write(QStringLiteral("cache/one/a"));
    write(QStringLiteral("cache/two/a"));
    write(QStringLiteral("cache/three/a"));
    // Planned with no open files at all, so all three folders are in the plan and whatever stays
    // later is held back by moveToTrash() alone.
    const StorageCleanPlan plan = StorageCleanPlan::make(spot(QStringLiteral("caches"), QStringLiteral("cache")), {},
                                                         QDateTime::currentDateTimeUtc());
    ASSERT_EQ(plan.items.size(), 3);
    // "one" is replaced by another folder of the same name; "two" is now held open.
    ASSERT_TRUE(QDir(home() + QStringLiteral("/cache/one")).removeRecursively());
    // The path from the plan exists again but leads to a folder nobody reviewed, so a check by
    // path alone would move it.
    write(QStringLiteral("cache/one/other"));
    const QList<platform::FileInUse> uses{{home() + QStringLiteral("/cache/two/a"), 7, QStringLiteral("app")}};
    platform::FakeTrash trash;
    // Gets the newer list of open files, not the empty one the plan was made with. Of the three
    // items only "three" is still what was reviewed and free to go.
    const auto outcome = StorageCleanPlan::moveToTrash(plan.items, trash, uses);
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_EQ(outcome.stayed, 2);
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/cache/one/other")));
    (void)first;
}

TEST_F(StorageTest, APlanTakesEveryEntryByItsOwnBytes) {
    // "\xff" is not UTF-8; "\xef\xbf\xbd" is the name a lossy reading of it gives.
    const QByteArray cache = QFile::encodeName(home()) + "/cache";
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/cache")));
    // The sizes are far apart on purpose: if one file were measured under both names, the plan's
    // bytes would not match the sum of the two.
    const QList<std::pair<QByteArray, qint64>> entries = {{"\xff", 60'000}, {"\xef\xbf\xbd", 10}};
    const auto emptied = qScopeGuard([&] {
        for (const auto& entry : entries)
            ::unlink((cache + '/' + entry.first).constData());
    });
    QList<ino_t> inodes;
    qint64 blocks = 0;
    for (const auto& [name, bytes] : entries) {
        const int fd = ::open((cache + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // Real data is written, not just a length set, so the file has blocks of its own to be
        // counted.
        const QByteArray data(bytes, 'x');
        ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
        ::close(fd);
        struct stat facts {};
        ASSERT_EQ(::lstat((cache + '/' + name).constData(), &facts), 0);
        inodes.append(facts.st_ino);
        blocks += qint64(facts.st_blocks) * 512;
    }
    const StorageCleanPlan plan = StorageCleanPlan::make(spot(QStringLiteral("caches"), QStringLiteral("cache")), {},
                                                         QDateTime::currentDateTimeUtc());
    ASSERT_EQ(plan.items.size(), 2) << "an entry whose name is not UTF-8 is left out of the plan";
    EXPECT_EQ(plan.bytes, blocks) << "the plan frees what the two files take";
    testing::EntryTrash trash;
    const auto outcome = StorageCleanPlan::moveToTrash(plan.items, trash, {});
    EXPECT_EQ(outcome.moved, 2);
    EXPECT_TRUE(trash.byPath.isEmpty()) << "moved by a path spelled back from text";
    QList<ino_t> handed = trash.inodes;
    // Nothing here depends on the order in which the plan lists the two, so both lists are sorted.
    // As the inodes differ, equal lists also rule out that one file was handed over twice.
    std::ranges::sort(handed);
    std::ranges::sort(inodes);
    EXPECT_EQ(handed, inodes) << "each entry goes as itself, not as the other";
}

} // namespace
} // namespace talvorn

namespace talvorn {
namespace {

class StoragePageTest : public StorageTest {
protected:
    // The overview of the fixture home, with the Trash of the test.
    std::unique_ptr<StorageOverviewController> makeController() {
        // Only the home folder is filled in. User folders and environment stay empty, so the spots
        // follow from the fixture home and not from the account running the tests.
        StorageSpot::Places places;
        places.home = home();
        // Works on the fixture's own settings and Trash, so it must not outlive the test. The last
        // entry stands in for reading the open files and finds none, so no program on the machine
        // can hold a cleanup back.
        return std::make_unique<StorageOverviewController>(StorageOverviewController::Dependencies{
            defaults, places, &trash, {}, [] { return QList<platform::FileInUse>{}; }});
    }
    platform::FakeDefaults defaults;
    platform::FakeTrash trash;
};

TEST_F(StoragePageTest, MeasuresAFixtureHomeReviewsACleanupAndMovesItToTheTrash) {
    // Only thumbnails can be cleared. The folder next to it is one the cleanup keeps, so the
    // confirmation must speak of 1 item although the cache holds two.
    write(QStringLiteral(".cache/thumbnails/big.bin"), 25'000'000);
    write(QStringLiteral(".cache/TALVORN/own.bin"), 1'000);
    const auto made = makeController();
    StorageOverviewController& controller = *made;
    QStringList confirmations;
    // The callback names `page` while page is still being built. That works because it runs only
    // when a cleanup asks for confirmation, long after the constructor has returned.
    StoragePage page(StoragePage::Dependencies{controller, {}, [&](const QString& title, const QString& message, const QString&) {
                                                   confirmations.append(title + QLatin1Char('|') + message);
                                                   testing::writeShot(page, QStringLiteral("storage-cleanup-review"));
                                                   return true;
                                               }});
    page.resize(760, 900);
    EXPECT_EQ(page.statusText(), QStringLiteral("Not measured yet"));
    testing::writeShot(page, QStringLiteral("storage-personal"));
    controller.scan();
    // Read straight after scan() returns, so the status must change at once and not only when the
    // first measure arrives.
    EXPECT_EQ(page.statusText(), QStringLiteral("Measuring…"));
    testing::writeShot(page, QStringLiteral("storage-measuring"));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.scanning(); }, 60'000));
    controller.refreshDisk();
    ASSERT_TRUE(controller.report().has_value());
    EXPECT_FALSE(controller.report()->measures.contains(QStringLiteral("desktop"))) << "personal folders wait for the opt-in";
    EXPECT_GE(controller.report()->measures.value(QStringLiteral("caches")).bytes, 25'000'000);
    EXPECT_EQ(page.cardTitles(), QStringList{QStringLiteral("App caches")});
    EXPECT_GE(controller.usedBytes(), controller.otherBytes());
    testing::writeShot(page, QStringLiteral("storage-overview"));

    // A copy, so the spot passed to prepareCleanup() doesn't hang on the controller's list.
    const StorageSpot caches = *std::find_if(controller.spots().begin(), controller.spots().end(),
                                             [](const StorageSpot& spot) { return spot.id == QLatin1String("caches"); });
    controller.prepareCleanup(caches);
    // Preparing, confirming and moving follow one another. Waiting for a message as well as for
    // both flags keeps the wait from ending at a moment when neither flag is set but nothing has
    // been reported yet.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.cleaning() && !controller.preparing() && controller.message(); }, 60'000));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].startsWith(QStringLiteral("Move App caches to the Trash?|1 item, ")));
    // The whole folder directly below the cache goes as one entry, not the file inside it.
    EXPECT_EQ(trash.trashed(), QStringList{home() + QStringLiteral("/.cache/thumbnails")});
    EXPECT_TRUE(controller.message()->startsWith(QStringLiteral("Moved 1 item (")));
}

TEST_F(StoragePageTest, TheHeaderComesFirstAndModelDataIsACardOfMoreToolsWhereTheShellOffersIt) {
    const auto made = makeController();
    int shown = 0;
    StoragePage::Dependencies dependencies{*made, {}, {}};
    // Whether this callback is set decides if the card exists at all, so it has to be in place
    // before the page is built.
    dependencies.showModelData = [&] { ++shown; };
    StoragePage page(std::move(dependencies));
    auto* tool = page.findChild<V2BigChoice*>(QStringLiteral("storage-model-data"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->accessibleName(), QStringLiteral("AI model files"));
    ASSERT_TRUE(tool->subtitleView());
    EXPECT_EQ(tool->subtitleView()->text(), QStringLiteral("Every downloaded model, by size"));
    // A card beside the explorer's in one grid, not a plain button on a line of its own.
    auto* explorer = page.findChild<V2BigChoice*>(QStringLiteral("storage-explorer"));
    ASSERT_NE(explorer, nullptr);
    // Two cards in one grid have the same parent widget, which is what can be checked without
    // relying on positions.
    EXPECT_EQ(explorer->parentWidget(), tool->parentWidget());
    tool->click();
    EXPECT_EQ(shown, 1);

    // Same controller but no callback: the model card must be missing, while the explorer's card
    // does not depend on it.
    StoragePage without(StoragePage::Dependencies{*made, {}, {}});
    EXPECT_EQ(without.findChild<V2BigChoice*>(QStringLiteral("storage-model-data")), nullptr);
    EXPECT_NE(without.findChild<V2BigChoice*>(QStringLiteral("storage-explorer")), nullptr);
}

// In the main window the page is a pane of a splitter beside the sidebar. Choosing "Measure Them Too"
// hides the button, so the focus moves on to the next control as by Tab, and its focus ring must not
// become a pane of its own: an empty framed column beside the page that takes its width.
TEST_F(StoragePageTest, MeasuringThePersonalFoldersTooLeavesNoEmptyPanel) {
    write(QStringLiteral("Documents/report.bin"), 30'000'000);
    const auto made = makeController();
    StorageOverviewController& controller = *made;
    KitFocusRing ring(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QSplitter window;
    // An empty widget takes the sidebar's place, so the page is the second of two panes as in the
    // main window.
    window.addWidget(new QWidget);
    // The splitter takes ownership of the page. `window` is declared after `made`, so it is
    // destroyed first and the page goes before the controller it refers to.
    auto* page = new StoragePage(StoragePage::Dependencies{controller, {}, {}});
    window.addWidget(page);
    window.resize(1100, 720);
    window.setSizes({220, 880});
    window.show();
    window.activateWindow();
    // Keyboard focus reaches a control only in the active window, so the focus steps below would
    // prove nothing before this.
    ASSERT_TRUE(testing::waitUntil([&] { return window.isActiveWindow(); }));
    controller.scan();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.scanning(); }, 60'000));
    QPushButton* include = nullptr;
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Measure Them Too"))
            include = button;
    ASSERT_NE(include, nullptr);
    // Taken before the click, because an extra pane would take its width from the page.
    const int width = page->width();
    // The button must have the focus when it is hidden; only then does Qt pass the focus on to the
    // next control.
    include->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(include, Qt::LeftButton);
    // Just after the click the new scan may not have begun, so scanning() alone could end the wait
    // at once. includesPersonal() shows that the choice was taken.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.scanning() && controller.includesPersonal(); }, 60'000));
    // Lets events still queued, such as layout and focus changes, be handled before the window is
    // examined.
    QCoreApplication::processEvents();
    EXPECT_FALSE(include->isVisible());
    EXPECT_NE(ring.control(), nullptr) << "the focus moved on as by Tab, and its ring shows";
    EXPECT_EQ(window.count(), 2) << "something became a pane of its own beside the page";
    EXPECT_EQ(page->width(), width);
    testing::writeShot(window, QStringLiteral("storage-personal-measured"));
}

} // namespace
} // namespace talvorn
