#include "TALVORN/statistics/archive/StatisticsArchiveSettingsView.h"

#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Completes at once with no sample, so nothing measured on the machine that runs the test can
// reach the controller or the archive.
class IdleSampler final : public StatisticsSampling {
public:
    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>());
    }
};


class MemorySettings final : public StatisticsArchiveSettings {
public:
    std::optional<QByteArray> bookmark;
    std::optional<QString> name;
    std::optional<QByteArray> statisticsArchiveBookmark() const override { return bookmark; }
    std::optional<QString> statisticsArchiveFolderName() const override { return name; }
    // Both values are replaced together, so a call without a name also clears the name kept for an
    // earlier folder.
    void setStatisticsArchiveBookmark(const QByteArray& data,
                                      const std::optional<QString>& folderName) override {
        bookmark = data;
        name = folderName;
    }
};

// Members are built in the order written and destroyed in reverse, and the later ones are handed
// the earlier ones. Moving the two controllers above what they are given would pass them objects
// that do not exist yet.
struct Fixture {
    QString home = testing::temporaryFolder();
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore preferences{defaults};
    IdleSampler sampler;
    statisticstesting::NoLifecycle monitor;
    statisticstesting::NoNotifications deliverer;
    StatisticsAlertsController alerts{deliverer};
    MemorySettings settings;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    // The lambda reads now through this on each call, so a Fixture has to stay where it was built.
    // The folder named here is only a path at this point: nothing creates it until recording is
    // started.
    StatisticsArchiveController archive{{settings, std::make_shared<StatisticsArchiveStore>(),
                                         [this] { return now; }, home + QStringLiteral("/History"), 7}};
    StatisticsController statistics{{preferences, sampler, monitor, clock, alerts, &archive}};

    // Lets queued events run before each look at the condition, because work finished elsewhere
    // shows in the controllers and widgets only once this thread handles its events. The result
    // has to be asserted, since a condition that never holds comes back as false.
    bool settled(const std::function<bool()>& condition) {
        return testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }
};

TEST(StatisticsArchiveSettingsViewTest, StartRecordingMakesTheDefaultFolderAndSwitchesRecordingOn) {
    Fixture f;
    StatisticsArchiveSettingsView view(f.statistics, f.archive);
    view.resize(560, 260);
    view.show();
    auto* card = view.findChild<QWidget*>(QStringLiteral("archiveStartCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("archiveRecording"))->isVisible());
    testing::writeShot(view, QStringLiteral("archive-settings-start"));

    // The click only starts the work. The store opens the folder through a future, so the checks
    // below hold only once the archive reports that it is ready.
    QTest::mouseClick(view.findChild<V2Button*>(QStringLiteral("startRecording")), Qt::LeftButton);
    ASSERT_TRUE(f.settled([&] { return f.archive.isReady(); }));
    EXPECT_TRUE(QDir(f.home + QStringLiteral("/History")).exists());
    EXPECT_TRUE(f.statistics.preferences().effectiveOptions().recordsHistory);
    EXPECT_TRUE(f.settings.bookmark.has_value());
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("archiveRecording"))->isVisible());
    EXPECT_FALSE(view.folderError().has_value());
}

TEST(StatisticsArchiveSettingsViewTest, ADefaultFolderThatCannotBeMadeIsSaidAndRecordingStaysOff) {
    Fixture f;
    // A plain file under the default folder's name makes creating that directory fail even for
    // root, which taking away permissions would not.
    QFile blocker(f.home + QStringLiteral("/History"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StatisticsArchiveSettingsView view(f.statistics, f.archive);
    view.startRecording();
    // Read without waiting, so a failure to make the folder has to be reported before
    // startRecording() returns.
    EXPECT_EQ(view.folderError(), StatisticsArchiveSettingsView::defaultFolderFailedMessage);
    EXPECT_FALSE(f.statistics.preferences().effectiveOptions().recordsHistory);
}

// Choosing a shorter retention would delete saved summaries at once: the user is asked first, and
// nothing goes until they agree.
TEST(StatisticsArchiveSettingsViewTest, AShorterRetentionAsksBeforeDeletingSavedSummaries) {
    Fixture f;
    const QString folder = f.home + QStringLiteral("/Chosen");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    {
        QList<StatisticsArchivePoint> saved;
        // Oldest first: 24 February, 26 February and 1 March. All three fit the seven days in
        // force at the start, and only the last fits a retention of one day.
        for (int days : {5, 3, 0}) {
            StatisticsArchivePoint point;
            point.id = QUuid::createUuid();
            point.start = f.now.addDays(-days);
            point.metrics.insert(QStringLiteral("CPU"), {1, 1, 1, 1, 1});
            saved.append(point);
        }
        // This store is gone before the archive opens the folder, so the points can reach the
        // archive only by way of the disk.
        StatisticsArchiveStore writer;
        ASSERT_OK(writer.openFolderNow(bookmark));
        ASSERT_OK(writer.saveNow(saved));
    }
    f.archive.open(bookmark, folder, true);
    ASSERT_TRUE(f.settled([&] { return f.archive.isReady(); }));
    StatisticsArchiveSettingsView view(f.statistics, f.archive);
    view.show();

    view.chooseRetention(1);
    ASSERT_TRUE(view.retentionQuestion());
    EXPECT_EQ(f.archive.points().size(), 3);
    EXPECT_EQ(f.statistics.preferences().effectiveOptions().archiveDays, 7);
    view.retentionQuestion()->reject();
    // The question is cleared away some time after it is answered, so the test waits for a null
    // pointer before asking again.
    ASSERT_TRUE(f.settled([&] { return !view.retentionQuestion(); }));
    EXPECT_EQ(f.archive.points().size(), 3);
    // This 1 is a position in the picker, not the one day asked for above: a refused choice must
    // put the picker back on the retention still in force.
    EXPECT_EQ(view.findChild<KitPicker*>(QStringLiteral("retention"))->currentIndex(), 1);

    view.chooseRetention(1);
    ASSERT_TRUE(view.retentionQuestion());
    QList<QPushButton*> buttons = view.retentionQuestion()->findChildren<QPushButton*>();
    auto remove = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
        return b->text() == QStringLiteral("Delete Older Summaries");
    });
    ASSERT_NE(remove, buttons.end());
    (*remove)->click();
    // Both halves are needed: the points in memory may shrink before the save has finished, and
    // the reader below must find the finished save.
    ASSERT_TRUE(f.settled([&] { return f.archive.points().size() == 1 && !f.archive.isBusy(); }));
    EXPECT_EQ(f.statistics.preferences().effectiveOptions().archiveDays, 1);
    // A fresh store shares no memory with the archive, so its count proves that the deletion
    // reached the disk.
    StatisticsArchiveStore reader;
    const auto reopened = reader.openFolderNow(bookmark);
    ASSERT_OK(reopened);
    EXPECT_EQ(reopened->size(), 1);

    view.chooseRetention(30);
    EXPECT_FALSE(view.retentionQuestion()) << "a longer retention deletes nothing and asks nothing";
    EXPECT_EQ(f.statistics.preferences().effectiveOptions().archiveDays, 30);
}

} // namespace
} // namespace talvorn
