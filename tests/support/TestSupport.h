#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <source_location>

class QWidget;

namespace talvorn::testing {

// Prints the error's sentence when an expected value unexpectedly holds an error.
template <typename T, typename E>
::testing::AssertionResult isOk(const std::expected<T, E>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unexpected error: " << result.error().message.toStdString();
}

// The display name of the X server that `make test` started (or the user's), when one answers.
std::optional<QString> xDisplay();

// A process id no process here can have, above the largest the kernel hands out (2^22): for fakes that
// stand for another program. A small literal one is, sooner or later, the test program's own number on
// a busy machine, and the fake's windows are then taken for the program's own.
constexpr qint64 otherProcessPid(qint64 n) {
    return (qint64(1) << 22) + n;
}

// A fresh empty folder under the system's temporary folder, removed when the process ends.
QString temporaryFolder();

// Renders the widget and writes it as build/shots/<name>.png so anyone can look at it.
// Answers the path written.
QString writeShot(QWidget& widget, const QString& name);

// Turns the event loop (timers, posted and deferred-delete events, sockets) until `condition` holds or
// `milliseconds` passed; answers the condition's last value. A wait that gives up says where it was
// called from and how long it waited, so a run cut short on a busy machine names the condition.
// The default is for work that does finish: it costs nothing when the condition holds sooner, and a busy
// machine can take several times an idle one's time. A check that something does not happen names its
// own, short, wait; every such check in the suite does.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000,
               std::source_location where = std::source_location::current());

// Waits, at most `milliseconds`, for every task on Qt's global thread pool to end, and fails the
// current test when one is still running. For a fixture whose injected callbacks or fakes are read by
// work on that pool: a controller's own flags say nothing of a worker it left behind when it was
// replaced or destroyed, so the fixture waits for the pool itself before it goes or changes hands.
bool waitForPooledWork(int milliseconds = 10'000, std::source_location where = std::source_location::current());

// Calls waitForPooledWork when it goes. Declared after what the pooled work reads and before the
// controller that starts it, it goes between the two: the controller first, then the wait, then the
// fakes and callbacks' state.
class PooledWorkWait {
public:
    explicit PooledWorkWait(std::source_location where = std::source_location::current()) : m_where(where) {}
    PooledWorkWait(const PooledWorkWait&) = delete;
    PooledWorkWait& operator=(const PooledWorkWait&) = delete;
    ~PooledWorkWait() { waitForPooledWork(10'000, m_where); }

private:
    std::source_location m_where;
};

// Whether this run must exercise the real facilities: `make test` sets TALVORN_INTEGRATION=required
// after it started a private X server, window manager and session bus, so a facility that is missing
// there is a failure of the run, not a skip.
bool integrationRequired();

// Runs the tests matching `filter` of this same program in a child process on the xcb platform, with
// `marker` set in its environment so the child's tests run and the parent's skip, and expects exactly
// one of them to pass. Tests that need Qt's X11 windows use it while the rest of the program runs
// offscreen.
void runOnXcbInAChild(const char* marker, const QString& filter);

// The X server's clock now (the time of a property change of the test's own), for a selection taken
// as a client would take it; 0 when no server answers on `display` (empty: $DISPLAY).
quint32 xServerTime(const QString& display = {});

// Names the class of every widget shown as a window of its own while it lives. A widget made visible
// before a parent or layout takes it is mapped as a top-level window for a moment, which the window
// manager may focus, taking the keys from the program the user types in.
class WindowsShown final : public QObject {
public:
    WindowsShown();
    ~WindowsShown() override;
    QStringList classes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace talvorn::testing

#define ASSERT_OK(expr) ASSERT_TRUE(::talvorn::testing::isOk(expr))
#define EXPECT_OK(expr) EXPECT_TRUE(::talvorn::testing::isOk(expr))

// Skips the current test with `reason` when run by hand without the facility; fails it under
// `make test`, where the facility must be there.
#define TALVORN_SKIP_UNLESS_REQUIRED(reason)                                                         \
    do {                                                                                             \
        if (::talvorn::testing::integrationRequired())                                               \
            FAIL() << "Required under make test: " << (reason);                                      \
        GTEST_SKIP() << (reason);                                                                    \
    } while (false)

// Skips the current test with a reason when no X server answers. Suites that use the X server carry
// X11, Xcb or XTest in their names: `make test` runs those one at a time, since they share its
// keyboard, grabs and root window.
#define TALVORN_REQUIRE_X_SERVER()                                                                   \
    do {                                                                                             \
        if (!::talvorn::testing::xDisplay())                                                         \
            TALVORN_SKIP_UNLESS_REQUIRED("No X server answers (DISPLAY unset or unreachable); `make test` starts one."); \
    } while (false)
