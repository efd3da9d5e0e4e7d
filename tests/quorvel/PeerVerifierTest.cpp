#include "Quorvel/PeerVerifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// A line as the kernel writes it, with the process name the peer chose and start time `start`.
QByteArray statLine(const QByteArray& name, const QByteArray& start) {
    return "4242 (" + name + ") S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0 " + start +
           " 123456 789 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0\n";
}

} // namespace

// The start time keeps a recycled pid from inheriting admission, so a name that imitates the rest of
// the line must not move it.
TEST(PeerVerifierTest, TheStartTimeIsReadAfterTheLastParenthesisWhateverNameThePeerChose) {
    const struct {
        const char* what;
        QByteArray line;
        std::optional<unsigned long long> start;
    } cases[] = {
        {"a plain name", statLine("TALVORN", "987654"), 987654},
        {"spaces and parentheses", statLine("a) (b c", "55"), 55},
        {"a new line", statLine("x\ny", "56"), 56},
        {"a name imitating the fields", statLine(") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 1", "57"), 57},
        {"the largest value", statLine("x", "18446744073709551615"), 18446744073709551615ull},
        {"past the largest value", statLine("x", "18446744073709551616"), std::nullopt},
        {"a sign", statLine("x", "-5"), std::nullopt},
        {"no closing parenthesis", "4242 (TALVORN S 1 2 3", std::nullopt},
        {"cut after the name", "4242 (TALVORN)", std::nullopt},
        {"cut before the start time", "4242 (x) S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0", std::nullopt},
        {"an empty line", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerVerifier::startTimeFromStat(c.line), c.start) << c.what;
}

// SO_PEERCRED's user is believed only when /proc says the same of the process.
TEST(PeerVerifierTest, ThePeersUserMustBeTheOneProcNamesForIt) {
    const struct {
        const char* what;
        QByteArray status;
        std::optional<uid_t> user;
    } cases[] = {
        {"the kernel's layout", "Name:\tTALVORN\nUmask:\t0022\nUid:\t1000\t1001\t1000\t1000\nGid:\t100\t100\t100\t100\n", 1001},
        {"no Uid line", "Name:\tTALVORN\nGid:\t100\t100\t100\t100\n", std::nullopt},
        {"a Uid line cut short", "Uid:\t1000\n", std::nullopt},
        {"not a number", "Uid:\t1000\tx\t1000\t1000\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerVerifier::effectiveUserFromStatus(c.status), c.user) << c.what;

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const auto credentials = PeerVerifier::socketCredentials(pair[0]);
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->pid, ::getpid());
    EXPECT_EQ(credentials->uid, ::geteuid());
    // A /proc that names another user for the same pid is not believed.
    QTemporaryDir proc;
    QDir().mkpath(proc.filePath(QString::number(::getpid())));
    QFile status(proc.filePath(QStringLiteral("%1/status").arg(::getpid())));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write(QStringLiteral("Uid:\t%1\t%1\t%1\t%1\n").arg(::geteuid() + 1).toUtf8());
    status.close();
    EXPECT_FALSE(PeerVerifier::socketCredentials(pair[0], proc.path()));
    ::close(pair[0]);
    ::close(pair[1]);
}
