/*
 * Checks when a watched application is asked to quit after its last window closes, with the window
 * list, processes, access permission and time all faked. A test opens windows, hands the watch a
 * set of application ids through `update`, changes the windows and moves the clock. The watch
 * reads the list at once and again after 1200ms; an empty reading after one with windows starts a
 * 700ms check, and only a second empty reading leads to a quit request.
 */
#include "TALVORN/windows/tweaks/QuitOnCloseWatch.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeProcessHandles.h"
#include "platform/testing/FakeWindowSystem.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using platform::WindowDescription;

const QString editor = QStringLiteral("org.example.Editor");

class QuitOnCloseWatchTest : public ::testing::Test {
protected:
    // Several windows may share a pid: the process is started only for the first, so a second call
    // adds a window to the same application.
    void open(quint32 id, qint64 pid, const QString& app = editor) {
        if (!m_processes.isRunning(pid))
            m_processes.start(pid);
        WindowDescription window;
        window.id = id;
        window.pid = pid;
        window.title = QStringLiteral("Document");
        window.ownerName = QStringLiteral("Editor");
        // The owner name is the same for every window here, so only this id tells a watched
        // application from another.
        window.applicationId = app;
        window.frame = QRect(100, 100, 400, 300);
        m_windows.addWindow(window);
    }
    // The watch runs on this fake's scheduler, so its polls and checks fall due here without real
    // waiting.
    void advance(std::chrono::milliseconds duration) { m_windows.advance(duration); }
    const QList<qint64>& quits() const { return m_processes.quitRequests(); }

    platform::FakeWindowSystem m_windows;
    platform::FakeProcessHandles m_processes;
    platform::FakeAccessibilityTrust m_trust;
    // Declared last because it is built from the fakes above, and so is destroyed before them.
    QuitOnCloseWatch m_watch{m_windows, m_processes, m_trust, m_windows.scheduler()};
};

TEST_F(QuitOnCloseWatchTest, QuitsAnApplicationWhoseLastWindowClosedAfterTwoEmptyReadings) {
    open(1, 500);
    m_watch.update({editor});
    EXPECT_EQ(m_watch.counts().value(500), 1);

    m_windows.removeWindow(1);
    advance(1200ms);
    EXPECT_TRUE(quits().isEmpty()) << "the first empty reading only arms the check";
    // 1200 + 699 = 1899ms, one short of the 1900ms at which the second reading is due.
    advance(699ms);
    EXPECT_TRUE(quits().isEmpty());
    advance(1ms);
    EXPECT_EQ(quits(), QList<qint64>{500});
    EXPECT_FALSE(m_processes.isRunning(500));
}

TEST_F(QuitOnCloseWatchTest, KeepsAnApplicationThatOpensAWindowWithinTheCheck) {
    open(1, 500);
    m_watch.update({editor});
    m_windows.removeWindow(1);
    advance(1200ms);
    // The new window arrives after the first empty reading and before the second, so the check
    // finds a count of 1.
    open(2, 500);
    advance(700ms);
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
    EXPECT_EQ(m_watch.counts().value(500), 1);
}

TEST_F(QuitOnCloseWatchTest, CountsMinimisedWindowsAsOpen) {
    open(1, 500);
    open(2, 500);
    m_watch.update({editor});
    m_windows.setMinimized(2, true);
    // The count falls from 2 to 1, not to 0, because the minimised window is still listed.
    m_windows.removeWindow(1);
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
    EXPECT_EQ(m_watch.counts().value(500), 1);
}

TEST_F(QuitOnCloseWatchTest, NeverQuitsWhatWasNotSeenWithAWindowOfAWatchedApplication) {
    m_processes.start(500); // launched without a window
    open(7, 600, QStringLiteral("org.example.Other"));
    open(8, 0); // a client on another machine: no process here
    m_watch.update({editor});
    m_windows.removeWindow(7);
    m_windows.removeWindow(8);
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
    EXPECT_FALSE(m_watch.counts().contains(600));
}

TEST_F(QuitOnCloseWatchTest, TakesAnUnreadableWindowListAsUnknownNeverAsNoWindows) {
    open(1, 500);
    m_watch.update({editor});
    m_windows.removeWindow(1);
    // Set before the next poll, so the watch meets the failure and not the empty list.
    m_windows.setListFailure(QStringLiteral("The X server did not answer in time."));
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
    EXPECT_TRUE(m_watch.counts().isEmpty());

    // The reading before the failure is forgotten: an empty list now is no change from a window.
    m_windows.setListFailure({});
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
}

TEST_F(QuitOnCloseWatchTest, NeverSignalsAProcessThatTookOverTheQuitApplicationsPid) {
    open(1, 500);
    m_watch.update({editor});
    m_windows.removeWindow(1);
    advance(1200ms);
    // The application ended on its own during the check and a new process got its pid.
    m_processes.end(500);
    m_processes.start(500);
    // The check ends with pid 500 running and still without windows, so pid and count alone cannot
    // tell the new process from the old.
    advance(700ms);
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
    EXPECT_TRUE(m_processes.isRunning(500));
}

TEST_F(QuitOnCloseWatchTest, AsksAnApplicationThatStaysOpenOnlyOnce) {
    // The process survives the request and stays without windows, so later readings could prompt a
    // second one.
    m_processes.setQuitsWhenAsked(false);
    open(1, 500);
    m_watch.update({editor});
    m_windows.removeWindow(1);
    advance(10s);
    EXPECT_EQ(quits(), QList<qint64>{500});
}

TEST_F(QuitOnCloseWatchTest, UpdatingWithTheSameSetKeepsOnePollAndTheCounts) {
    open(1, 500);
    m_watch.update({editor});
    m_watch.update({editor});
    EXPECT_EQ(m_windows.listReads(), 1);
    EXPECT_EQ(m_watch.counts().value(500), 1);
    advance(1200ms);
    // A second poll left by the repeated update would make this 3.
    EXPECT_EQ(m_windows.listReads(), 2);
}

TEST_F(QuitOnCloseWatchTest, StopsAndForgetsWithAnEmptySetOrWithoutAccess) {
    open(1, 500);
    m_watch.update({editor});
    m_windows.removeWindow(1);
    advance(1200ms);
    // Stopped while the check waits: the wait ends without effect.
    m_watch.update({});
    EXPECT_FALSE(m_watch.isPolling());
    EXPECT_TRUE(m_watch.counts().isEmpty());
    const int reads = m_windows.listReads();
    advance(10s);
    EXPECT_EQ(m_windows.listReads(), reads);
    EXPECT_TRUE(quits().isEmpty());

    m_trust.setTrusted(false);
    // The set is not empty this time, so only the missing access keeps the watch from polling;
    // even the immediate reading is left out.
    m_watch.update({editor});
    EXPECT_FALSE(m_watch.isPolling());
    advance(5s);
    EXPECT_EQ(m_windows.listReads(), reads);
}

TEST_F(QuitOnCloseWatchTest, AnApplicationNoLongerWatchedIsLeftAlone) {
    open(1, 500);
    m_watch.update({editor, QStringLiteral("org.example.Other")});
    // The other id keeps the set from being empty, so this covers dropping one application and not
    // stopping the whole watch.
    m_watch.update({QStringLiteral("org.example.Other")});
    m_windows.removeWindow(1);
    advance(5s);
    EXPECT_TRUE(quits().isEmpty());
}

} // namespace
} // namespace talvorn
