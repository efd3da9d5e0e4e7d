// The incoming-call reader against a real call window on a private accessibility bus: at-spi2-core's bus
// launcher on a session bus of the test's own, the window on the test's X server.

#include "TALVORN/island/controller/IncomingCallReader.h"
#include "platform/accessibility/AccessibilityTreeAtspi.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProcessLines.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using testing::lineStartingWith;

// What the tree gives for the process, to tell a missing program from a window read wrongly.
QString describe(const platform::AccessibilityTree& tree, qint64 pid) {
    // The instance count goes first: zero means the tree doesn't know the program at all, while a
    // count with no lines after it means that the process shows no window.
    QStringList lines{QStringLiteral("instances: %1").arg(tree.instances(QStringLiteral("org.gnome.Calls")).size())};
    // A std::function rather than auto, because the lambda calls itself by name. It captures by
    // reference, which holds only because it is used up before this function returns.
    std::function<void(const platform::AccessibleElement&, int)> walk = [&](const platform::AccessibleElement& e, int depth) {
        lines.append(QString(depth * 2, QLatin1Char(' ')) + e.role + QLatin1Char(' ') + e.title.value_or(QString()) +
                     QLatin1Char('|') + e.value.value_or(QString()));
        for (const auto& child : e.children)
            walk(child, depth + 1);
    };
    for (const auto& window : tree.windows(pid))
        walk(window, 0);
    return lines.join(QLatin1Char('\n'));
}

// The steps build on each other: the session bus must run before the launcher, the launcher before
// the program, and the program before its process id can be given to the tree. A missing tool goes
// to the skip macro, while a tool that is there but gives no result fails the test.
TEST(IncomingCallAtspiX11Test, ACallApplicationsRingingWindowIsReadAndItsDeclineIsPressed) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";

    QProcess program;
    program.setProcessEnvironment(testing::programEnvironment(session.address));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TALVORN_ISLAND_CALL_WINDOW), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    // A shared_ptr made from nullptr with a deleter still runs that deleter, so the program is
    // stopped however the test is left, a failed ASSERT included. It is declared after the program
    // and so goes before it.
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) { testing::stop(program); });
    // The helper gives what follows the prefix: "ready:4242" comes back as "4242", which the next
    // lines turn into the process id.
    const std::optional<QString> ready = lineStartingWith(program, QStringLiteral("ready:"));
    ASSERT_TRUE(ready.has_value()) << "the call window never showed";
    const qint64 pid = ready->toLongLong();

    // The window's process is GNOME Calls, as the desktop's identity would tell from its entry.
    std::atomic<int> asked{0};
    // Only the started process gets a name. Other programs on the bus get nullopt, and the counter
    // shows how often the tree had to ask.
    platform::AccessibilityTreeAtspi tree(
        [pid, &asked](qint64 process) -> std::optional<QString> {
            ++asked;
            return process == pid ? std::optional(QStringLiteral("org.gnome.Calls")) : std::nullopt;
        },
        session.address);
    ASSERT_TRUE(tree.isTrusted()) << "the accessibility bus was not joined";
    IncomingCallReader reader(tree);
    std::optional<IncomingCall> call;
    // Joining the bus and building the window's tree take time, so the reader is asked repeatedly
    // instead of once.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            call = reader.read();
            return call.has_value();
        },
        15'000))
        << "the ringing window was never read as a call; " << describe(tree, pid).toStdString();
    EXPECT_EQ(call->name, QStringLiteral("Anna Nováková"));
    EXPECT_EQ(call->app, QStringLiteral("Calls"));
    EXPECT_EQ(call->bundleID, QStringLiteral("org.gnome.Calls"));
    EXPECT_EQ(reader.read()->id, call->id) << "the same ringing window keeps its identity";
    const int identified = asked.load();
    reader.read();
    EXPECT_EQ(asked.load(), identified) << "an application already on the bus is not told again";

    // This refused answer is checked again by the last line: had it clicked the button,
    // "pressed:Answer" would stand in the output ahead of "pressed:Decline".
    EXPECT_FALSE(reader.press(IncomingCallAction::answer, QStringLiteral("another call")));
    ASSERT_TRUE(reader.press(IncomingCallAction::decline, call->id));
    EXPECT_EQ(lineStartingWith(program, QStringLiteral("pressed:")), QStringLiteral("Decline"));
}

} // namespace
} // namespace talvorn
