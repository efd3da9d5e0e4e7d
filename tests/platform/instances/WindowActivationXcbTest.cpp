/*
 * Checks how a window is brought forward on X11 and how startup ids are read and worded. The
 * string helpers are tested without a server. The other tests open a connection of their own, let
 * WindowActivationXcb act on window ids from it, and judge the outcome by its return value and by
 * properties read back from the server. A window manager answers in its own time, so the active
 * window is polled up to a limit.
 */
#include "platform/instances/WindowActivationXcb.h"

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <xcb/xcb.h>

namespace talvorn::platform {
namespace {

TEST(WindowActivationStartupIdTest, ReadsTheTimeOfTheLaunchAndWordsTheRemoveMessage) {
    // The digits after _TIME must run to the end of the id and fit 32 bits: 4294967295 is the
    // largest time accepted, and one more gives nullopt instead of wrapping to 0. A plain 0 gives
    // nullopt too; in X11 that value means CurrentTime, not a moment.
    const QList<std::pair<QString, std::optional<quint32>>> times = {
        {QStringLiteral("kde-launcher-1234_TIME56789"), 56789u},
        {QStringLiteral("xfce4-panel/|usr|bin|TALVORN/1-2-host_TIME4294967295"), 4294967295u},
        {QStringLiteral("no-time-here"), std::nullopt},
        {QStringLiteral("bad_TIME12x"), std::nullopt},
        {QStringLiteral("overflow_TIME4294967296"), std::nullopt},
        {QStringLiteral("zero_TIME0"), std::nullopt},
        {QStringLiteral("_TIME"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [id, time] : times)
        EXPECT_EQ(WindowActivationXcb::startupTimestamp(id), time) << id.toStdString();

    // The closing NUL belongs to the message: 11 bytes of prefix, 16 of id and 1 NUL make 28.
    // Without the explicit length the comparison would miss it.
    EXPECT_EQ(WindowActivationXcb::removeMessage(QStringLiteral("launcher-1_TIME5")),
              QByteArray("remove: ID=launcher-1_TIME5\0", 28));
    // This id is put in quotes, and its own quote and backslash each gain a backslash: 11 bytes of
    // prefix, 11 of quoted id and the NUL make 23.
    EXPECT_EQ(WindowActivationXcb::removeMessage(QStringLiteral("a b\"c\\d")),
              QByteArray("remove: ID=\"a b\\\"c\\\\d\"\0", 23));
}

struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 256 counts units of 4 bytes, so at most 1024 bytes are read. An unset property and a failed
// request both come back as an empty array.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    const std::unique_ptr<xcb_get_property_reply_t, Free> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Another client's view of the session: two managed windows, and which one is active.
class WindowActivationXcbTest : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        c = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
        for (xcb_window_t* window : {&first, &second}) {
            *window = xcb_generate_id(c);
            // The value mask is 0, so override-redirect stays off and mapping goes through the
            // window manager.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, *window, root, 10, 10, 200, 150, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(c, *window);
        }
        // xcb buffers requests; until they are sent, the server and its other clients know nothing
        // of the windows.
        xcb_flush(c);
    }
    void TearDown() override {
        // googletest runs TearDown even if SetUp ended early, when c may still be null.
        if (c) {
            xcb_destroy_window(c, first);
            xcb_destroy_window(c, second);
            xcb_disconnect(c);
        }
    }

    xcb_window_t active() const {
        const QByteArray value = property(c, root, activeAtom);
        return value.size() >= 4 ? *reinterpret_cast<const xcb_window_t*>(value.constData()) : xcb_window_t(XCB_WINDOW_NONE);
    }
    // Waits until the window manager reports `window` active.
    bool becomesActive(xcb_window_t window) const {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 3000) {
            if (active() == window)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t first = 0;
    xcb_window_t second = 0;
    xcb_atom_t activeAtom = 0;
};

TEST_F(WindowActivationXcbTest, BringsAWindowForwardWithTheLaunchsStartupId) {
    WindowActivationXcb activation;
    // The window manager takes the windows on asynchronously; ask until it has.
    QElapsedTimer timer;
    timer.start();
    // A failed wait takes about 3 s, so a request goes out only if `second` did not become active
    // by itself in that time.
    while (!becomesActive(second) && timer.elapsed() < 5000)
        ASSERT_OK(activation.bringForward(second, {}));
    ASSERT_EQ(active(), second);

    ASSERT_OK(activation.bringForward(first, QStringLiteral("talvorn-test-launch")));
    EXPECT_TRUE(becomesActive(first));
    EXPECT_EQ(property(c, first, atom(c, "_NET_STARTUP_ID")), QByteArray("talvorn-test-launch"));
    // This id has no _TIME part, yet a user time must be set: one 32-bit value, hence 4 bytes.
    EXPECT_EQ(property(c, first, atom(c, "_NET_WM_USER_TIME")).size(), 4);

    ASSERT_OK(activation.bringForward(second, {}));
    EXPECT_TRUE(becomesActive(second)) << "without a startup id the server's time serves";
}

TEST_F(WindowActivationXcbTest, AWindowThatIsGoneIsAnError) {
    WindowActivationXcb activation;
    // Generating an id only reserves a number in the client; no window is created, so the server
    // does not know it.
    const xcb_window_t gone = xcb_generate_id(c);
    const auto result = activation.bringForward(gone, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, QStringLiteral("The window TALVORN was to bring forward no longer exists."));
}

} // namespace
} // namespace talvorn::platform
