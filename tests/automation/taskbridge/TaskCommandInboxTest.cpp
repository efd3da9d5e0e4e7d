/*
 * Tests the inbox folder directly, with real files, permissions and links and without a worker or
 * a clock. A test opens a session, writes reports into the folder by hand and collects them; the
 * inbox then either leaves a file untouched or claims it, which removes it from the folder whether
 * or not its content proves valid. The fixture's session id is shared by open(), place() and
 * collect(), so a test that changes it has to open the inbox again. Files that do not carry the
 * inbox's own kind of name must survive every step.
 */
#include "TALVORN/automation/taskbridge/TaskCommandInbox.h"

#include "tests/automation/taskbridge/TaskCommandTestReports.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::WrapperReport;

// A missing file and an empty one both give an empty array, so where the difference matters the
// tests ask for existence separately.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set with chmod because the one given at creation depends on the umask. The default
// of 0600 is what the inbox demands of a report.
void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

struct TaskCommandInboxTest : ::testing::Test {
    // Two levels that do not exist yet, so opening has to create the parent as well. The inbox
    // below is built from this path, which therefore has to be declared first.
    QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/TALVORN/TaskReports");
    TaskCommandInbox inbox{folder};
    QUuid session = QUuid::createUuid();

    QString path(const QString& name) const { return folder + u'/' + name; }
    void open(bool folders = false) {
        auto opened = inbox.open(session, folders);
        ASSERT_TRUE(opened) << opened.error().toStdString();
    }
    // A report of the open session as the wrapper leaves it: private, one link.
    WrapperReport place(const QUuid& invocation = QUuid::createUuid()) {
        WrapperReport report(session, invocation);
        writeFile(path(report.fileName()), report.bytes());
        return report;
    }
    // Collecting consumes: a report returned once is gone from the folder. A refusal fails the
    // test and gives an empty list, so a test that expects a refusal calls the inbox itself.
    QList<TaskCommandReport> collect() {
        auto reports = inbox.collectReports(session);
        EXPECT_TRUE(reports) << (reports ? "" : reports.error().toStdString());
        return reports.value_or(QList<TaskCommandReport>{});
    }
};

TEST_F(TaskCommandInboxTest, OpeningMakesAPrivateFolderAndWritesTheSession) {
    open(true);
    // lstat looks at the entry itself, so a symbolic link at this path would not be taken for the
    // folder behind it.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(readAll(path(QStringLiteral("session"))), taskIdText(session).toLatin1() + "\n1\n");
    // The second line of the session file is the working-folder switch, 1 for on and 0 for off,
    // and it can change while the session stays open.
    ASSERT_TRUE(inbox.updateSession(session, false));
    EXPECT_EQ(readAll(path(QStringLiteral("session"))), taskIdText(session).toLatin1() + "\n0\n");
    // Succeeds without writing: the file keeps both the old id and the 0, although 1 was asked
    // for.
    ASSERT_TRUE(inbox.updateSession(QUuid::createUuid(), true)) << "another session changes nothing";
    EXPECT_EQ(readAll(path(QStringLiteral("session"))), taskIdText(session).toLatin1() + "\n0\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("session")}) << "no temporary file stays";
}

TEST_F(TaskCommandInboxTest, OnlyPrivateSingleLinkReportsOfTheSessionAreReadAndClaimed) {
    open();
    const QUuid spare = QUuid::createUuid();
    // The two flags separate the ways of failing. A file refused by its name, mode, links or size
    // is never read and stays; one that is read and then found invalid is gone although it gives
    // no report. Each lambda runs inside the loop below, so only one case is on disk at a time.
    const struct {
        const char* what;
        std::function<QString()> make;
        bool read;
        bool staysInFolder;
    } cases[] = {
        {"a private report", [&] { return place().fileName(); }, true, false},
        {"mode 0644", [&] {
             const WrapperReport r = place();
             ::chmod(QFile::encodeName(path(r.fileName())).constData(), 0644);
             return r.fileName();
         }, false, true},
        {"a hard-linked report", [&] {
             // The second name raises the link count to two, which is enough for a refusal. It is
             // removed at the end of the loop.
             const WrapperReport r = place();
             ::link(QFile::encodeName(path(r.fileName())).constData(), QFile::encodeName(path(QStringLiteral("kept"))).constData());
             return r.fileName();
         }, false, true},
        {"a symbolic link to a report", [&] {
             WrapperReport r(session, QUuid::createUuid());
             writeFile(talvorn::testing::temporaryFolder() + QStringLiteral("/elsewhere"), r.bytes());
             QFile::link(talvorn::testing::temporaryFolder() + QStringLiteral("/elsewhere"), path(r.fileName()));
             return r.fileName();
         }, false, true},
        {"a lower-case name, read and found invalid", [&] {
             // The name passes as a UUID, so the file is claimed, but the parser demands the
             // upper-case spelling and drops it.
             WrapperReport r(session, QUuid::createUuid());
             writeFile(path(r.fileName().toLower().replace(QStringLiteral(".REPORT"), QStringLiteral(".report"))), r.bytes());
             return r.fileName().toLower();
         }, false, false},
        {"CRLF lines, read and dropped", [&] {
             WrapperReport r(session, QUuid::createUuid());
             writeFile(path(r.fileName()), r.bytes().replace("\n", "\r\n"));
             return r.fileName();
         }, false, false},
        {"a partial report, read and dropped", [&] {
             WrapperReport r(session, QUuid::createUuid());
             writeFile(path(r.fileName()), r.bytes().left(40));
             return r.fileName();
         }, false, false},
        {"an empty report", [&] {
             WrapperReport r(session, QUuid::createUuid());
             // Zero bytes are treated unlike a partial report: the file stays where it is.
             writeFile(path(r.fileName()), QByteArray());
             return r.fileName();
         }, false, true},
        {"another session's report, read and dropped", [&] {
             WrapperReport r(spare, QUuid::createUuid());
             writeFile(path(r.fileName()), r.bytes());
             return r.fileName();
         }, false, false},
        {"a stem that is no UUID", [&] {
             // The content is a valid report of this session, so the name alone keeps it from
             // being read.
             writeFile(path(QStringLiteral("notes.report")), WrapperReport(session, QUuid::createUuid()).bytes());
             return QStringLiteral("notes.report");
         }, false, true},
    };
    for (const auto& c : cases) {
        const QString name = c.make();
        const QList<TaskCommandReport> reports = collect();
        EXPECT_EQ(reports.size(), c.read ? 1 : 0) << c.what;
        // exists() follows a symbolic link and is false when the target is missing, so the link is
        // asked for as well.
        EXPECT_EQ(QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink(), c.staysInFolder) << c.what;
        if (QFileInfo(path(name)).exists() || QFileInfo(path(name)).isSymLink())
            QFile::remove(path(name));
        QFile::remove(path(QStringLiteral("kept")));
    }
}

TEST_F(TaskCommandInboxTest, ReportsAreServedThirtyTwoAPassInNameOrderAndMoreThan128AreRefused) {
    open();
    QStringList names;
    // Exactly the limit: 128 waiting reports are still served, in four passes of 32.
    for (int n = 0; n < 128; ++n)
        names << place().fileName();
    // The names are random, so they are sorted here to give the order in which the passes must
    // return them.
    names.sort();
    QList<QUuid> seen;
    for (int pass = 0; pass < 4; ++pass) {
        const QList<TaskCommandReport> reports = collect();
        ASSERT_EQ(reports.size(), 32) << pass;
        for (const TaskCommandReport& report : reports)
            seen << report.invocation;
    }
    ASSERT_EQ(seen.size(), 128);
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(taskIdText(seen[n]) + QStringLiteral(".report"), names[n]);
    EXPECT_TRUE(collect().isEmpty());

    // One report over the limit refuses the whole pass instead of serving the first 32, and all
    // 129 files stay.
    for (int n = 0; n < 129; ++n)
        place();
    const auto refused = inbox.collectReports(session);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), errorDescription(TaskCommandError::directory));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.report")}, QDir::Files).size(), 129) << "nothing was read";
}

TEST_F(TaskCommandInboxTest, AnUnsafeFolderRefusesEveryUseAndIsNotRepaired) {
    open();
    const QByteArray native = QFile::encodeName(folder);
    place();
    // With 0755 others can list and enter the folder. Reading, answering and opening a new session
    // each check this for themselves.
    ASSERT_EQ(::chmod(native.constData(), 0755), 0);
    const QString refusal = errorDescription(TaskCommandError::directory);
    EXPECT_EQ(inbox.collectReports(session).error(), refusal);
    EXPECT_EQ(inbox.acknowledge(QUuid::createUuid(), session, std::nullopt, QString()).error(), refusal);
    EXPECT_EQ(inbox.open(QUuid::createUuid(), false).error(), refusal);
    struct stat status {};
    ::lstat(native.constData(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0755u) << "an existing folder keeps its permissions";

    // The mode is made private again first, so that the link is the only thing left to refuse.
    ASSERT_EQ(::chmod(native.constData(), 0700), 0);
    const QString moved = folder + QStringLiteral("-real");
    ASSERT_EQ(::rename(native.constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_TRUE(QFile::link(moved, folder));
    EXPECT_EQ(inbox.validateDirectory().error(), refusal) << "a link to a private folder is no folder";
    EXPECT_EQ(inbox.writeAtomically("x", QStringLiteral("session")).error(), refusal);
}

TEST_F(TaskCommandInboxTest, AnswersAndCleaningTouchOnlyTheInboxsOwnFiles) {
    open();
    const QUuid invocation = QUuid::createUuid();
    const QUuid task = QUuid::createUuid();
    const QString ack = path(taskIdText(invocation) + QStringLiteral(".ack"));
    // Without a task the second line is the word rejected, and an empty message still takes up the
    // third line.
    ASSERT_TRUE(inbox.acknowledge(invocation, session, std::nullopt, QString()));
    EXPECT_EQ(readAll(ack), taskIdText(session).toLatin1() + "\nrejected\n\n");
    // Answers again for the same invocation, which replaces the first answer. The line break in
    // the message becomes a space, as the file is read by lines and a break would cut the message
    // after its first word.
    ASSERT_TRUE(inbox.acknowledge(invocation, session, task, QStringLiteral("Two\nlines")));
    EXPECT_EQ(readAll(ack), taskIdText(session).toLatin1() + '\n' + taskIdText(task).toLatin1() + "\nTwo lines\n");
    struct stat status {};
    ::lstat(QFile::encodeName(ack).constData(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    place(invocation);
    // The wrong session id makes this a call without effect, so a late clean-up cannot remove
    // files of the session now open.
    inbox.discard(invocation, QUuid::createUuid());
    EXPECT_TRUE(QFileInfo::exists(ack)) << "another session's discard does nothing";
    inbox.discard(invocation, session);
    EXPECT_FALSE(QFileInfo::exists(ack));
    EXPECT_FALSE(QFileInfo::exists(path(taskIdText(invocation) + QStringLiteral(".report"))));

    const WrapperReport old = place();
    // The stem is a UUID, so this counts as the inbox's own leftover. README.txt and x.report
    // below have no such stem and have to stay.
    writeFile(path(taskIdText(QUuid::createUuid()) + QStringLiteral(".tmp")), "partial");
    writeFile(path(QStringLiteral("README.txt")), "mine");
    writeFile(path(QStringLiteral("x.report")), "mine");
    // exchange returns the former value, so next holds the id of the old session while the fixture
    // moves on to a new one, which open() then uses.
    const QUuid next = std::exchange(session, QUuid::createUuid());
    open();
    EXPECT_FALSE(QFileInfo::exists(path(old.fileName()))) << "a new session removes the old one's reports unread";
    EXPECT_EQ(readAll(path(QStringLiteral("session"))).left(36), taskIdText(session).toLatin1());
    EXPECT_TRUE(collect().isEmpty());
    // A well-formed report that arrives after the change of session is claimed and dropped, so it
    // does not pile up in the folder.
    WrapperReport late(next, QUuid::createUuid());
    writeFile(path(late.fileName()), late.bytes());
    EXPECT_TRUE(collect().isEmpty()) << "a late report of the first session is dropped";
    EXPECT_FALSE(QFileInfo::exists(path(late.fileName())));

    inbox.close(session);
    EXPECT_EQ(inbox.session(), std::nullopt);
    QStringList left = QDir(folder).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("README.txt"), QStringLiteral("x.report")}));
    // The inbox has no session at this point. A session file found in the folder is removed all
    // the same, so no wrapper can go on reading its id.
    writeFile(path(QStringLiteral("session")), "stale");
    inbox.close(std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("session")))) << "closing no session still cleans";
}

} // namespace
} // namespace talvorn
