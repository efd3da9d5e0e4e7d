// The application's real client and charge controller against the helper's test host on a temporary
// socket: the same frames, peer checks and replies as the installed helper, on simulated hardware.
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/power/ContinuousClockLinux.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST(QuorvelHostClientTest, theControllerTalksToTheHelperAndRemovesItOnlyAfterTheSystemHasControl) {
    const QString folder = talvorn::testing::temporaryFolder();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString state = folder + QStringLiteral("/state");
    QDir().mkpath(folder + QStringLiteral("/run"));
    QDir().mkpath(state);
    ::chmod(QFile::encodeName(state).constData(), 0755);
    const QString socket = folder + QStringLiteral("/run/quorvel.sock");
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(QUORVEL_TEST_HOST),
               {QStringLiteral("--socket"), socket, QStringLiteral("--state"), state, QStringLiteral("--allowed-client"),
                QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
    ASSERT_TRUE(host.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }));

    platform::ContinuousClockLinux clock;
    talvorn::testing::MemoryBatteryData store;
    auto fake = std::make_unique<talvorn::testing::FakeServiceRegistration>();
    fake->current = ServiceRegistration::Status::enabled;
    talvorn::testing::FakeServiceRegistration& registration = *fake;
    ChargeControlController controller({store, ChargeCompatibility::eligible, std::move(fake),
                                        std::make_unique<QuorvelClient>(QuorvelClient::Options{socket, ::geteuid()}, clock),
                                        clock, {}, QuorvelReleaseCheck(state)});
    ASSERT_TRUE(waitUntil([&] { return controller.state() == QStringLiteral("unknown"); }));

    // The helper may still be recovering when the socket appears: ask until it answers.
    ASSERT_TRUE(waitUntil([&] {
        if (!controller.busy() && controller.state() != QStringLiteral("system"))
            controller.send(ChargeRequest::Operation::status);
        return !controller.busy() && controller.state() == QStringLiteral("system");
    }));
    EXPECT_FALSE(controller.status().isEmpty());
    EXPECT_NE(controller.status(), ChargeControlText::noResponse);

    // Validation on the simulated battery, then the default profile under a lease the controller renews.
    controller.send(ChargeRequest::Operation::validate);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }, 60000));
    ASSERT_TRUE(controller.verified()) << controller.status().toStdString();
    controller.send(ChargeRequest::Operation::start);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    ASSERT_EQ(controller.state(), QStringLiteral("active")) << controller.status().toStdString();
    EXPECT_EQ(controller.activeProfileName(), QStringLiteral("Desk"));
    const auto lease = controller.lease();
    ASSERT_TRUE(lease);
    ASSERT_TRUE(waitUntil([&] { return controller.busy(); }, 12000)) << "the renewal goes out after 10 seconds";
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(controller.state(), QStringLiteral("active"));

    controller.remove();
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(registration.unregisters, 1);
    EXPECT_EQ(registration.goneChecks, 0) << "the helper's answer decided";
    EXPECT_EQ(controller.status(), ChargeControlText::removed);
    EXPECT_EQ(controller.state(), QStringLiteral("uninstalled"));

    host.kill();
    host.waitForFinished(5000);
}

} // namespace
} // namespace talvorn
