#include "platform/log/Log.h"

#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

TEST(LogTest, categoriesBelongToTheSubsystem) {
    EXPECT_STREQ(lcWindowManagement().categoryName(), "talvorn.WindowManagement");
    EXPECT_STREQ(lcWindowActivation().categoryName(), "talvorn.WindowActivation");
    EXPECT_STREQ(lcRecording().categoryName(), "talvorn.Recording");
    EXPECT_STREQ(logSubsystem, "talvorn");
}

TEST(LogTest, journalStreamMustNameTheDescriptorsFile) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct stat status;
    ASSERT_EQ(::fstat(pipeEnds[1], &status), 0);
    const QByteArray matching =
        QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino));

    EXPECT_TRUE(isJournalStream(matching, pipeEnds[1]));
    EXPECT_FALSE(isJournalStream(matching + '1', pipeEnds[1])) << "another inode";
    EXPECT_FALSE(isJournalStream(QByteArray::number(qulonglong(status.st_dev)) + ":x", pipeEnds[1]));
    EXPECT_FALSE(isJournalStream(QByteArray(), pipeEnds[1]));
    EXPECT_FALSE(isJournalStream(":" + QByteArray::number(qulonglong(status.st_ino)), pipeEnds[1]));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(LogTest, journalLinesCarryTheirPriority) {
    EXPECT_EQ(formatLogLines(QtWarningMsg, QStringLiteral("one\ntwo"), true), QByteArray("<4>one\n<4>two\n"));
    EXPECT_EQ(formatLogLines(QtDebugMsg, QStringLiteral("d"), true), QByteArray("<7>d\n"));
    EXPECT_EQ(formatLogLines(QtInfoMsg, QStringLiteral("i"), true), QByteArray("<6>i\n"));
    EXPECT_EQ(formatLogLines(QtCriticalMsg, QStringLiteral("c"), true), QByteArray("<3>c\n"));
    EXPECT_EQ(formatLogLines(QtFatalMsg, QStringLiteral("f"), true), QByteArray("<2>f\n"));
    EXPECT_EQ(formatLogLines(QtWarningMsg, QStringLiteral("plain ✓\nline"), false),
              QByteArray("plain ✓\nline\n"));
}

} // namespace
} // namespace talvorn::platform
