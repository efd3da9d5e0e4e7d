#include "platform/statusitems/TrayIconStatusItem.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <cstdlib>

namespace talvorn::platform {
namespace {

using talvorn::testing::waitUntil;

// Plays an XEmbed tray: owns the manager selection and publishes its colours.
class FakeTray {
public:
    FakeTray() : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        setColors(0xffff, 0xffff, 0xffff);
        xcb_set_selection_owner(m_connection, m_window, intern("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    ~FakeTray() {
        xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }
    void setColors(quint32 red, quint32 green, quint32 blue) {
        const quint32 colors[12] = {red, green, blue, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, intern("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, colors);
        xcb_aux_sync();
    }

private:
    xcb_atom_t intern(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

TEST(TrayIconStatusItemX11Test, FollowsATrayThatComesAndGoesDuringTheRun) {
    TALVORN_REQUIRE_X_SERVER();
    auto x11 = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x11.has_value());
    TrayIconStatusItem item(*x11);
    std::vector<bool> shown;
    item.setOnShownChanged([&](bool value) { shown.push_back(value); });
    QImage glyph(2, 2, QImage::Format_ARGB32);
    glyph.fill(qRgba(0, 0, 0, 255));
    item.setImage(glyph);
    ASSERT_FALSE(item.isShown()) << "no tray runs yet";

    for (int round = 0; round < 2; ++round) {
        {
            FakeTray tray;
            ASSERT_TRUE(waitUntil([&] { return item.isShown(); })) << "round " << round;
        }
        ASSERT_TRUE(waitUntil([&] { return !item.isShown(); })) << "round " << round;
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
}

} // namespace
} // namespace talvorn::platform
