#include "TALVORN/capture/dictation/DictationRecorder.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/power/sleep/SleepDiaryFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "platform/files/PrivateFolder.h"
#include "platform/paths/Paths.h"
#include "platform/testing/FakeNotifications.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QTimeZone>
#include <sys/stat.h>
#include <vector>

namespace talvorn::testing {
namespace {

using AppModelPrivateDataTest = AppModelTest;

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Every folder and file below `root` (and `root`) that lets anyone but its owner in, and every link.
QStringList openEntries(const QString& root) {
    QStringList open;
    if (!QFileInfo::exists(root))
        return open;
    if ((modeOf(root) & 07777) != 0700)
        open.append(root + QStringLiteral(" (folder %1)").arg(modeOf(root) & 07777, 0, 8));
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const mode_t mode = modeOf(path);
        if (S_ISLNK(mode))
            open.append(path + QStringLiteral(" (a link)"));
        else if (S_ISDIR(mode) && (mode & 07777) != 0700)
            open.append(path + QStringLiteral(" (folder %1)").arg(mode & 07777, 0, 8));
        else if (!S_ISDIR(mode) && (mode & 07777) != 0600)
            open.append(path + QStringLiteral(" (file %1)").arg(mode & 07777, 0, 8));
    }
    return open;
}

bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000) {
        QThreadPool::globalInstance()->waitForDone(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Home folders open to every local user (Debian's 0755), a data folder an older build left open with a
// link planted where the reminders go: after notes, reminders, a statistics history, a kept dictation
// and a sleep diary export, nothing of it is readable by anyone else and the link's target is intact.
TEST_F(AppModelPrivateDataTest, AfterASessionEveryDataFolderAndFileIsTheUsersAloneAndNoLinkIsWrittenThrough) {
    const QString home = temporaryFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
    platform.paths = platform::Paths::under(home);
    const QString data = platform.paths.applicationSupport;
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    const QString victim = home + QStringLiteral("/victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another user's file");
    }
    ASSERT_TRUE(QFile::link(victim, data + QStringLiteral("/Reminders.json")));
    platform.notifications = std::make_unique<platform::FakeNotifications>();

    auto model = makeModel();
    settle();
    ASSERT_TRUE(model->notes().addNote(QStringLiteral("The door code is 4711")));
    TodoController& todo = model->todo();
    todo.setRemindersOn(true);
    ASSERT_TRUE(todo.add(QStringLiteral("Call the bank tomorrow")));
    const QString reminders = data + QStringLiteral("/Reminders.json");
    ASSERT_TRUE(waitFor([&] { return S_ISREG(modeOf(reminders)); })) << "the reminder was never saved";

    // The statistics history in its default folder, made as the archive makes it when recording starts.
    const QString history = QDir(data).filePath(QStringLiteral("History"));
    ASSERT_TRUE(platform::PrivateFolder::make(history));
    StatisticsArchiveStore archive;
    ASSERT_TRUE(archive.openFolderNow(*LocalHistoryStore::makeBookmark(history)));
    StatisticsArchivePoint point;
    point.id = QUuid::createUuid();
    point.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    point.metrics.insert(QStringLiteral("CPU"), {12, 0, 100, 150, 300});
    const auto saved = archive.saveNow({point});
    ASSERT_TRUE(saved) << saved.error().message.toStdString();

    const auto recorder = DictationRecorder::make(QDir(data).filePath(QStringLiteral("Dictation Recordings")), {});
    ASSERT_TRUE(recorder) << "no kept dictation could be started";
    const std::vector<qint16> silence(16000, 0);
    recorder->write(silence.data(), qsizetype(silence.size()));
    recorder->close();

    const QString diary = home + QStringLiteral("/Sleep Diary.json");
    ASSERT_TRUE(SleepDiaryFile::write(diary, "[]"));
    EXPECT_EQ(modeOf(diary) & 07777, 0600u);

    EXPECT_EQ(openEntries(data), QStringList());
    EXPECT_EQ(openEntries(platform.paths.caches), QStringList());
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("another user's file"));
    QFile saved_(reminders);
    ASSERT_TRUE(saved_.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved_.readAll().contains("Call the bank"));
    EXPECT_FALSE(QDir(data + QStringLiteral("/Notes")).isEmpty());
}

// The update downloads move into TALVORN's own caches folder: one an earlier build verified under the
// old folder's name is taken over, and the old folder goes.
TEST_F(AppModelPrivateDataTest, UpdateDownloadsLiveInTheOwnCachesFolderAndTheEarlierOneIsTakenOverOnce) {
    const QString home = temporaryFolder();
    platform.paths = platform::Paths::under(home);
    const QString earlier = home + QStringLiteral("/cache/app.talvorn.mac");
    ASSERT_TRUE(QDir().mkpath(earlier + QStringLiteral("/Update")));
    {
        QFile archive(earlier + QStringLiteral("/Update/TALVORN-412.tar.gz"));
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
        archive.write("verified");
    }
    auto model = makeModel();
    const QString folder = platform.paths.caches + QStringLiteral("/Update");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/TALVORN-412.tar.gz")));
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_EQ(openEntries(platform.paths.caches), QStringList());
}

// The video tool's scratch copies live in the user's own cache, private to them. With no cache folder
// to put them in (no home), there is no scratch folder at all: nothing lands in the folder the program
// was started from.
TEST_F(AppModelPrivateDataTest, TheVideoScratchFolderIsPrivateInTheCacheAndNeverInTheWorkingFolder) {
    saveEnabled({QStringLiteral("VIDEOS")});
    {
        const auto model = makeModel();
        settle();
        const QString scratch = QDir(platform.paths.caches).filePath(QStringLiteral("VideoScratch"));
        ASSERT_TRUE(QFileInfo(scratch).isDir());
        EXPECT_EQ(modeOf(scratch) & 07777, mode_t(0700));
    }
    const QString working = temporaryFolder();
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    platform.paths.caches = QString();
    {
        const auto model = makeModel();
        settle();
    }
    QDir::setCurrent(started);
    EXPECT_FALSE(QFileInfo::exists(QDir(working).filePath(QStringLiteral("VideoScratch"))))
        << "a relative scratch folder was made in the working folder";
}

} // namespace
} // namespace talvorn::testing
