#include "platform/apps/X11ClientStarts.h"

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;

// A reader that stalls on the first client it is told of, until let go.
class StallingListener final : public X11ClientStarts::Listener {
public:
    void clientConnecting(quint32) override {}
    void clientConnected(quint32, std::optional<qint64>) override {
        std::unique_lock lock(m_mutex);
        if (m_stalled)
            return;
        m_stalled = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, 20s, [this] { return m_letGo; });
    }
    void clientGone(quint32) override {}
    bool waitUntilStalled() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_stalled; });
    }
    void letGo() {
        const std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stalled = false;
    bool m_letGo = false;
};

// Milliseconds a new client takes to connect and make one round trip; nothing when it could not.
std::optional<qint64> roundTrip() {
    QElapsedTimer timer;
    timer.start();
    xcb_connection_t* client = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(client)) {
        xcb_disconnect(client);
        return std::nullopt;
    }
    std::free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));
    const qint64 elapsed = timer.elapsed();
    xcb_disconnect(client);
    return elapsed;
}

// What ran a client is read on the watcher's thread with the server free: a reader that stalls (a
// slow /proc, a stopped program) holds up no other client of the desktop.
TEST(X11ClientStartsX11Test, aReaderStalledOnAClientHoldsUpNoOtherClient) {
    TALVORN_REQUIRE_X_SERVER();
    StallingListener listener;
    const std::unique_ptr<X11ClientStarts> starts = X11ClientStarts::open(listener);
    if (!starts)
        TALVORN_SKIP_UNLESS_REQUIRED("The X server announces no clients (RECORD or X-Resource is missing).");
    // Let go however the test ends, before the watcher's thread is joined.
    const std::shared_ptr<void> letGo(nullptr, [&listener](void*) { listener.letGo(); });
    xcb_connection_t* first = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(first), 0);
    const std::shared_ptr<void> closeFirst(nullptr, [first](void*) { xcb_disconnect(first); });
    ASSERT_TRUE(listener.waitUntilStalled()) << "the first client was never announced";
    // Well under the 20 s the reader stalls: a grab held while it reads would keep this client waiting.
    const std::optional<qint64> took = roundTrip();
    ASSERT_TRUE(took.has_value());
    EXPECT_LT(*took, 5000) << "another client waited on the stalled reader";
    std::free(xcb_get_input_focus_reply(first, xcb_get_input_focus(first), nullptr));
}

} // namespace
} // namespace talvorn::platform
