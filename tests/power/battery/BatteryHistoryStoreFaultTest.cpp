#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/power/battery/BatteryHistoryArchive.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatteryHistoryFile.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

// The real history store, run on the calling thread: a read-only fault holds for root only on the
// thread that set it up.
class SameThreadArchive final : public BatteryArchiving {
public:
    QFuture<std::expected<QList<BatteryHistoryPoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override {
        return testing::readyFuture(m_archive.openFolderNow(bookmark));
    }
    QFuture<std::expected<void, StatisticsArchiveError>> save(const QList<BatteryHistoryPoint>& points) override {
        return testing::readyFuture(m_archive.saveNow(points));
    }
    QFuture<void> closeFolder() override {
        m_archive.closeFolderNow();
        return QtFuture::makeReadyFuture();
    }

private:
    BatteryHistoryArchive m_archive;
};

qsizetype pointsOnDisk(const QString& file) {
    QFile in(file);
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return -1;
    const auto decoded = BatteryHistoryFile::decode(in.readAll());
    return decoded ? decoded->points.size() : -1;
}

class BatteryHistoryStoreFault : public ::testing::TestWithParam<StoreFault> {
protected:
    BatteryHistoryPoint point(int seconds, bool external) const {
        BatterySnapshot s;
        s.capturedAt = start.addSecs(seconds);
        s.isPresent = true;
        s.percentage = 50;
        s.isCharging = false;
        s.isExternalPower = external;
        return BatteryHistoryPoint{s, session};
    }

    QDateTime start = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    QDateTime now = start.addSecs(3600);
    QUuid session = QUuid::createUuid();
};

// Readings the disk refuses stay in memory while recording goes on, the history says why it is not
// saved, and the retry alone writes them once the fault goes. A folder someone put in the file's place
// is never written over: the history says it could not be saved and keeps the readings.
TEST_P(BatteryHistoryStoreFault, readingsTheDiskRefusesAreKeptSaidAndSavedWhenTheFaultGoes) {
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/History");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u'/' + BatteryHistoryFile::fileName;
    const auto bookmark = LocalHistoryStore::makeBookmark(folder);
    ASSERT_TRUE(bookmark);
    testing::MemoryBatteryData settings;
    settings.values.insert(QStringLiteral("folder"), *bookmark);
    BatteryHistoryController history(settings, std::make_shared<SameThreadArchive>(), [this] { return now; });
    BatteryPreferences preferences;
    preferences.recordsHistory = true;
    history.configure(true, preferences);
    ASSERT_TRUE(testing::turnUntil([&] { return history.isRecording(); }));
    history.record(point(0, false));
    ASSERT_TRUE(testing::turnUntil([&] { return pointsOnDisk(file) == 1; }));

    StoreFaultScope fault(GetParam(), folder, file);
    // A change of power source is saved at once.
    history.record(point(30, true));
    testing::turnUntil([&] { return !history.isBusy(); });
    const qsizetype onDisk = pointsOnDisk(file);
    EXPECT_EQ(history.points().size(), 2) << "the readings stay in memory";
    switch (GetParam()) {
    case StoreFault::fullDisk:
    case StoreFault::readOnlyFolder:
        EXPECT_NE(onDisk, 2);
        EXPECT_TRUE(history.isWaitingForDisk());
        EXPECT_TRUE(history.isRecording()) << "recording goes on while the disk refuses";
        EXPECT_TRUE(history.error().value_or(QString()).startsWith(QStringLiteral("Battery history isn't saved yet: ")))
            << history.error().value_or(QString()).toStdString();
        break;
    case StoreFault::folderInPlace:
        EXPECT_TRUE(QFileInfo(file).isDir()) << "what someone else put there is never written over";
        EXPECT_EQ(history.error(), BatteryHistoryController::saveFailedMessage);
        return;
    case StoreFault::readOnlyFile:
        // The file is replaced by a rename in its folder, which a read-only file does not stop.
        EXPECT_EQ(onDisk, 2);
        EXPECT_FALSE(history.error().has_value());
        break;
    }
    history.record(point(60, false));
    testing::turnUntil([&] { return !history.isBusy(); });
    EXPECT_EQ(history.points().size(), 3) << "a reading taken meanwhile is kept too";

    fault.lift();
    ASSERT_TRUE(testing::waitUntil([&] { return !history.error() && pointsOnDisk(file) == 3; },
                                   int(BatteryHistoryController::retryInterval.count()) * 3))
        << "the retry writes every reading, and the warning goes";
    EXPECT_FALSE(history.isWaitingForDisk());
}

INSTANTIATE_TEST_SUITE_P(Faults, BatteryHistoryStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
