/*
 * Runs IslandDownloads against a real temporary folder and a fake clock, playing the browser by
 * writing, growing, renaming and deleting files. News of the folder reaches the object through
 * pooled looks whose results arrive on the Qt event loop, so the helpers keep pumping events until
 * the expected list turns up or the time limit ends. Growth inside a file needs the clock stepped,
 * because the ticker finds it. The fixture's callbacks record each told list and each finished
 * path for the tests to compare. The last test drives the same source through a whole
 * IslandController, up to the activity and the notice.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandDownloads.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Item = IslandDownloads::Item;

TEST(IslandDownloadsNames, APartialNameLosesItsFirstFittingEnding) {
    // One ending is taken off per call: "notes.part.crdownload" loses ".crdownload" and keeps its
    // inner ".part". A name that is nothing but an ending gives no final name, since nothing would
    // be left of it, and the match minds case, so "x.Part" is not partial.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"report.pdf.crdownload", "report.pdf"},
        {"movie.mp4.part", "movie.mp4"},
        {"archive.download", "archive"},
        {"notes.part.crdownload", "notes.part"},
        {".part", std::nullopt},
        {".crdownload", std::nullopt},
        {"report.pdf", std::nullopt},
        {"x.Part", std::nullopt},
    };
    for (const auto& [name, final] : cases)
        EXPECT_EQ(IslandDownloads::finalName(name), final) << name.toStdString();
}

class IslandDownloadsTest : public ::testing::Test {
protected:
    ~IslandDownloadsTest() override {
        // The source goes first, then the pool is drained, then the results it posted are
        // delivered. Pumping before the wait could leave a late result queued past the end of the
        // test.
        downloads.reset();
        testing::waitForPooledWork();
        QCoreApplication::processEvents();
    }
    IslandDownloads& make() {
        // Builds the source without starting it, so a test can put files in the folder before the
        // first look. The callbacks write into this fixture, which has to outlive the source.
        downloads = std::make_unique<IslandDownloads>(clock, folder.path());
        downloads->onChange = [this](const QList<Item>& items) { changes.push_back(items); };
        downloads->onFinished = [this](const QString& path) { finished.push_back(path); };
        return *downloads;
    }
    void write(const QString& name, qint64 bytes) {
        QFile file(folder.filePath(name));
        // Opening with Truncate leaves the file empty until the bytes are flushed at close, so a
        // look in between may report 0 bytes. A failed ASSERT here returns from this helper, not
        // from the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(bytes, 'x'));
    }
    // Grows a file in place, as a browser does: never through an empty file a look could catch.
    void append(const QString& name, qint64 bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(QByteArray(bytes, 'x'));
    }
    // Waits for `expected` to have been told once, the clock stepping a second at a time: a look and the
    // next tick's can both land between two checks, so what is shown now may already be the later one.
    bool told(const QList<Item>& expected) {
        return testing::waitUntil(
            [&] {
                clock.advance(1s);
                QCoreApplication::processEvents();
                // Searches the whole history, which this fixture does not clear, so a list told at
                // any earlier time in the test counts too.
                return changes.contains(expected);
            },
            3000);
    }
    void rename(const QString& from, const QString& to) {
        ASSERT_TRUE(QFile::rename(folder.filePath(from), folder.filePath(to)));
    }
    // Waits for the shown list to be `expected`, the clock stepping a second at a time when `tick`.
    bool showsItems(const QList<Item>& expected, bool tick = false) {
        return testing::waitUntil(
            [&] {
                // Without `tick` fake time stands still, so the expected list has to come from the
                // first look or from the folder's own news, not from the ticker.
                if (tick)
                    clock.advance(1s);
                QCoreApplication::processEvents();
                // The whole list has to match, growth included: an extra item or a different
                // growth keeps the wait going.
                return downloads->items() == expected;
            },
            3000);
    }
    // Lets every look under way end.
    void settle() {
        // Delivering one look's result may set off another, which a single wait and pump would
        // leave running; three rounds cover such a chain.
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone(3000);
            QCoreApplication::processEvents();
        }
    }

    // The clock and the folder are declared before `downloads`, so they are destroyed after it.
    platform::FakeContinuousClock clock;
    QTemporaryDir folder;
    std::unique_ptr<IslandDownloads> downloads;
    // One entry per call of onChange, oldest first, each holding the full list as it was told
    // then.
    QList<QList<Item>> changes;
    QStringList finished;
};

TEST_F(IslandDownloadsTest, ADownloadIsFollowedWithItsGrowthAndAnnouncedWhenItsFinalNameAppears) {
    make().start();
    // The look at start has to end while the folder is still empty; otherwise the file could count
    // as already there instead of new.
    settle();
    write("report.pdf.crdownload", 1000);
    ASSERT_TRUE(showsItems({{"report.pdf", 1000, 0}})) << "a new partial file, heard from the folder";
    EXPECT_TRUE(downloads->isTicking());
    append("report.pdf.crdownload", 500000);
    // 1000 bytes plus 500000 appended make 501000, and the last value is the 500000 gained. A
    // later look that finds no more growth tells a different list, which is why this asks the
    // history and not the current items.
    ASSERT_TRUE(told({{"report.pdf", 501000, 500000}})) << "growth inside is seen by the ticker";

    // A rename swaps the partial name for the final one in a single step, so one look finds the
    // first gone and the second there. That pairing is what counts as finished.
    rename("report.pdf.crdownload", "report.pdf");
    ASSERT_TRUE(showsItems({}));
    EXPECT_EQ(finished, QStringList{folder.filePath("report.pdf")});
    EXPECT_FALSE(downloads->isTicking()) << "nothing in progress: no more looks every second";
}

TEST_F(IslandDownloadsTest, AFinalFileThatAppearsOnlyAScanLaterIsNotAnnounced) {
    make().start();
    settle();
    write("movie.mp4.part", 10);
    ASSERT_TRUE(showsItems({{"movie.mp4", 10, 0}}));
    QFile::remove(folder.filePath("movie.mp4.part"));
    // The empty list has to be seen before movie.mp4 is written. It proves that a look has already
    // dropped the partial file, so the final name comes too late to be paired with it.
    ASSERT_TRUE(showsItems({})) << "a cancelled download leaves the list";
    write("movie.mp4", 10);
    settle();
    // Gives a ticker that was still running the chance to look again, so that an empty `finished`
    // means something.
    clock.advance(2s);
    settle();
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(IslandDownloadsTest, WhatWasThereAtStartIsListedButNeverAnnounced) {
    write("old.zip.crdownload", 5);
    // This partial file comes and goes before the start, so the source has no memory of it and
    // gone.iso is just an ordinary file. The exact match below also shows that gone.iso is not
    // listed.
    write("gone.iso.part", 5);
    write("gone.iso", 5);
    QFile::remove(folder.filePath("gone.iso.part"));
    make().start();
    ASSERT_TRUE(showsItems({{"old.zip", 5, 0}}));
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(IslandDownloadsTest, APartialFolderIsMeasuredByItsContents) {
    // Some partial downloads are folders. The size is the sum over every depth, hidden folders
    // included: 300 + 200 + 100 = 600.
    QDir(folder.path()).mkpath("archive.download/inner/.hidden");
    write("archive.download/a", 300);
    write("archive.download/inner/b", 200);
    write("archive.download/inner/.hidden/c", 100);
    make().start();
    EXPECT_TRUE(showsItems({{"archive", 600, 0}}));
}

TEST_F(IslandDownloadsTest, StopForgetsWithoutTellingAndStartBeginsAfresh) {
    write("a.bin.part", 7);
    make().start();
    ASSERT_TRUE(showsItems({{"a.bin", 7, 0}}));
    const qsizetype told = changes.size();
    downloads->stop();
    EXPECT_TRUE(downloads->items().isEmpty());
    EXPECT_FALSE(downloads->isTicking());
    EXPECT_EQ(changes.size(), told) << "stop calls no one";
    // Finishes the download while the source is stopped. Had stop kept its list, the next start
    // would find a.bin.part gone and a.bin present, and would announce it.
    rename("a.bin.part", "a.bin");
    settle();
    downloads->start();
    settle();
    EXPECT_TRUE(finished.isEmpty()) << "the download finished while nobody watched";
}

TEST_F(IslandDownloadsTest, AMissingFolderIsNoWatchUntilItExists) {
    // Built without make(), as no callbacks are needed. A start on a missing folder leaves the
    // source not started, so a second call can try again once the folder exists.
    downloads = std::make_unique<IslandDownloads>(clock, folder.filePath("Downloads"));
    downloads->start();
    EXPECT_FALSE(downloads->isStarted());
    QDir(folder.path()).mkdir("Downloads");
    downloads->start();
    EXPECT_TRUE(downloads->isStarted());
}

TEST_F(IslandDownloadsTest, TheIslandShowsTheDownloadAsAnActivityAndAnnouncesItsFile) {
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    options.downloads = true;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.downloadsFolder = folder.path();
    // The island has its own downloads source here and the fixture's pointer stays null. The
    // fixture's destructor still drains the pooled work that the island leaves behind.
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    ASSERT_TRUE(island.downloads().isStarted());

    write("big.iso.part", 2500000);
    // Formatted through the same default locale the island is expected to use, with one decimal
    // and units of 1000, so 2500000 bytes read as 2.5 MB in an English locale.
    const QString size = QLocale().formattedDataSize(2500000, 1, QLocale::DataSizeSIFormat);
    // The file may be seen empty first, when it was just made: the next second's look sizes it.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            clock.advance(1s);
            QCoreApplication::processEvents();
            return !island.activities().isEmpty() && island.activities().first().shortText == size;
        },
        3000))
        << "waited for the download activity with its size";
    const IslandActivity activity = island.activities().first();
    EXPECT_EQ(activity.kind, IslandActivityKind::download);
    EXPECT_EQ(activity.title, QStringLiteral("Downloading big.iso"));

    rename("big.iso.part", "big.iso");
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            // The clock is not stepped here: the folder's news of the rename has to be enough to
            // bring the notice.
            QCoreApplication::processEvents();
            return island.notice() && island.notice()->kind == IslandNoticeKind::file;
        },
        3000))
        << "waited for the finished download's notice";
    EXPECT_EQ(island.notice()->title, QStringLiteral("Downloaded big.iso"));
    EXPECT_EQ(island.notice()->symbol, QStringLiteral("arrow.down.circle.fill"));
    EXPECT_FALSE(island.notice()->detail) << "no Shelf to put it on: the notice promises nothing";
    EXPECT_TRUE(island.activities().isEmpty());

    options.downloads = false;
    island.applyOptions(options);
    EXPECT_FALSE(island.downloads().isStarted());
}

} // namespace
} // namespace talvorn
