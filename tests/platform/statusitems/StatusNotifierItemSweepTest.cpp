#include "platform/statusitems/StatusNotifierItem.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

using talvorn::platform::StatusNotifierItem;

namespace {

// A pid that surely runs nothing now: a child that has ended and been reaped.
qint64 deadPid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void makeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/hicolor/scalable/status")));
    QFile icon(path + QStringLiteral("/talvorn.svg"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
}

// The review's case: every killed run left its folder behind, and nothing ever removed them.
TEST(StatusNotifierItemSweepTest, foldersOfProcessesThatAreGoneAreRemovedAndLiveOnesKept) {
    const QString runtime = talvorn::testing::temporaryFolder();
    const QString own = runtime + QLatin1Char('/') + StatusNotifierItem::iconFolderPrefix() + QStringLiteral("Ab12Cd");
    const QString dead = runtime + QStringLiteral("/talvorn-tray-%1-12345-Xy98Zw").arg(deadPid());
    // Our own pid with another start time: the pid was reused after the folder's process ended.
    const QString reused = runtime + QStringLiteral("/talvorn-tray-%1-1-Qq11Rr").arg(QCoreApplication::applicationPid());
    const QString earlierVersion = runtime + QStringLiteral("/talvorn-tray-Mn34Op");
    const QString notOurs = runtime + QStringLiteral("/talvorn-tray-notes-of-someone");
    const QString unrelated = runtime + QStringLiteral("/other-Zz99Yy");
    for (const QString& folder : {own, dead, reused, earlierVersion, notOurs, unrelated})
        makeFolder(folder);

    EXPECT_EQ(StatusNotifierItem::sweepStaleIconFolders(runtime), 3);
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_FALSE(QFileInfo::exists(reused));
    EXPECT_FALSE(QFileInfo::exists(earlierVersion));
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_EQ(StatusNotifierItem::sweepStaleIconFolders(runtime), 0) << "nothing left to sweep";
}

} // namespace
