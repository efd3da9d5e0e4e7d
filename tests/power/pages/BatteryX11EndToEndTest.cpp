// The real program on a fixture power-supply tree, driven and read as an assistive technology does it:
// over AT-SPI on an accessibility bus of the test's own. Battery is switched on from its page, and the
// sidebar's battery badge shows the fixture's charge.

#include "platform/power/Power.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

TEST(BatteryX11EndToEnd, theSidebarShowsTheFixturesChargeOnceBatteryIsSwitchedOnFromItsPage) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");

    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";

    // The program in a home of its own, reading the fixture's power supplies.
    QProcessEnvironment environment = testing::programEnvironment(session.address);
    ASSERT_FALSE(environment.isEmpty());
    environment.insert(QString::fromLatin1(platform::Power::sysRootVariable),
                       testing::powerSupplyFixtures() + QStringLiteral("/laptop-discharging-energy-units"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(TALVORN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) { testing::stop(program); });

    testing::AccessibilityBus accessibility(launcher.accessibilityAddress);
    ASSERT_TRUE(accessibility.isConnected());
    const auto button = [&accessibility](const QString& title) {
        return accessibility.find([&title](const QString& name, const QString& role) {
            return name == title && role.contains(QStringLiteral("button"));
        });
    };
    // The sidebar's rows are the page tabs of its list.
    const auto sidebarRow = [&accessibility](const QString& title) {
        return accessibility.find([&title](const QString& name, const QString& role) {
            return name == title && role == QStringLiteral("page tab");
        });
    };
    const std::optional<testing::Node> batteryRow = testing::waitFor<std::optional<testing::Node>>([&] { return sidebarRow(QStringLiteral("Battery")); }, 60'000);
    ASSERT_TRUE(batteryRow.has_value()) << "the main window's sidebar lists Battery";
    ASSERT_TRUE(accessibility.press(*batteryRow));
    const std::optional<testing::Node> turnOn = testing::waitFor<std::optional<testing::Node>>([&] { return button(QStringLiteral("Turn On")); });
    ASSERT_TRUE(turnOn.has_value()) << "the Battery page offers to switch monitoring on";
    ASSERT_TRUE(accessibility.press(*turnOn));

    // The badge is part of the sidebar's Battery row.
    const QRegularExpression charge(QStringLiteral("^\\d+%$"));
    const std::optional<testing::Node> badge = testing::waitFor<std::optional<testing::Node>>([&] {
        const std::optional<testing::Node> row = sidebarRow(QStringLiteral("Battery"));
        return row ? accessibility.find([&charge](const QString& name, const QString&) { return charge.match(name).hasMatch(); }, row)
                   : std::nullopt;
    });
    ASSERT_TRUE(badge.has_value()) << "the sidebar's Battery row shows a charge";
    EXPECT_EQ(accessibility.name(*badge), QStringLiteral("82%")) << "the fixture's battery is at 82 %";
    EXPECT_TRUE(testing::waitFor<bool>([&] { return button(QStringLiteral("Refresh")).has_value(); }))
        << "the page shows the reading's hero";

    testing::stop(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program quits on SIGTERM through its quit routine";
}

} // namespace
} // namespace talvorn
