// The fan controller and its real client against Quorvel's core in the helper's test host, unprivileged,
// on a writable copy of the desktop fixture: the same frames, leases and hand-back as the installed
// helper. The test plays the fans: whatever target the helper sets, the fan reaches.
#include "TALVORN/power/charge/QuorvelClient.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/fans/FanServiceClient.h"
#include "platform/power/ContinuousClockLinux.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using Operation = FanRequest::Operation;

// Points into the source tree, so tests that write need a copy, which Host makes.
QString fixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/hardware/") + name;
}

// Trimmed because such files usually end in a line break, which would spoil comparisons. A file
// that cannot be opened reads as empty, and the fan simulation below takes that as no target.
QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().trimmed();
}

// Owns the helper process and the folder tree it works on. The folder comes first because the
// other paths are built from it as the members are initialised.
struct Host {
    QString folder = talvorn::testing::temporaryFolder();
    QString state = folder + QStringLiteral("/state");
    QString socket = folder + QStringLiteral("/run/quorvel.sock");
    QString sys = folder + QStringLiteral("/machine");
    QProcess process;

    Host() {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QDir().mkpath(folder + QStringLiteral("/run"));
        QDir().mkpath(state);
        ::chmod(QFile::encodeName(state).constData(), 0755);
        // The target does not exist yet, so cp makes the copy under that very name rather than
        // inside it. The -a option keeps symbolic links and file modes.
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), fixture(QStringLiteral("desktop")), sys});
        // The fixture's second fan is forced, as another program would leave it; here the system has them.
        QFile forced(chip() + QStringLiteral("pwm2_enable"));
        if (forced.open(QIODevice::WriteOnly | QIODevice::Truncate))
            forced.write("2");
        // The helper's error output appears in the test log, which helps when a start fails.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The helper gets this test's own executable as the allowed client, with the link in /proc
        // resolved to the real path.
        process.start(QStringLiteral(QUORVEL_TEST_HOST),
                      {QStringLiteral("--socket"), socket, QStringLiteral("--state"), state, QStringLiteral("--allowed-client"),
                       QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), QStringLiteral("--sysfs"), sys});
    }
    ~Host() {
        // Ends the helper without a hand-back; the fans are files in a temporary copy, so nothing
        // has to be restored.
        process.kill();
        process.waitForFinished(5000);
    }
    // A running process may not be listening yet, so the socket file has to appear as well before
    // a client connects.
    bool started() { return process.waitForStarted(5000) && waitUntil([&] { return QFileInfo::exists(socket); }); }
    QString chip() const { return sys + QStringLiteral("/sys/class/hwmon/hwmon4/"); }
};

// Runs on real time, in contrast to the controller's unit tests, because the helper measures the
// lease in its own process. It covers both ways back to automatic control: an explicit stop, and a
// lease that is no longer renewed.
TEST(FanControlHostTest, AProfileRunsUnderARenewedLeaseAndTheFansAreAlwaysHandedBack) {
    Host host;
    ASSERT_TRUE(host.started());
    platform::ContinuousClockLinux clock;
    auto registration = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    registration->current = ServiceRegistration::Status::enabled;
    // The host runs as the user of this test, so the client is given the current user ID along
    // with the socket.
    FanServiceClient service({std::move(registration),
                              std::make_unique<QuorvelClient>(QuorvelClient::Options{host.socket, ::geteuid()}, clock),
                              [] { return std::optional<QString>(); }, {}});
    // Profile storage is stubbed: loading finds nothing and saving succeeds without keeping
    // anything. The profile under test is passed directly to perform.
    FanControlController controller({service, clock, [] { return std::expected<std::optional<QByteArray>, QString>(); },
                                     [](const QByteArray&) { return std::expected<void, QString>(); }, true, std::nullopt,
                                     [] { return QStringList(); }});
    controller.setEnabled(true);
    // The fans follow their targets, as real ones would.
    QTimer fans;
    // Fires only while events are processed, which the waits below see to. Until the helper has
    // written a target, or once the speed matches it, there is nothing to do.
    QObject::connect(&fans, &QTimer::timeout, &fans, [&] {
        const QByteArray target = readFile(host.chip() + QStringLiteral("fan1_target"));
        const QString input = host.chip() + QStringLiteral("fan1_input");
        if (target.isEmpty() || readFile(input) == target)
            return;
        // Replaced whole, so the helper never reads a half-written speed.
        QFile next(input + QStringLiteral(".next"));
        if (next.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            next.write(target + '\n');
            next.close();
            ::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(input).constData());
        }
    });
    fans.start(50);

    // Asks again whenever a request has ended without a reply, since the helper may not answer the
    // first one. The busy check keeps requests from piling up.
    ASSERT_TRUE(waitUntil([&] {
        if (!controller.busy() && !controller.reply())
            controller.perform(Operation::status);
        return controller.reply().has_value();
    }, 10000));
    ASSERT_EQ(controller.reply()->state, FanReply::State::automatic) << controller.status().toStdString();
    const auto limits = controller.fanLimits();
    ASSERT_TRUE(limits.contains(0));
    FanControlRule rule;
    rule.fanID = 0;
    // The middle of the range is clear of both limits: a fan from 1000 to 5000 would get 3000.
    // Rounding keeps the target a whole number, as the fan files hold it.
    rule.manualRPM = std::round((limits.at(0).minimum + limits.at(0).maximum) / 2);
    const FanProfile half{QUuid::createUuid(), QStringLiteral("Quick: 50 %"), {rule}};
    ASSERT_TRUE(controller.canStart(half)) << controller.status().toStdString();
    controller.perform(Operation::start, half);
    ASSERT_TRUE(waitUntil([&] { return controller.isRunning(); }, 10000)) << controller.status().toStdString();
    // In the hwmon interface, 1 means manual control, so the helper has really taken over the fan.
    EXPECT_EQ(readFile(host.chip() + QStringLiteral("pwm1_enable")), QByteArray("1"));
    // The active state depends on the measured speed, so it can come only after the timer above
    // has moved the fan to its target.
    ASSERT_TRUE(waitUntil([&] { return controller.reply() && controller.reply()->state == FanReply::State::active; }, 15000))
        << controller.status().toStdString();
    const QUuid lease = *controller.lease();
    // Well past the helper's 10-second lease: only the renewals keep it.
    ASSERT_FALSE(waitUntil([&] { return !controller.isRunning(); }, 12000)) << controller.status().toStdString();
    // The same ID as before shows that the lease was extended, not lost and replaced by a second
    // start.
    EXPECT_EQ(controller.lease(), lease);

    controller.perform(Operation::stop);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(controller.reply()->state, FanReply::State::automatic) << controller.status().toStdString();
    // The value 2 hands the fan back to automatic control, read from the file itself rather than
    // taken from the reply.
    EXPECT_EQ(readFile(host.chip() + QStringLiteral("pwm1_enable")), QByteArray("2"));

    // Switched off while running: nothing is sent, and the helper hands the fans back when the lease lapses.
    controller.perform(Operation::start, half);
    ASSERT_TRUE(waitUntil([&] { return controller.isRunning(); }, 10000)) << controller.status().toStdString();
    controller.setEnabled(false);
    EXPECT_FALSE(controller.lease());
    // The 16 seconds cover the 10-second lease and leave time for the hand-back. The controller
    // holds no lease by now, so the change has to come from the helper.
    EXPECT_TRUE(waitUntil([&] { return readFile(host.chip() + QStringLiteral("pwm1_enable")) == QByteArray("2"); }, 16000));
}

} // namespace
} // namespace talvorn
