/*
 * Starts the test host, and once the helper program itself, as a real process to check what shows
 * only from outside: which executable is served, what a kill or a termination leaves behind, when
 * a replaced program ends, and how requests fare under a flood. Host runs the process, and its
 * ready() must succeed before a test relies on it; SocketClient then sends the frames. Hardware
 * state is read back from files in a fixture tree that the test and the process share.
 */
#include "shared/HelperFrame.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"
#include "shared/FanReply.h"
#include "shared/FanRequest.h"
#include "shared/SystemChargeLimitReply.h"
#include "shared/SystemChargeLimitRequest.h"
#include "tests/quorvel/support/SocketClient.h"
#include "tests/quorvel/support/ThresholdFixture.h"
#include "tests/shared/SharedFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <iostream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

using quorvel::testing::SocketClient;
using talvorn::testing::readFile;

namespace {

// Passed to the host as the allowed client, so this program and the children it forks are served,
// and the separate test client is not.
QString selfExecutable() { return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(); }

QString stateFolder() {
    const QString folder = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return folder;
}

// One run of the test host; killed when the test ends.
class Host {
public:
    Host(const QString& socket, const QString& state, QStringList extra = {}, const QString& program = QUORVEL_TEST_HOST)
        : m_socket(socket) {
        // The host's error output goes straight to the test's own, so its messages show beside a
        // failure.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, QStringList{"--socket", socket, "--state", state, "--allowed-client", selfExecutable()} + extra);
    }
    // A kill leaves the host no chance to hand anything back, so a test that checks the hand-back
    // has to end the process itself first.
    ~Host() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits until a status request is answered: the host has recovered and accepts.
    bool ready() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            // The file alone proves nothing: a killed run can leave its socket behind, so a reply
            // is asked for. Each try uses a new client, which is gone again when the try ends.
            if (QFileInfo::exists(m_socket)) {
                SocketClient client(m_socket);
                talvorn::ChargeRequest status;
                status.id = QUuid::createUuid();
                if (client.connected() && client.send(1, 1, status.encode()) && client.receive(2))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }
    // SIGKILL can't be caught, so no clean-up runs in the host. The wait makes sure the process is
    // gone before the test looks at what it left.
    void killHard() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QString m_socket;
    QProcess m_process;
};

talvorn::FanRequest fanStart(qint64 fan, double rpm) {
    talvorn::FanRequest request;
    request.id = QUuid::createUuid();
    request.operation = talvorn::FanRequest::Operation::start;
    talvorn::FanControlRule rule;
    rule.fanID = fan;
    rule.manualRPM = rpm;
    request.profile = talvorn::FanProfile{QUuid::createUuid(), "Steady", {rule}};
    return request;
}

// Sends one request from another executable and returns what that program printed, or an empty
// string if it didn't start.
QString runClient(const QString& socket, int method, const QByteArray& payload) {
    QProcess client;
    client.start(QUORVEL_TEST_CLIENT, {socket, QString::number(method), QString::fromUtf8(payload)});
    client.waitForFinished(10000);
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// A forked child of this program (so its executable is the allowed client) that turns into `user` and
// then connects, sends `frame` and hangs up without pause until it is killed. Only system calls run in it.
pid_t churn(const QString& socket, const QByteArray& frame, uid_t user) {
    // Built before the fork, since the child should not allocate: another thread could have held
    // the allocator's lock when the process was copied.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(120); // ends it even if the test never gets to
    // The groups go first: once the user is no longer root, they can't be changed.
    const gid_t group = gid_t(user);
    if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        ::_exit(90);
    // The parent kills it when the measure is taken; a deadline of its own ends it regardless.
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (timespec now = start; now.tv_sec - start.tv_sec < 120; ::clock_gettime(CLOCK_MONOTONIC, &now)) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The send raises no signal on a socket the host has already closed and doesn't wait on a
        // full one, so the child goes straight on to its next connection.
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            (void)::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
    }
    ::_exit(0);
}

// Seconds of processor time the process has used so far.
double processorSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The process name may hold spaces and parentheses, so counting starts after the last one.
    // Index 0 is then the state, the line's third field, which makes 11 and 12 the user and system
    // ticks: 150 and 50 at 100 ticks a second are 2 s. A line that is too short gives 0.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK)) : 0;
}

} // namespace

TEST(QuorvelProcess, TheTestBinaryIsServedAndAnotherExecutableGetsNoFrame) {
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    Host host(socket, stateFolder());
    ASSERT_TRUE(host.ready());
    talvorn::ChargeRequest status;
    status.id = QUuid::createUuid();
    // The same kind of request that ready() just got answered, so the executable is what makes the
    // difference.
    EXPECT_EQ(runClient(socket, 1, status.encode()), "closed");

    SocketClient client(socket);
    // Padded to 4097 bytes: too long for a charging request but still a proper frame, so it is
    // refused in a reply.
    QByteArray oversized = status.encode();
    oversized.append(QByteArray(4097 - oversized.size(), ' '));
    client.send(1, 2, oversized);
    const auto refusal = client.receive();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(talvorn::ChargeReply::decode(refusal->payload)->message, "Unsupported charging request.");
    // Only a header, announcing 5 + 66560 = 66565 bytes, with no payload after it. The length
    // alone has to end the connection, without waiting for the rest.
    QByteArray header(9, '\0');
    qToBigEndian<quint32>(5 + 65 * 1024, header.data());
    header[4] = 1;
    client.sendRaw(header);
    EXPECT_FALSE(client.receive(2).has_value());
    EXPECT_TRUE(client.closedByPeer());
}

TEST(QuorvelProcess, AfterAKillTheNextStartHandsChargingAndFansBackBeforeAccepting) {
    // Both runs get the same tree, state folder and socket path, so the second one finds what the
    // first left on disk.
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString behaviour = root + "/sys/class/power_supply/BAT0/charge_behaviour";
    const QString enable = root + "/sys/class/hwmon/hwmon3/pwm1_enable";
    const QString state = stateFolder();
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    {
        Host host(socket, state, {"--sysfs", root, "--pause-charging-at-start"});
        ASSERT_TRUE(host.ready());
        SocketClient client(socket);
        client.send(2, 1, fanStart(0, 2100).encode());
        const auto reply = client.receive();
        ASSERT_TRUE(reply.has_value());
        ASSERT_TRUE(talvorn::FanReply::decode(reply->payload)->lease.has_value());
        // The charging value comes from the option at start and the fan value from the request.
        // Both must be in place before the kill, or the second run would have nothing to undo.
        EXPECT_EQ(readFile(behaviour), "inhibit-charge");
        EXPECT_EQ(readFile(enable), "1");
        host.killHard();
    }
    EXPECT_TRUE(QFile::exists(state + "/charge-owned"));
    EXPECT_TRUE(QFile::exists(state + "/fan-owned"));
    Host again(socket, state, {"--sysfs", root});
    ASSERT_TRUE(again.ready());
    // Read straight after the first answered request, with no further wait, so the hand-back has
    // to come before the host serves anyone. The pause option isn't given this time, so nothing
    // sets charging to inhibit again.
    EXPECT_EQ(readFile(behaviour), "auto");
    EXPECT_EQ(readFile(enable), "2");
    EXPECT_FALSE(QFile::exists(state + "/charge-owned"));
    EXPECT_FALSE(QFile::exists(state + "/fan-owned"));
}

TEST(QuorvelProcess, TerminationHandsBackAndExitsZero) {
    const QString root = talvorn::testing::copyQuorvelFixture("laptop", talvorn::testing::temporaryFolder());
    const QString enable = root + "/sys/class/hwmon/hwmon3/pwm1_enable";
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    Host host(socket, stateFolder(), {"--sysfs", root});
    ASSERT_TRUE(host.ready());
    SocketClient client(socket);
    client.send(2, 1, fanStart(0, 2100).encode());
    ASSERT_TRUE(client.receive().has_value());
    ASSERT_EQ(readFile(enable), "1");
    // This sends SIGTERM. A process that didn't handle it would be ended by the signal, and
    // exitStatus would be CrashExit.
    host.process().terminate();
    ASSERT_TRUE(host.process().waitForFinished(10000));
    EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process().exitCode(), 0);
    EXPECT_EQ(readFile(enable), "2");
}

TEST(QuorvelProcess, AReplacedExecutableEndsAnIdleHelperButNotABusyOne) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString program = folder + "/QuorvelTestHost";
    ASSERT_TRUE(QFile::copy(QUORVEL_TEST_HOST, program));
    QFile(program).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The new copy is written beside the program and renamed over it, so the path leads to another
    // file at once while the running process keeps its old one. QFile::copy doesn't overwrite,
    // hence the removal first.
    const auto replace = [&] {
        const QString next = folder + "/QuorvelTestHost.new";
        QFile::remove(next);
        QFile::copy(QUORVEL_TEST_HOST, next);
        ::rename(QFile::encodeName(next).constData(), QFile::encodeName(program).constData());
    };
    {
        const QString socket = folder + "/busy.sock";
        Host busy(socket, stateFolder(), {}, program);
        ASSERT_TRUE(busy.ready());
        SocketClient client(socket);
        client.send(2, 1, fanStart(0, 2500).encode());
        const auto started = client.receive();
        ASSERT_TRUE(started.has_value());
        const auto lease = talvorn::FanReply::decode(started->payload)->lease;
        ASSERT_TRUE(lease.has_value());
        replace();
        // Ten renewals half a second apart keep the fans held for about 5 s after the replacement,
        // time in which the host could notice it and end.
        for (int i = 0; i < 10; ++i) {
            talvorn::FanRequest renew;
            renew.id = QUuid::createUuid();
            renew.operation = talvorn::FanRequest::Operation::renew;
            renew.lease = lease;
            client.send(2, std::uint32_t(10 + i), renew.encode());
            ASSERT_TRUE(client.receive().has_value());
            QThread::msleep(500);
        }
        EXPECT_EQ(busy.process().state(), QProcess::Running) << "a helper that holds the fans keeps running";
    }
    const QString socket = folder + "/idle.sock";
    // Started from the file replace() put there, which is then replaced again. This host holds no
    // fans and ready() keeps no client, so it must end by itself within 8 s.
    Host idle(socket, stateFolder(), {}, program);
    ASSERT_TRUE(idle.ready());
    replace();
    ASSERT_TRUE(idle.process().waitForFinished(8000));
    EXPECT_EQ(idle.process().exitCode(), 0);
}

TEST(QuorvelProcess, WithoutRootTheHelperExitsAtOnceLeavingNothing) {
    // The machine may have the helper installed, so the test compares before and after instead of
    // demanding that nothing is there.
    const bool socketBefore = QFileInfo::exists("/run/talvorn/quorvel.sock");
    const bool stateBefore = QFileInfo::exists("/var/lib/talvorn");
    // The build tree may lie under a folder only its owner can enter (root's home is 0700): the helper,
    // dropped to nobody, runs from a copy that user can reach. It links only system libraries.
    QTemporaryDir reachable(QDir::tempPath() + "/quorvel-nobody-XXXXXX");
    ASSERT_TRUE(reachable.isValid());
    ::chmod(QFile::encodeName(reachable.path()).constData(), 0755);
    const QByteArray program = QFile::encodeName(reachable.path() + "/Quorvel");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_PROGRAM), QFile::decodeName(program)));
    ::chmod(program.constData(), 0755);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            // CI runs as root: drop to nobody first, as an unprivileged start would be.
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(90);
        }
        ::execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
        ::_exit(91);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 90 would mean that the user change failed and 91 that the program couldn't be run, so 0 can
    // only come from the helper itself.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QFileInfo::exists("/run/talvorn/quorvel.sock"), socketBefore);
    EXPECT_EQ(QFileInfo::exists("/var/lib/talvorn"), stateBefore);
}

// Another local user runs the allowed program and reconnects without pause, 12 connections at a time,
// while the authority turns that user down at once or never answers (polkit for a user without an
// active session, or a polkit slowed by the flood). The active user's connection and each of its 20
// charge-limit status requests are still answered within a second.
TEST(QuorvelProcess, AnotherUsersConnectionFloodLeavesTheActiveUserAnsweredWithinASecond) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Connections of a second user need a child that can change its user, so root.";
    constexpr uid_t other = 65534;
    struct Case {
        const char* name;
        const char* option;
    };
    for (const Case& c : {Case{"turned down at once", "--refuse-user"}, Case{"never answered", "--silent-user"}}) {
        const quorvel::testing::ThresholdFixture sys;
        const QString& root = sys.root;
        const QString folder = talvorn::testing::temporaryFolder();
        ::chmod(QFile::encodeName(folder).constData(), 0755); // the other user must reach the socket
        const QString socket = folder + "/quorvel.sock";
        Host host(socket, stateFolder(), {"--sysfs", root, c.option, QString::number(other)});
        ASSERT_TRUE(host.ready()) << c.name;

        const auto status = [] {
            return talvorn::SystemChargeLimitRequest{1, QUuid::createUuid(),
                                                     talvorn::SystemChargeLimitRequest::Operation::status, std::nullopt}
                .encode();
        };
        const QByteArray frame = *talvorn::HelperFrame{3, 1, status()}.encode();
        std::vector<pid_t> flood;
        for (int i = 0; i < 12; ++i)
            flood.push_back(churn(socket, frame, other));
        // Declared after the host, so the children are killed and reaped before it is, also when
        // an assertion leaves the test early.
        const auto stopFlood = qScopeGuard([&] {
            for (pid_t child : flood) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });
        QThread::msleep(300); // the flood is under way before the active user comes

        const double processorBefore = processorSeconds(host.process().processId());
        QElapsedTimer wall;
        wall.start();
        std::vector<double> seconds;
        std::unique_ptr<SocketClient> client;
        for (std::uint32_t i = 1; i <= 20; ++i) {
            if (i > 1)
                QThread::msleep(50); // a status request every 50 ms, so the flood runs all along
            // The timer starts before a new connection is made, so a slow connect counts too.
            QElapsedTimer timer;
            timer.start();
            if (!client || client->closedByPeer())
                client = std::make_unique<SocketClient>(socket);
            ASSERT_TRUE(client->connected()) << c.name;
            client->send(3, i, status());
            // Waits 10 s although the limit is 1 s, so a slow reply is reported with its time
            // instead of as missing.
            const auto reply = client->receive(10);
            seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
            ASSERT_TRUE(reply.has_value()) << c.name << ": request " << i << " got no reply within 10 s";
            const auto decoded = talvorn::SystemChargeLimitReply::decode(reply->payload);
            ASSERT_TRUE(decoded.has_value()) << c.name;
            // The text tells a real answer from a refusal, which could also arrive quickly.
            EXPECT_EQ(decoded->message, "Custom charge limits are available.") << c.name << ": request " << i;
            EXPECT_LT(seconds.back(), 1.0) << c.name << ": request " << i;
        }
        // Processor time over wall time: 0.5 s used in 2 s prints as 25 %. It is only shown; no
        // limit is set on it.
        const double share = (processorSeconds(host.process().processId()) - processorBefore) / (double(wall.nsecsElapsed()) / 1e9);
        // With 20 sorted values the median is the mean of the tenth and eleventh, and the last one
        // is the worst.
        std::sort(seconds.begin(), seconds.end());
        std::cout << c.name << ": median " << (seconds[9] + seconds[10]) / 2 * 1000 << " ms, worst " << seconds.back() * 1000
                  << " ms, helper at " << int(share * 100) << " % of a core" << std::endl;
        EXPECT_EQ(host.process().state(), QProcess::Running) << c.name;
    }
}
