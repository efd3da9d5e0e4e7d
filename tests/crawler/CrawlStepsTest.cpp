#include "tests/crawler/CrawlProfile.h"
#include "tests/crawler/CrawlSteps.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

namespace talvorn::crawl {
namespace {

bool same(const QList<Step>& a, const QList<Step>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].window != b[i].window || a[i].name != b[i].name || a[i].role != b[i].role)
            return false;
    return true;
}

// A finding's printed steps are what its replay presses: names a user gives (a note's first line and
// the line after it, a file named with the line's own separators) come back whole and in order.
TEST(CrawlReplayLine, EveryNameComesBackWholeFromItsPrintedLine) {
    const QList<QList<Step>> walks{
        {{QStringLiteral("Shelf"), QStringLiteral("Größe 東京, Open in File Manager"), QStringLiteral("push button")},
         {QStringLiteral("Shelf"), QStringLiteral("Escape"), QStringLiteral("key")}},
        {{QStringLiteral("Notes"), QStringLiteral("Shopping\nnow · - milk - bread"), QStringLiteral("list item")},
         {QStringLiteral("Notes"), QStringLiteral("Shopping\nnow · - milk - bread"), QStringLiteral("menu of list item")}},
        {{QStringLiteral("a;b|c"), QStringLiteral("x;y|z\\n\\"), QStringLiteral("tree item")},
         {QString(), QString(), QStringLiteral("text #1")}},
    };
    for (const QList<Step>& walk : walks) {
        const QString line = replayLine(walk);
        EXPECT_TRUE(same(replayedSteps(line), walk)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    }
    // A name holding the walk's home (a file dialog's folder) replays in the replay's own home, as each
    // run has a home of its own.
    const QString home = QStringLiteral("/tmp/talvorn-tests.a1/TALVORN-tests-b2/home");
    const QString another = QStringLiteral("/tmp/talvorn-tests.c3/TALVORN-tests-d4/home");
    const QString written = replayLine({{QStringLiteral("Add Files to the Shelf"), home + QStringLiteral("/Größe 東京"),
                                         QStringLiteral("combo box")}},
                                       home);
    EXPECT_FALSE(written.contains(home)) << written.toStdString();
    EXPECT_TRUE(same(replayedSteps(written, another), {{QStringLiteral("Add Files to the Shelf"), another + QStringLiteral("/Größe 東京"),
                                                        QStringLiteral("combo box")}}))
        << written.toStdString();
    // A line printed before names were escaped still replays.
    const QList<Step> old = replayedSteps(QStringLiteral("Shelf|page tab|Shelf;Shelf|push button|Receipts, Open in File Manager;broken"));
    EXPECT_TRUE(same(old, {{QStringLiteral("Shelf"), QStringLiteral("Shelf"), QStringLiteral("page tab")},
                           {QStringLiteral("Shelf"), QStringLiteral("Receipts, Open in File Manager"), QStringLiteral("push button")}}));
}

TEST(CrawlReplayLine, ARowsMenuIsAStepOfItsOwnAndOnlyRowsHaveOne) {
    EXPECT_EQ(rowOfMenuRole(rowMenuRole(QStringLiteral("table cell"))), QStringLiteral("table cell"));
    EXPECT_TRUE(rowOfMenuRole(QStringLiteral("menu of push button")).isEmpty());
    EXPECT_TRUE(rowOfMenuRole(QStringLiteral("list item")).isEmpty());
    for (const char* row : {"list item", "table cell", "tree item"})
        EXPECT_TRUE(pressable(QString::fromLatin1(row)) && isRow(QString::fromLatin1(row))) << row;
}

// Whether the process runs still (a zombie left for a parent that does not reap it has ended).
bool runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

qint64 startedIn(const QString& home, const QString& script) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral("sh"));
    process.setArguments({QStringLiteral("-c"), script});
    qint64 pid = 0;
    return process.startDetached(&pid) ? pid : 0;
}

// What the program started and let go (an application the Apps page opened, detached, with a child of
// its own) is ended after the walk; a process of another home (another test's, the user's) is not.
TEST(CrawlLeftovers, WhatTheProgramsHomeStartedIsEndedAndNothingElse) {
    const QString crawled = testing::temporaryFolder();
    const QString other = testing::temporaryFolder();
    const qint64 application = startedIn(crawled, QStringLiteral("sleep 30 & exec sleep 30"));
    const qint64 bystander = startedIn(other, QStringLiteral("exec sleep 30"));
    ASSERT_GT(application, 0);
    ASSERT_GT(bystander, 0);
    // Once the shell is sleep, its child has been started.
    ASSERT_TRUE(testing::waitUntil([&] {
        QFile command(QStringLiteral("/proc/%1/comm").arg(application));
        return command.open(QIODevice::ReadOnly) && command.readAll().trimmed() == "sleep";
    }, 5'000)) << "the application did not start";

    const QStringList ended = endProcessesOf(crawled);
    EXPECT_EQ(ended.size(), 2) << ended.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(ended.contains(QStringLiteral("sleep (%1)").arg(application))) << ended.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(runs(application));
    EXPECT_TRUE(runs(bystander));
    EXPECT_TRUE(endProcessesOf(crawled).isEmpty());
    ::kill(pid_t(bystander), SIGKILL);
}

} // namespace
} // namespace talvorn::crawl
