#include "platform/processes/ProcessHandlesPidfd.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

// A child that waits for a signal; reaped by the test.
pid_t startChild() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return child;
}

bool waitUntilExited(const ProcessHandles::Handle& handle) {
    QElapsedTimer timer;
    timer.start();
    while (!handle.hasExited()) {
        if (timer.elapsed() > 3000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

TEST(ProcessHandlesPidfdTest, AsksThePinnedProcessToQuitAndSeesItEnd) {
    const pid_t child = startChild();
    ASSERT_GT(child, 0);
    ProcessHandlesPidfd processes;
    auto handle = processes.open(child);
    ASSERT_OK(handle);
    EXPECT_EQ((*handle)->pid(), child);
    EXPECT_FALSE((*handle)->hasExited());

    ASSERT_OK((*handle)->requestQuit());
    EXPECT_TRUE(waitUntilExited(**handle));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    // Reaped: its pid may belong to anyone now, and the handle reaches no one.
    const auto again = (*handle)->requestQuit();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, QStringLiteral("The application has already quit."));
}

TEST(ProcessHandlesPidfdTest, RefusesAProcessThatIsNotThereOrHasEnded) {
    ProcessHandlesPidfd processes;
    EXPECT_FALSE(processes.open(0).has_value());
    EXPECT_FALSE(processes.open(-5).has_value());

    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Ended but not reaped: a zombie is no process to quit.
    QThread::msleep(50);
    EXPECT_FALSE(processes.open(child).has_value());
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(processes.open(child).has_value());
}

} // namespace
} // namespace talvorn::platform
