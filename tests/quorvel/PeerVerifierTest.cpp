#include "Quorvel/PeerVerifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// The packaged helper runs as root with CAP_SYS_PTRACE alone, so it may not signal another user's
// process: a living peer of another user must still count as alive, and only one that ended is turned away.
TEST(PeerVerifierTest, AnotherUsersLivePeerIsAdmittedWithoutTheRightToSignalIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process of another user needs root";
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t peer = ::fork();
    ASSERT_GE(peer, 0);
    if (peer == 0) {
        // The peer: this very program, as nobody, until it is told to end (or at most 30 s).
        ::alarm(30);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        ::close(ready[0]);
        (void)::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the peer did not drop to uid 65534";
    ::close(ready[0]);
    const int pidfd = int(::syscall(SYS_pidfd_open, peer, 0));
    ASSERT_GE(pidfd, 0);
    const PeerVerifier::ProcessHandle process(new int(pidfd), [](const int* fd) {
        ::close(*fd);
        delete fd;
    });
    // The verdict of a helper that keeps CAP_SYS_PTRACE alone: 0 admitted, 1 refused, 2 no such helper.
    const auto verdictWithoutKill = [&] {
        const pid_t helper = ::fork();
        if (helper == 0) {
            ::alarm(10);
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2]{};
            data[CAP_SYS_PTRACE / 32].effective = data[CAP_SYS_PTRACE / 32].permitted = 1u << (CAP_SYS_PTRACE % 32);
            if (::syscall(SYS_capset, &header, data) != 0)
                ::_exit(2);
            const PeerVerifier verifier({self}, 0);
            ::_exit(verifier.verify({peer, 65534, process}) ? 0 : 1);
        }
        int status = 0;
        if (helper < 0 || ::waitpid(helper, &status, 0) != helper || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(verdictWithoutKill(), 0) << "a living peer of another user was refused";
    ::kill(peer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(peer, &status, 0), peer);
    EXPECT_EQ(verdictWithoutKill(), 1) << "a peer that ended was admitted";
}
