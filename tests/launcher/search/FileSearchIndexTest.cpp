/*
 * Runs an InotifyFileSearchIndex against real temporary folders and checks which names its
 * searches return. The first test starts the index, waits until it is live, then makes, renames,
 * moves and deletes entries and polls until the results match. The second allows the index too few
 * watches and checks that searches still answer by walking the folders, while the index reports a
 * problem and stays empty. Both read results through one helper that turns rows into sorted
 * strings, so the order of the rows plays no part.
 */
#include "TALVORN/launcher/search/FileSearchIndex.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

struct IndexedHome {
    // Resolved to its canonical form, so a temporary folder that sits behind a symbolic link is
    // handed to the index by its real path.
    QString root = QFileInfo(testing::temporaryFolder()).canonicalFilePath();

    // Makes an empty file along with any missing parent folders; the QFile closes when it leaves
    // scope. A failed ASSERT returns from this helper only, so the calling test runs on.
    void file(const QString& relative) const {
        const QString path = root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    // A row titled "old report.txt" with the subtitle "~/Documents" becomes "~/Documents/old
    // report.txt". The flag stays false throughout, so no search is cancelled halfway.
    static QStringList titles(FileSearchIndex& index, const QString& text) {
        const std::atomic<bool> cancelled = false;
        QStringList names;
        for (const LauncherResult& row : index.find(text, 20, cancelled))
            names.append(row.subtitle.value_or(QString()) + u'/' + row.title);
        names.sort();
        return names;
    }
};

TEST(FileSearchIndexTest, NamesMadeMovedOrRemovedAfterTheWalkAreFoundOrGoneWithinASecond) {
    IndexedHome home;
    home.file(QStringLiteral("Documents/old report.txt"));
    home.file(QStringLiteral(".cache/report.bin"));
    home.file(QStringLiteral("code/node_modules/report.js"));
    const QString outside = QFileInfo(testing::temporaryFolder()).canonicalFilePath();
    QFile(outside + QStringLiteral("/report-elsewhere.txt")).open(QIODevice::WriteOnly);
    // The link leads to a folder holding a matching name. No search below expects
    // report-elsewhere.txt, so following the link would fail the test.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(home.root + QStringLiteral("/linked")).constData()), 0);

    InotifyFileSearchIndex index({home.root, {}});
    index.start();
    // The changes below have to come after the walk, or the walk itself could find them and the
    // watches would go untested.
    ASSERT_TRUE(testing::waitUntil([&] { return index.isLive(); }, 5000)) << "the walk of the home folder never ended";
    EXPECT_TRUE(index.problem().isEmpty()) << index.problem().toStdString();
    // The query is in capitals and still matches. The files under .cache and node_modules also
    // hold "report" but must not turn up.
    EXPECT_EQ(IndexedHome::titles(index, QStringLiteral("REPORT")), QStringList{QStringLiteral("~/Documents/old report.txt")});

    // Polls for up to a second, since changes reach the index some time after the call that made
    // them. On a timeout the message searches afresh, so it may show a later state than the one
    // that failed.
    const auto within = [&](const QString& text, const QStringList& expected, const char* what) {
        EXPECT_TRUE(testing::waitUntil([&] { return IndexedHome::titles(index, text) == expected; }, 1000))
            << what << ": " << IndexedHome::titles(index, text).join(u'|').toStdString();
    };
    // New folders are watched as they come, even those made in one go with the file.
    home.file(QStringLiteral("Projects/2026/Quarterly Réport.odt"));
    home.file(QStringLiteral(".local/report.log"));
    within(QStringLiteral("report"),
           {QStringLiteral("~/Documents/old report.txt"), QStringLiteral("~/Projects/2026/Quarterly Réport.odt")},
           "a file made after the walk");

    ASSERT_TRUE(QFile::rename(home.root + QStringLiteral("/Documents/old report.txt"),
                              home.root + QStringLiteral("/Documents/old summary.txt")));
    within(QStringLiteral("summary"), {QStringLiteral("~/Documents/old summary.txt")}, "a renamed file");
    within(QStringLiteral("report"), {QStringLiteral("~/Projects/2026/Quarterly Réport.odt")}, "a renamed file's old name");

    // A folder moved away takes its files with it; moved back, they are found again.
    ASSERT_TRUE(QDir().rename(home.root + QStringLiteral("/Projects"), outside + QStringLiteral("/Projects")));
    within(QStringLiteral("quarterly"), {}, "a folder moved out");
    // It comes back under another name, so the file two levels down must be listed with the new
    // path although only the top folder was renamed.
    ASSERT_TRUE(QDir().rename(outside + QStringLiteral("/Projects"), home.root + QStringLiteral("/Moved")));
    within(QStringLiteral("quarterly"), {QStringLiteral("~/Moved/2026/Quarterly Réport.odt")}, "a folder moved in");

    ASSERT_TRUE(QFile::remove(home.root + QStringLiteral("/Moved/2026/Quarterly Réport.odt")));
    within(QStringLiteral("quarterly"), {}, "a removed file");
    ASSERT_TRUE(QDir(home.root + QStringLiteral("/Documents")).removeRecursively());
    within(QStringLiteral("summary"), {}, "a removed folder");
    // Folders are results in their own right: removing the file left 2026 in place, and it still
    // matches by its own name.
    EXPECT_EQ(IndexedHome::titles(index, QStringLiteral("2026")), QStringList{QStringLiteral("~/Moved/2026")});
}

TEST(FileSearchIndexTest, WhenFolderWatchesRunOutItSaysSoAndEachSearchWalksTheFolders) {
    IndexedHome home;
    home.file(QStringLiteral("a/one report.txt"));
    home.file(QStringLiteral("b/two report.txt"));
    // The last value allows one watch, while the root with its folders a and b needs more.
    InotifyFileSearchIndex index({home.root, {}, 2'000'000, 1});

    // Before the walk has ended, a search walks the folders too.
    EXPECT_EQ(IndexedHome::titles(index, QStringLiteral("report")),
              (QStringList{QStringLiteral("~/a/one report.txt"), QStringLiteral("~/b/two report.txt")}));
    index.start();
    // The problem text is what to wait for here, because the index does not go live once it has
    // met the limit.
    ASSERT_TRUE(testing::waitUntil([&] { return !index.problem().isEmpty(); }, 5000)) << "the index never met the watch limit";
    EXPECT_TRUE(index.problem().contains(QStringLiteral("fs.inotify.max_user_watches"))) << index.problem().toStdString();
    EXPECT_FALSE(index.isLive());
    EXPECT_EQ(index.size(), 0);
    // Made after the index gave up, so only a fresh walk at search time can find it.
    home.file(QStringLiteral("c/three report.txt"));
    EXPECT_EQ(IndexedHome::titles(index, QStringLiteral("report")),
              (QStringList{QStringLiteral("~/a/one report.txt"), QStringLiteral("~/b/two report.txt"),
                           QStringLiteral("~/c/three report.txt")}));
}

} // namespace
} // namespace talvorn
