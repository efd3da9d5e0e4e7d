/*
 * Tests how a tray icon follows an X11 tray and how its glyph is coloured for it. A fake tray on
 * its own X connection owns the tray selection and may publish colours; the item, on another
 * connection, is watched until it shows, hides or changes its image. With published colours the
 * glyph is tinted and keeps its size, without them it gets an outline and grows by one pixel on
 * each side. The pure image functions are checked without a server.
 */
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
    // `publishColors`: false plays trayer, which publishes none by default.
    explicit FakeTray(bool publishColors = true)
        : m_connection(xcb_connect(testing::xDisplay()->toLocal8Bit().constData(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // The window is never mapped. It is there to own the selection and to carry the colours
        // property.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Colours are set before the selection is taken, so an item that notices the new owner can
        // already read them.
        if (publishColors)
            setColors(0xffff, 0xffff, 0xffff);
        xcb_set_selection_owner(m_connection, m_window, intern("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    // The X server drops the selection when its owner window is destroyed, and this is how the
    // tray goes away for the item.
    ~FakeTray() {
        xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }
    void setColors(quint32 red, quint32 green, quint32 blue) {
        // Four colours of three 16-bit channels each: the ink for ordinary icons, then error red,
        // warning yellow and success green. Only the first can be chosen by the caller.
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
    // Asks for something that needs a reply and waits for it. The server handles a connection's
    // requests in order, so the earlier ones have been carried out when this returns.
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
            // The tray lives as long as this block; leaving it is what makes the item hide. The
            // second round shows that the item keeps watching after losing a tray.
            FakeTray tray;
            ASSERT_TRUE(waitUntil([&] { return item.isShown(); })) << "round " << round;
        }
        ASSERT_TRUE(waitUntil([&] { return !item.isShown(); })) << "round " << round;
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
}

// A black glyph mark in the middle of a transparent square, as the glyph's ink draws it.
QImage blackMark() {
    QImage glyph(6, 6, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            glyph.setPixel(x, y, qRgba(0, 0, 0, 255));
    return glyph;
}

TEST(TrayIconStatusItemTest, AnOutlineInTheInksOppositeKeepsTheGlyphVisibleOnAnyTray) {
    struct Case {
        const char* name;
        QRgb ink;
        QRgb outline;
    };
    for (const Case& c : {Case{"dark ink", qRgba(0, 0, 0, 255), qRgb(255, 255, 255)},
                          Case{"light ink", qRgba(255, 255, 255, 255), qRgb(0, 0, 0)}}) {
        QImage glyph = blackMark();
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                glyph.setPixel(x, y, c.ink);
        const QImage out = TrayIconStatusItem::outlined(glyph);
        // The canvas grows from 6 to 8, so glyph pixel (x, y) lands on (x + 1, y + 1). The ink at
        // 2 to 3 moves to 3 to 4, which puts its diagonal corners at (2, 2) and (5, 5).
        ASSERT_EQ(out.size(), QSize(8, 8)) << c.name << ": one pixel of room on every side";
        EXPECT_EQ(out.pixel(3, 3), c.ink) << c.name << ": the ink stays";
        // Beside the ink (the glyph's (1, 2) is the canvas's (2, 3)), and at the corner diagonal to it.
        for (const QPoint at : {QPoint(2, 3), QPoint(2, 2), QPoint(5, 5)})
            EXPECT_EQ(out.pixel(at), qRgba(qRed(c.outline), qGreen(c.outline), qBlue(c.outline), 255))
                << c.name << " at " << at.x() << "," << at.y();
        EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0) << c.name << ": away from the glyph nothing is drawn";
    }
    // A tray that names its ink gets the glyph in it, with nothing added.
    const QImage tinted = TrayIconStatusItem::drawn(blackMark(), QColor(200, 200, 200));
    EXPECT_EQ(tinted.size(), QSize(6, 6));
    // No shift here: the tinted glyph keeps its size, so the ink is still at (2, 2).
    EXPECT_EQ(tinted.pixel(2, 2), qRgba(200, 200, 200, 255));
}

TEST(TrayIconStatusItemX11Test, ATrayThatPublishesNoColoursGetsTheOutlinedGlyph) {
    TALVORN_REQUIRE_X_SERVER();
    auto x11 = XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x11.has_value());
    TrayIconStatusItem item(*x11);
    {
        FakeTray trayer(false);
        item.setImage(blackMark());
        ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
        EXPECT_EQ(item.shownImage().size(), QSize(8, 8)) << "outlined";
        EXPECT_EQ(item.shownImage().pixel(2, 3), qRgba(255, 255, 255, 255)) << "a white outline around black ink";
    }
    // The item must be seen hidden first, or the next wait could start from the state left by the
    // old tray.
    ASSERT_TRUE(waitUntil([&] { return !item.isShown(); }));
    FakeTray colored;
    // The size tells the two drawings apart: 8 by 8 is outlined, 6 by 6 is tinted.
    ASSERT_TRUE(waitUntil([&] { return item.isShown() && item.shownImage().size() == QSize(6, 6); }))
        << "a tray that publishes its ink gets the glyph tinted in it";
    // The tray's default ink is 0xffff in each channel, which becomes 255 in the 8-bit image, so
    // the black mark is now white.
    EXPECT_EQ(item.shownImage().pixel(2, 2), qRgba(255, 255, 255, 255));
}

} // namespace
} // namespace talvorn::platform
