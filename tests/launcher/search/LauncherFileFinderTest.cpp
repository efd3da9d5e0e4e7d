/*
 * Builds throwaway home folders with files of chosen ages and tests what the file search returns:
 * the order of the rows, the paths left out, the bounds of the walk and the row made for a single
 * path. Home::file() sets the age through the file's own times, and one test adds a recently-used
 * list that gives a later date of use. Home::titles() joins each row's subtitle and title, so one
 * expected string covers both the folder and the name.
 */
#include "TALVORN/launcher/search/LauncherFileFinder.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// A home folder whose files were last used `agoDays` days before now.
struct Home {
    // Symbolic links in the temporary path are resolved first, so the root given to the finder and
    // the paths built from it are the real ones.
    QString root = QFileInfo(testing::temporaryFolder()).canonicalFilePath();

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the file or its age.
    void file(const QString& relative, double agoDays) const {
        const QString path = root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        const qint64 at = QDateTime::currentSecsSinceEpoch() - static_cast<qint64>(agoDays * 86400);
        // The first entry is the access time, the second the modification time, and both get the
        // same age. They are set after the file is closed, so that creating it cannot overwrite
        // them. An age of 0.5 days is 43200 seconds back.
        const timespec times[2] = {{at, 0}, {at, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    QStringList titles(const QString& text, int limit, LauncherFileFinder::Limits limits = {}) const {
        const std::atomic<bool> cancelled = false;
        QStringList names;
        // A row without a subtitle comes out as "/name", so a missing folder shows up in the
        // comparison.
        for (const LauncherResult& row : LauncherFileFinder::find(root, text, limit, cancelled, limits))
            names.append(row.subtitle.value_or(QString()) + u'/' + row.title);
        return names;
    }
};

TEST(LauncherFileFinderTest, NamesContainingTheTextComeMostRecentlyUsedFirstWithoutHiddenPackageOrLinkedPaths) {
    Home home;
    home.file(QStringLiteral("Documents/Résumé 2024.pdf"), 3);
    home.file(QStringLiteral("Downloads/resume-old.doc"), 40);
    home.file(QStringLiteral("RESUME.txt"), 1);
    // This file and the next two were used just now, so they would head the list for "resume" if
    // the walk let their folders through.
    home.file(QStringLiteral(".config/resume.conf"), 0);
    home.file(QStringLiteral("code/node_modules/resume.js"), 0);
    home.file(QStringLiteral("Documents/Library/resume notes.txt"), 0);
    // The package folder carries the text in its name but the file inside does not, so "resume"
    // finds neither. With an empty text the file is listed by its age of half a day, between
    // notes.txt at 0 and RESUME.txt at 1.
    home.file(QStringLiteral("Apps/resume.app/Contents"), 0.5);
    home.file(QStringLiteral("notes.txt"), 0);
    // A link out of the home folder is listed by its own name but never walked into.
    const QString outside = QFileInfo(testing::temporaryFolder()).canonicalFilePath();
    QFile(outside + QStringLiteral("/x")).open(QIODevice::WriteOnly);
    // This name contains both "resume" and "elsewhere", so following the link would change the
    // results of both searches below.
    QFile(outside + QStringLiteral("/resume-elsewhere.txt")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(home.root + QStringLiteral("/linked")).constData()), 0);

    // The ages 1, 3 and 40 days set the order, not the order of creation. Case and accents do not
    // matter to the match, and the file 40 days old shows that the two-week limit does not hold
    // for a typed text.
    EXPECT_EQ(home.titles(QStringLiteral("resume"), 8),
              (QStringList{QStringLiteral("~/RESUME.txt"), QStringLiteral("~/Documents/Résumé 2024.pdf"),
                           QStringLiteral("~/Downloads/resume-old.doc")}));
    EXPECT_EQ(home.titles(QStringLiteral("resume"), 2).size(), 2);
    EXPECT_TRUE(home.titles(QStringLiteral("elsewhere"), 8).isEmpty());

    // An empty text lists files used in the last two weeks (a file inside a package is a file).
    EXPECT_EQ(home.titles(QString(), 30),
              (QStringList{QStringLiteral("~/notes.txt"), QStringLiteral("~/Apps/resume.app/Contents"), QStringLiteral("~/RESUME.txt"),
                           QStringLiteral("~/Documents/Résumé 2024.pdf")}));

    // The walk is bounded: past its entry limit it answers what it has, and a cancelled walk nothing.
    LauncherFileFinder::Limits few;
    few.entryLimit = 3;
    // The order in which a folder lists its entries is not fixed, so only the number of rows is
    // tested, not which ones they are.
    EXPECT_LT(home.titles(QStringLiteral("resume"), 8, few).size(), 3);
    const std::atomic<bool> cancelled = true;
    // find() is called directly because titles() passes a flag of its own that stays false.
    EXPECT_TRUE(LauncherFileFinder::find(home.root, QStringLiteral("resume"), 8, cancelled).isEmpty());
}

TEST(LauncherFileFinderTest, RecentFilesIncludeWhatTheDesktopsRecentlyUsedListSaysWasOpened) {
    Home home;
    home.file(QStringLiteral("notes.txt"), 1);
    // Opened yesterday by the desktop's list, though its own times are a month old.
    home.file(QStringLiteral("Documents/Old Report.odt"), 30);
    // Both dates of this file are too old, 30 days by its own times and 20 by the list, so it must
    // stay out.
    home.file(QStringLiteral("Documents/stale.txt"), 30);
    home.file(QStringLiteral(".private/secret.txt"), 40);
    const QString outside = QFileInfo(testing::temporaryFolder()).canonicalFilePath() + QStringLiteral("/elsewhere.txt");
    QFile(outside).open(QIODevice::WriteOnly);
    const auto iso = [](double agoDays) {
        return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - qint64(agoDays * 86400), Qt::UTC)
            .toString(Qt::ISODateWithMs);
    };
    // Full encoding turns the space in "Old Report.odt" into %20, so the finder has to decode the
    // address to reach the file.
    const auto link = [](const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };
    const QString list = home.root + QStringLiteral("/recently-used.xbel");
    {
        // The block ends the life of the QFile, which flushes and closes the list before the
        // finder reads it.
        QFile xbel(list);
        ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
        // Only the first bookmark has a visited date that differs from its other two: 0.5 days
        // against 30, so the visit has to count. The hidden file, the one outside the home folder,
        // gone.txt, which is never created, and the web address all carry a date of 0.1 days, so
        // their age cannot be what keeps them out.
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n")
            + QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%3\"/>\n")
                  .arg(link(home.root + QStringLiteral("/Documents/Old Report.odt")), iso(30), iso(0.5))
            + QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"/>\n")
                  .arg(link(home.root + QStringLiteral("/Documents/stale.txt")), iso(20))
            + QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"/>\n")
                  .arg(link(home.root + QStringLiteral("/.private/secret.txt")), iso(0.1))
            + QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"/>\n").arg(link(outside), iso(0.1))
            + QStringLiteral("<bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\"/>\n")
                  .arg(link(home.root + QStringLiteral("/gone.txt")), iso(0.1))
            + QStringLiteral("<bookmark href=\"https://example.org/\" added=\"%1\" modified=\"%1\" visited=\"%1\"/>\n").arg(iso(0.1))
            + QStringLiteral("</xbel>\n");
        xbel.write(text.toUtf8());
    }
    // The list itself lies in the home folder and was written a moment ago, so it comes first in
    // the result, before 0.5 days for the report and 1 day for the notes.
    LauncherFileFinder::Limits limits;
    limits.recentlyUsed = list;
    // Only files of the home folder that are there, not hidden, used within two weeks; never twice.
    EXPECT_EQ(home.titles(QString(), 30, limits),
              (QStringList{QStringLiteral("~/recently-used.xbel"), QStringLiteral("~/Documents/Old Report.odt"), QStringLiteral("~/notes.txt")}));
    EXPECT_EQ(home.titles(QString(), 30).size(), 2) << "without the list only the files' own times count";
    // A typed text is matched by name only.
    EXPECT_EQ(home.titles(QStringLiteral("report"), 8, limits), QStringList{QStringLiteral("~/Documents/Old Report.odt")});

    // A list that is not a regular file, or defines entities, gives nothing from it.
    const QString fifo = home.root + QStringLiteral("/fifo.xbel");
    // Opening a FIFO for reading normally blocks until somebody writes to it, and nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(LauncherFileFinder::recentlyUsedFiles(fifo).isEmpty());
    const QString bomb = home.root + QStringLiteral("/bomb.xbel");
    {
        QFile xbel(bomb);
        ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
        // The bookmark's address exists only through the entity, so expanding it would be the one
        // way to get a file from this list.
        xbel.write("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"file:///etc/passwd\">]>"
                   "<xbel><bookmark href=\"&a;\" visited=\"2026-12-01T00:00:00Z\"/></xbel>");
    }
    EXPECT_TRUE(LauncherFileFinder::recentlyUsedFiles(bomb).isEmpty());
}

TEST(LauncherFileFinderTest, OnlyTheTwoHundredMostRecentMatchesAreLookedAt) {
    Home home;
    // These 200 files are newer than report-final.txt and fill the whole window of matches. They
    // are dropped for their folder only afterwards, so the one file that could be shown is never
    // reached and the result is empty.
    for (int i = 0; i < 200; ++i)
        home.file(QStringLiteral("Library/cache/report-%1.txt").arg(i), 0);
    home.file(QStringLiteral("report-final.txt"), 2);
    EXPECT_TRUE(home.titles(QStringLiteral("report"), 8).isEmpty());
}

TEST(LauncherFileFinderTest, AFileRowNamesItsFolderFromHomeAndOpensShowsAndCopies) {
    const LauncherResult row = LauncherFileFinder::fileRow(QStringLiteral("/home/someone/Downloads/a.pdf"), QStringLiteral("/home/someone"));
    EXPECT_EQ(row.id, QStringLiteral("file./home/someone/Downloads/a.pdf"));
    EXPECT_EQ(row.title, QStringLiteral("a.pdf"));
    EXPECT_EQ(row.subtitle, QStringLiteral("~/Downloads"));
    EXPECT_EQ(row.section, LauncherSection::files);
    EXPECT_EQ(row.category, LauncherCategory::files);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/someone/Downloads/a.pdf"));
    // The order counts in this comparison: open, reveal, copy. The first two carry the file URL,
    // the copy the plain path.
    EXPECT_EQ(row.actions, (QList<LauncherAction>{LauncherAction{LauncherAction::Open{url}}, LauncherAction{LauncherAction::Reveal{url}},
                                                  LauncherAction{LauncherAction::Copy{QStringLiteral("/home/someone/Downloads/a.pdf")}}}));
    // A folder beside the home folder whose name starts like it is not shortened.
    EXPECT_EQ(LauncherFileFinder::fileRow(QStringLiteral("/home/someone2/b.txt"), QStringLiteral("/home/someone")).subtitle,
              QStringLiteral("/home/someone2"));
}

} // namespace
} // namespace talvorn
