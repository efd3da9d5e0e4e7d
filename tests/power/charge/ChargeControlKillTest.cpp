// The application killed while it holds charging: the helper's test host and the application's charge
// control run as two processes, and the host must give charging back to the system within the lease
// once the client is gone without a word.
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace talvorn {
namespace {

// Both processes run their clocks this much faster, so one 30-second lease lasts 3 seconds.
constexpr double timeScale = 10;
// The helper's lease as it grants and renews it, in seconds of its own clock.
constexpr double leaseSeconds = 30;
constexpr qint64 leaseMilliseconds = qint64(leaseSeconds / timeScale * 1000);

using talvorn::testing::waitUntil;

// A child process whose standard output is read as lines; killed when the test ends.
struct Child {
    QProcess process;
    QStringList lines;
    QByteArray partial;

    Child() { process.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~Child() {
        process.kill();
        process.waitForFinished(5000);
    }
    const QStringList& read() {
        partial += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines.append(QString::fromLocal8Bit(partial.left(end)));
            partial.remove(0, end + 1);
        }
        return lines;
    }
    QString last() { return read().isEmpty() ? QString() : lines.last(); }
    bool said(const QString& line) { return read().contains(line); }
    std::string transcript() { return read().join(QStringLiteral(" | ")).toStdString(); }
};

TEST(ChargeControlKillTest, aKilledClientGetsChargingReturnedWithinTheLease) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString state = folder + QStringLiteral("/state");
    const QString socket = folder + QStringLiteral("/run/quorvel.sock");
    // The client trusts the helper's folders only when nobody else may write them.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/run")));
    ASSERT_TRUE(QDir().mkpath(state));
    ::chmod(QFile::encodeName(state).constData(), 0755);
    const QString scale = QString::number(timeScale);

    Child host;
    host.process.start(QStringLiteral(QUORVEL_TEST_HOST),
                       {QStringLiteral("--socket"), socket, QStringLiteral("--state"), state,
                        QStringLiteral("--allowed-client"), QStringLiteral(CHARGE_CONTROL_TEST_CLIENT),
                        QStringLiteral("--time-scale"), scale, QStringLiteral("--report-charging")});
    ASSERT_TRUE(host.process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }, 10000));

    Child client;
    client.process.start(QStringLiteral(CHARGE_CONTROL_TEST_CLIENT),
                         {QStringLiteral("--socket"), socket, QStringLiteral("--state"), state,
                          QStringLiteral("--time-scale"), scale});
    ASSERT_TRUE(client.process.waitForStarted(5000));
    const auto clientFailed = [&] {
        const QStringList& lines = client.read();
        return client.process.state() == QProcess::NotRunning ||
               std::any_of(lines.cbegin(), lines.cend(),
                           [](const QString& line) { return line.startsWith(QStringLiteral("failed")); });
    };

    // Installed through the scripted registration, validated on the simulated battery, "Desk" started.
    ASSERT_TRUE(waitUntil([&] { return client.said(QStringLiteral("started Desk")) || clientFailed(); }, 120000))
        << client.transcript();
    ASSERT_TRUE(client.said(QStringLiteral("started Desk"))) << client.transcript();
    EXPECT_EQ(client.lines.mid(0, 3),
              (QStringList{QStringLiteral("installed"), QStringLiteral("system"), QStringLiteral("validated")}));
    ASSERT_TRUE(waitUntil([&] { return host.last() == QStringLiteral("charging held"); }, 30000)) << host.transcript();
    const qsizetype heldAt = host.lines.size();
    QElapsedTimer holding;
    holding.start();

    // Renewals keep the lease, and with it the hold, for longer than one lease lasts.
    ASSERT_TRUE(waitUntil(
        [&] { return (client.said(QStringLiteral("renewed 3")) && holding.elapsed() > leaseMilliseconds) || clientFailed(); },
        60000))
        << client.transcript();
    ASSERT_FALSE(clientFailed()) << client.transcript();
    EXPECT_EQ(host.read().size(), heldAt) << "charging was given back while the client renewed: " << host.transcript();

    // Killed just after a renewal, so that a hand-back waiting for the lease to run out would take about
    // a whole lease. Nothing announces the end: the connection just closes.
    const qsizetype renewed = client.read().size();
    ASSERT_TRUE(waitUntil([&] { return client.read().size() > renewed || clientFailed(); }, 30000)) << client.transcript();
    ASSERT_FALSE(clientFailed()) << client.transcript();
    ASSERT_EQ(::kill(pid_t(client.process.processId()), SIGKILL), 0);
    QElapsedTimer sinceKill;
    sinceKill.start();
    ASSERT_TRUE(waitUntil([&] { return host.last() == QStringLiteral("charging allowed"); }, 30000))
        << host.transcript();
    EXPECT_LT(sinceKill.elapsed(), leaseMilliseconds / 2) << "charging came back only when the lease ran out";
    EXPECT_EQ(host.read().size(), heldAt + 1) << host.transcript();
    ASSERT_TRUE(client.process.state() == QProcess::NotRunning || client.process.waitForFinished(5000));
    EXPECT_EQ(client.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(host.process.state(), QProcess::Running) << "the host outlives its client";
}

} // namespace
} // namespace talvorn
