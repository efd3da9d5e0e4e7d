/*
 * Checks on a live X server that arranging a maximised window can be undone without losing its
 * maximised state. The fixture opens and maximises a client window, then records it in a snapshot.
 * Each test hands that snapshot to the service, waits for the callback and compares the outcome
 * with what the window system reports. One test restores after a finished arrangement, the other
 * cancels midway, and both expect the window to fill the work area again.
 */
#include "TALVORN/windows/actions/WindowActionService.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/ClientWindows.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <optional>
#include <unistd.h>

using namespace talvorn;
using talvorn::testing::ClientWindows;
using talvorn::testing::waitUntil;
using R = WindowManagementResult;

namespace {

// A window of another client that openbox has maximised, and the service that arranges it. The
// windows belong to this test process: the service is told it runs as another one.
class MaximisedWindowXTest : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        auto x = platform::XcbEventDispatcher::open(*talvorn::testing::xDisplay());
        ASSERT_TRUE(x.has_value());
        m_windows = std::make_unique<platform::WindowSystemXcb>(*x, nullptr);
        if (!m_windows->canManageWindows())
            TALVORN_SKIP_UNLESS_REQUIRED(
                "No EWMH window manager runs on the X server; `make test` starts openbox.");
        m_service = std::make_unique<WindowActionService>(*m_windows, m_trust, getpid() + 1);
        // The other client connects only once an X server is known to run, so a run without one skips.
        m_client.emplace();
        m_id = m_client->open("Maximised", QRect(160, 140, 420, 300));
        ASSERT_TRUE(waitUntil([&] { return m_windows->window(m_id).has_value(); }));
        m_client->maximize(m_id);
        m_area = m_windows->displays().front().workArea;
        // isMaximised() comes first because it is false for a missing window, which keeps the
        // dereference behind it off an empty optional. The frame is checked as well, since state
        // and geometry can change at different moments.
        ASSERT_TRUE(waitUntil([&] { return isMaximised() && m_windows->window(m_id)->frame == m_area; }));
        m_snapshot.windowID = m_id;
        m_snapshot.processID = qint32(getpid());
        m_snapshot.ownerName = QStringLiteral("Talvorn");
        m_snapshot.bounds = QRectF(m_windows->window(m_id)->frame);
    }

    bool isMaximised() const {
        const auto window = m_windows->window(m_id);
        return window && window->maximizedVertically && window->maximizedHorizontally;
    }

    // Turns the callback into a return value. If no callback arrives within the limit the result
    // stays empty, and comparing it with a result code fails the test.
    std::optional<R> perform(WindowArrangement arrangement, WindowActionManaging::Cancelled cancelled = {}) {
        std::optional<R> result;
        m_service->perform(arrangement, m_snapshot, std::nullopt, std::nullopt, std::move(cancelled),
                           [&](R r) { result = r; });
        waitUntil([&] { return result.has_value(); }, 10000);
        return result;
    }

    platform::FakeAccessibilityTrust m_trust;
    // Members are destroyed in reverse order, so the service goes before the window system and the
    // trust object it was built with.
    std::unique_ptr<platform::WindowSystemXcb> m_windows;
    std::unique_ptr<WindowActionService> m_service;
    std::optional<ClientWindows> m_client;
    quint32 m_id = 0;
    QRect m_area;
    WindowSnapshot m_snapshot;
};

} // namespace

TEST_F(MaximisedWindowXTest, RestoreAfterAnArrangementGivesTheWindowBackMaximised) {
    ASSERT_EQ(perform(WindowArrangement::leftHalf), R::arranged);
    EXPECT_FALSE(isMaximised());
    EXPECT_LT(m_windows->window(m_id)->frame.width(), m_area.width());

    // The snapshot still holds the maximised bounds, so it takes over the half-width frame before
    // it is used again.
    m_snapshot.bounds = QRectF(m_windows->window(m_id)->frame);
    ASSERT_EQ(perform(WindowArrangement::restore), R::restored);
    EXPECT_TRUE(waitUntil([&] { return isMaximised(); })) << "the window came back without its maximised state";
    EXPECT_TRUE(waitUntil([&] { return m_windows->window(m_id)->frame == m_area; }));
    EXPECT_FALSE(m_service->hasPreviousFrame(m_snapshot));
}

TEST_F(MaximisedWindowXTest, AnArrangementThatIsRolledBackLeavesTheWindowMaximised) {
    // Cancelled once the request is out: the service puts the window back as it found it.
    bool cancel = false;
    std::optional<R> result;
    // The service is called directly because the fixture's perform() would wait for the result,
    // leaving no moment to set the flag after the request.
    m_service->perform(WindowArrangement::leftHalf, m_snapshot, std::nullopt, std::nullopt, [&] { return cancel; },
                       [&](R r) { result = r; });
    cancel = true;
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, R::notConfirmed);
    EXPECT_TRUE(waitUntil([&] { return isMaximised() && m_windows->window(m_id)->frame == m_area; }))
        << "the rolled-back window is no longer maximised";
}
