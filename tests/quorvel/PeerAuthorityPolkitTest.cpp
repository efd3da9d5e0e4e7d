// Admission by polkit against python3-dbusmock's polkitd on a private bus. The mock's CheckAuthorization
// is given the policy the packaged action declares (allow_active=yes, nothing for any other session):
// yes only for the helper's action, asked without interaction, about a unix-process subject whose uid
// is the desktop user's and whose process is in that user's active session.
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/ChargeListener.h"
#include "Quorvel/FanHardware.h"
#include "Quorvel/PeerAuthorityPolkit.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "shared/ChargeReply.h"
#include "shared/ChargeRequest.h"
#include "tests/quorvel/support/DBusMock.h"
#include "tests/quorvel/support/ManualClock.h"
#include "tests/quorvel/support/SocketClient.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

const QString polkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString authorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");

// The policy and the subject both take the start time from here, so they agree to the tick. A line
// that can't be read gives 0.
unsigned long long ownStartTime() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    return stat.open(QIODevice::ReadOnly) ? PeerVerifier::startTimeFromStat(stat.readAll()).value_or(0) : 0;
}

// Each test gets its own bus and its own mock polkitd. SetUp starts the mock, setPolicy decides
// what it answers, ask puts one question to the authority under test, and TearDown stops the mock
// and drops the driving connection.
class PeerAuthorityPolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString python = quorvel::testing::pythonWithDBusMock();
        if (python.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("python3-dbusmock is not installed; scripts/install-deps installs it.");
        if (bus.address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start.");
        quorvel::testing::startDBusMock(mock, python, bus.address, QStringLiteral("polkitd"));
        // Ends early when the mock dies, so a failed start doesn't use up the whole wait. The
        // assertion after it tells the two outcomes apart and shows the mock's error output.
        ASSERT_TRUE(talvorn::testing::waitUntil(
            [this] {
                return driver().interface()->isServiceRegistered(polkitService).value() || mock.state() == QProcess::NotRunning;
            },
            20000));
        ASSERT_TRUE(driver().interface()->isServiceRegistered(polkitService).value()) << mock.readAllStandardError().toStdString();
    }
    void TearDown() override {
        stopAuthority();
        // Qt keeps connections by name, and driver() gets the same one at each call. Without this
        // the next test would be handed the connection to this test's bus instead of its own.
        QDBusConnection::disconnectFromBus(QStringLiteral("polkit-driver"));
    }
    QDBusConnection driver() const { return QDBusConnection::connectToBus(bus.address, QStringLiteral("polkit-driver")); }
    void stopAuthority() { quorvel::testing::stopDBusMock(mock); }
    // The policy: `desktopUser` in a session whose processes are `activePids`.
    void setPolicy(uid_t desktopUser, const QList<pid_t>& activePids) {
        QStringList pids;
        for (const pid_t pid : activePids)
            pids << QString::number(pid);
        // The Python body the mock runs for each check. With no active pids the list is [], so the
        // condition is false for everyone. The other two values of the result stay fixed: no
        // challenge and no details.
        const QString code = QStringLiteral(
                                 "kind, subject = args[0]\n"
                                 "ret = (kind == 'unix-process' and args[1] == 'app.talvorn.charge' and int(args[3]) == 0"
                                 " and int(subject['uid']) == %1 and int(subject['pid']) in [%2]"
                                 " and int(subject['start-time']) == %3, False, {})")
                                 .arg(desktopUser)
                                 .arg(pids.join(','))
                                 .arg(ownStartTime());
        QDBusMessage add = QDBusMessage::createMethodCall(polkitService, authorityPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                          QStringLiteral("AddMethod"));
        add << QStringLiteral("org.freedesktop.PolicyKit1.Authority") << QStringLiteral("CheckAuthorization")
            << QStringLiteral("(sa{sv})sa{ss}us") << QStringLiteral("(bba{ss})") << code;
        // Blocks until the mock has taken the method, so the next question already meets the new
        // policy. A failed assertion here leaves only this function, not the test that called it.
        const QDBusMessage reply = driver().call(add, QDBus::Block, 20000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    PeerAuthority::Verdict ask(PeerAuthority& authority, PeerAuthority::Subject subject) {
        std::optional<PeerAuthority::Verdict> verdict;
        authority.check(subject, [&](PeerAuthority::Verdict v) { verdict = v; });
        EXPECT_FALSE(verdict.has_value()) << "the answer comes from the event loop";
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return verdict.has_value(); }, 20000));
        // A missing answer counts as allowed but with a reason, a pair no case accepts: one that
        // expects a refusal fails on the flag, one that expects admission fails on the reason.
        return verdict.value_or(PeerAuthority::Verdict{true, "no answer"});
    }

    // Declared before the mock, so the mock's process object is destroyed while the bus still
    // exists.
    talvorn::testing::PrivateSessionBus bus;
    QProcess mock;
};

} // namespace

TEST_F(PeerAuthorityPolkitTest, OnlyTheActiveDesktopUsersProcessIsAllowedAndAnUnreachableAuthorityRefuses) {
    PeerAuthorityPolkit authority(bus.address);
    const PeerAuthority::Subject self{::getpid(), ownStartTime(), ::geteuid()};
    struct Case {
        const char* name;
        uid_t desktopUser;
        QList<pid_t> active;
        bool allowed;
    };
    // The subject is the same in each case and only the policy moves. In the third the pid is
    // active but the policy wants uid + 1, so the user alone decides.
    const QList<Case> cases{
        {"the active session's user", ::geteuid(), {::getpid()}, true},
        {"an inactive session", ::geteuid(), {}, false},
        {"another user's session", ::geteuid() + 1, {::getpid()}, false},
    };
    for (const Case& c : cases) {
        setPolicy(c.desktopUser, c.active);
        const auto verdict = ask(authority, self);
        EXPECT_EQ(verdict.allowed, c.allowed) << c.name;
        EXPECT_EQ(verdict.reason.isEmpty(), c.allowed) << c.name;
    }
    // Back to a policy that allows this process, so that only the start time can cause the next
    // refusal.
    setPolicy(::geteuid(), {::getpid()});
    EXPECT_FALSE(ask(authority, {self.pid, self.startTime + 1, self.uid}).allowed) << "a recycled pid is another process";
    stopAuthority();
    const auto down = ask(authority, self);
    EXPECT_FALSE(down.allowed);
    EXPECT_TRUE(down.reason.startsWith("polkit did not answer")) << down.reason.toStdString();
}

TEST_F(PeerAuthorityPolkitTest, TheHelperServesAnAdmittedProcessAndDropsItWhenItsSessionTurnsInactive) {
    quorvel::testing::ManualClock clock;
    const QString folder = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString socket = talvorn::testing::temporaryFolder() + "/quorvel.sock";
    // Charging and fans share one simulated machine. The machine and the fans take their time from
    // the manual clock, so the test can move it on without waiting.
    SimulatedSmc smc{SimulatedSmc::Machine{}, [&] { return clock.continuous(); }, [&] { return clock.now(); }};
    ChargeHardware charge{smc, StateFolder(folder, ::geteuid()), [] { return true; }};
    FanHardware fans{{smc, FanOwnershipJournal(StateFolder(folder, ::geteuid())), [] { return true; },
                      [&] { return clock.continuous(); }, [](double) {}}};
    PeerAuthorityPolkit authority(bus.address);
    // The test is server and client in one: the verifier is given its own executable and user,
    // which leaves polkit's answer to decide.
    HelperConfig config{-1, socket, PeerVerifier({QFileInfo("/proc/self/exe").symLinkTarget()}, ::geteuid()), charge, fans,
                        [&] { return smc.battery(); }, [] { return false; }, [] { return false; }, clock, clock, nullptr,
                        HelperLog([](auto...) {}), std::nullopt,
                        [] { return std::optional<talvorn::HardwareRuntimeLocation::Failure>{}; }, {}, {}, {}};
    // Held by pointer, so the authority has to outlive the listener. It is declared first and
    // therefore destroyed after it.
    config.authority = &authority;
    ChargeListener listener(std::move(config));
    ASSERT_TRUE(listener.start());
    const auto status = [] {
        talvorn::ChargeRequest request;
        request.id = QUuid::createUuid();
        request.operation = talvorn::ChargeRequest::Operation::status;
        return request.encode();
    };

    setPolicy(::geteuid(), {::getpid()});
    quorvel::testing::SocketClient client(socket);
    client.send(1, 1, status());
    const auto reply = client.receive(20);
    ASSERT_TRUE(reply.has_value());
    // The reply carries the request's method with the high bit set: 1 becomes 0x81.
    EXPECT_EQ(reply->method, 0x81);
    EXPECT_TRUE(talvorn::ChargeReply::decode(reply->payload).has_value());

    setPolicy(::geteuid(), {});
    // Admission doesn't last as long as the connection: with the clock moved on by 61, the next
    // request of the client served above is judged by the new policy.
    clock.advance(61);
    client.send(4, 2, QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
    EXPECT_FALSE(client.receive(20).has_value());
    EXPECT_TRUE(client.closedByPeer()) << "the removal method is refused like every other";

    // A new connection made under the inactive policy gets no reply, even to a status request.
    quorvel::testing::SocketClient refused(socket);
    refused.send(1, 1, status());
    EXPECT_FALSE(refused.receive(20).has_value());
    EXPECT_TRUE(refused.closedByPeer());
}
