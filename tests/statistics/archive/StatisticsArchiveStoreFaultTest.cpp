/*
 * Checks, for each fault in everyStoreFault, how the archive controller behaves when its folder
 * stops taking writes. The test saves a first stretch of points, puts the fault in place, records
 * more, then lifts the fault and waits for the controller's own retry. Sample times are made up
 * and move two seconds at a time, so many minutes of history take no real waiting, while the retry
 * runs on real time. What reached the disk is judged by a second store that reads the folder
 * afresh, not by the controller's word.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"

#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

class RememberedFolder final : public StatisticsArchiveSettings {
public:
    std::optional<QByteArray> bookmark;
    std::optional<QByteArray> statisticsArchiveBookmark() const override { return bookmark; }
    std::optional<QString> statisticsArchiveFolderName() const override { return std::nullopt; }
    void setStatisticsArchiveBookmark(const QByteArray& data, const std::optional<QString>&) override { bookmark = data; }
};

// The real archive store, run on the calling thread: a read-only fault holds for root only on the
// thread that set it up.
class SameThreadArchive final : public StatisticsArchiving {
public:
    // The work is already done when the future is returned, and a failure travels inside it as an
    // ordinary result value.
    QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override {
        return QtFuture::makeReadyFuture(m_store.openFolderNow(bookmark));
    }
    QFuture<std::expected<void, StatisticsArchiveError>> save(const QList<StatisticsArchivePoint>& points) override {
        return QtFuture::makeReadyFuture(m_store.saveNow(points));
    }
    QFuture<void> closeFolder() override {
        m_store.closeFolderNow();
        return QtFuture::makeReadyFuture();
    }

private:
    // One store serves all three calls, because a save goes into the folder that an earlier open
    // left open in it.
    StatisticsArchiveStore m_store;
};

// What a later start would read from the folder, file and journal together; -1 when it reads nothing.
qsizetype pointsOnDisk(const QByteArray& bookmark) {
    // No list has a size of -1, so a folder that cannot be read compares as not saved in the
    // checks below.
    StatisticsArchiveStore reader;
    const auto opened = reader.openFolderNow(bookmark);
    return opened ? opened->size() : -1;
}

class StatisticsArchiveStoreFault : public ::testing::TestWithParam<StoreFault> {
protected:
    // Moves the date and the uptime on together, and a later call carries on where the last one
    // stopped. run(400) records 200 samples; an odd count rounds up, so run(5) would record three
    // and move six seconds.
    void run(int seconds) {
        for (int t = 0; t < seconds; t += 2) {
            now = now.addSecs(2);
            uptime += 2;
            StatisticsArchiveSample sample;
            sample.capturedAt = now;
            sample[StatisticsArchiveMetric::cpu] = 30;
            archive.record(sample, uptime, 10);
        }
        QCoreApplication::processEvents();
    }

    RememberedFolder settings;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    double uptime = 5000;
    StatisticsArchiveController archive{{settings, std::make_shared<SameThreadArchive>(), [this] { return now; }, QString(), 7}};
};

// Points the disk refuses stay in memory while recording goes on, the archive says why it is not
// saved, and the retry alone writes them once the fault goes. A folder someone put in the file's place
// is never written over: the archive says it could not be saved and keeps the points.
TEST_P(StatisticsArchiveStoreFault, pointsTheDiskRefusesAreKeptSaidAndSavedWhenTheFaultGoes) {
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/History");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u'/' + StatisticsArchiveFile::fileName;
    const auto bookmark = LocalHistoryStore::makeBookmark(folder);
    ASSERT_TRUE(bookmark);
    // Has to be set before configure(), since this stored reference is all that tells the
    // controller which folder to open.
    settings.bookmark = *bookmark;
    StatisticsOptions options;
    options.recordsHistory = true;
    options.archiveDays = 7;
    archive.configure(true, options);
    ASSERT_TRUE(testing::waitUntil([&] { return archive.isRecording(); }));
    // Runs from 12:00 to 12:06:40, past the five-minute mark at 12:05, so there is a summary to
    // save before the fault.
    run(400);
    ASSERT_EQ(pointsOnDisk(*bookmark), archive.points().size());
    const qsizetype before = archive.points().size();
    ASSERT_GT(before, 0);

    StoreFaultScope fault(GetParam(), folder, file);
    // Runs on to 12:16:40, past 12:10 and 12:15, so new summaries arrive while the fault holds.
    run(600);
    ASSERT_GT(archive.points().size(), before) << "new points are kept in memory";
    // Some faults may still let a write through, so the checks below follow what really happened
    // on disk rather than the fault's name.
    const bool onDisk = pointsOnDisk(*bookmark) == archive.points().size();
    if (GetParam() == StoreFault::folderInPlace) {
        EXPECT_TRUE(QFileInfo(file).isDir()) << "what someone else put there is never written over";
        EXPECT_EQ(archive.error(), StatisticsArchiveController::saveFailedMessage);
        return;
    }
    if (GetParam() == StoreFault::fullDisk || GetParam() == StoreFault::readOnlyFolder) {
        EXPECT_FALSE(onDisk) << "the fault must refuse the write";
    }
    if (!onDisk) {
        EXPECT_TRUE(archive.isWaitingForDisk());
        EXPECT_TRUE(archive.isRecording()) << "recording goes on while the disk refuses";
        // Only the start is compared, because the reason after it depends on the fault. A missing
        // error reads as empty text and fails the check.
        EXPECT_TRUE(archive.error().value_or(QString()).startsWith(QStringLiteral("Saved History isn't saved yet: ")))
            << archive.error().value_or(QString()).toStdString();
    } else {
        EXPECT_FALSE(archive.error().has_value()) << "saved, so not said to be unsaved";
    }
    // The last samples of the test: nothing is recorded after the fault is lifted, so no new point
    // can prompt the save awaited below.
    run(300);
    const qsizetype kept = archive.points().size();

    fault.lift();
    ASSERT_TRUE(testing::waitUntil([&] { return !archive.error() && pointsOnDisk(*bookmark) == kept; },
                                   int(StatisticsArchiveController::retryInterval.count()) * 3))
        << "the retry writes every point, and the warning goes";
    EXPECT_FALSE(archive.isWaitingForDisk());
}

// gtest needs these names to be unique and free of spaces and punctuation; they tell which fault a
// failed run was for.
INSTANTIATE_TEST_SUITE_P(Faults, StatisticsArchiveStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
