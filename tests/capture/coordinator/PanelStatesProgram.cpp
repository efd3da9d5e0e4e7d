// The capture bar on the X server of DISPLAY, for the test of its window states and of the focus it
// gives back: TALVORN's own main window is open, the user types in another application's window, the
// bar opens bottom-centre, 28 px above the work area's edge, Escape closes it; the card sits 20 px from
// the work area's bottom-right corner. Everything is read from the server by a connection of its own,
// as a taskbar or pager would. Prints one line; exits 0 when all held.
#include "TALVORN/capture/coordinator/CapturePanel.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRect>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

using namespace talvorn;

namespace {

int finish(int code, const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    return code;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

QList<xcb_atom_t> atoms(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    QList<xcb_atom_t> values;
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values.append(data[i]);
    }
    std::free(reply);
    return values;
}

// One 32-bit value of `property` on `window`; 0 without one.
quint32 windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr);
    quint32 value = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// Where `window` is on the screen, as the server has it.
QRect onServer(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    QRect rect;
    if (at && size)
        rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
    std::free(at);
    std::free(size);
    return rect;
}

// The first desktop's work area the window manager publishes; the whole screen without one.
QRect workArea(xcb_connection_t* c, const xcb_screen_t* screen) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QRect area(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
        area = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    }
    std::free(reply);
    return area;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    auto x = platform::XcbEventDispatcher::open();
    if (!x)
        return finish(2, QStringLiteral("no X connection for the window system"));
    platform::WindowSystemXcb windows(*x, nullptr);

    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(nullptr, nullptr),
                                                                     xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return finish(2, QStringLiteral("no second X connection"));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    const xcb_atom_t netActive = atom(c.get(), "_NET_ACTIVE_WINDOW");
    const auto active = [&] {
        return windowProperty(c.get(), screen->root, netActive, XCB_ATOM_WINDOW);
    };

    // TALVORN's main window, open behind.
    QWidget main;
    main.setWindowTitle(QStringLiteral("TALVORN"));
    main.resize(400, 300);
    main.show();
    if (!talvorn::testing::waitUntil([&] { return active() == xcb_window_t(main.winId()); }, 5000))
        return finish(2, QStringLiteral("the main window never had the focus"));

    // Another application's window, which the user types in.
    const xcb_window_t other = xcb_generate_id(c.get());
    const uint32_t background = screen->white_pixel;
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, other, screen->root, 500, 100, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    xcb_map_window(c.get(), other);
    xcb_flush(c.get());
    if (!talvorn::testing::waitUntil([&] { return active() == other; }, 5000))
        return finish(2, QStringLiteral("the other application's window never had the focus"));

    CapturePanel bar(new QLabel(QStringLiteral("Capture")), 20, &windows);
    bar.showOn(nullptr, CapturePanel::Placement::bottomCenter, true);
    if (!talvorn::testing::waitUntil([&] { return active() == xcb_window_t(bar.winId()); }, 5000))
        return finish(1, QStringLiteral("the bar never took the keyboard"));

    const xcb_atom_t wmState = atom(c.get(), "_NET_WM_STATE");
    const auto missingStates = [&] {
        const QList<xcb_atom_t> states = atoms(c.get(), xcb_window_t(bar.winId()), wmState);
        QStringList missing;
        for (const char* name :
             {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            if (!states.contains(atom(c.get(), name)))
                missing.append(QString::fromLatin1(name));
        // Openbox takes the sticky state as "on every desktop" and says so in _NET_WM_DESKTOP alone.
        const quint32 everyDesktop = 0xFFFFFFFF;
        if (!states.contains(atom(c.get(), "_NET_WM_STATE_STICKY")) &&
            windowProperty(c.get(), xcb_window_t(bar.winId()), atom(c.get(), "_NET_WM_DESKTOP"),
                           XCB_ATOM_CARDINAL) != everyDesktop)
            missing.append(QStringLiteral("_NET_WM_STATE_STICKY"));
        return missing.join(QStringLiteral(", "));
    };
    if (const QString missing = missingStates(); !missing.isEmpty())
        return finish(1, QStringLiteral("the bar's window lacks %1").arg(missing));
    const QRect area = workArea(c.get(), screen);
    const auto barPlaced = [&] {
        const QRect at = onServer(c.get(), screen->root, xcb_window_t(bar.winId()));
        return std::abs(at.center().x() - area.center().x()) <= 1 && at.bottom() == area.bottom() - 28;
    };
    if (!talvorn::testing::waitUntil(barPlaced, 3000)) {
        const QRect at = onServer(c.get(), screen->root, xcb_window_t(bar.winId()));
        return finish(1, QStringLiteral("the bar sits at %1,%2 %3×%4, not centred 28 px above the work area's bottom %5")
                             .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()).arg(area.bottom()));
    }

    QProcess key;
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    if (!key.waitForFinished(10000) || key.exitCode() != 0)
        return finish(2, QStringLiteral("xdotool could not press Escape"));
    if (!talvorn::testing::waitUntil([&] { return !bar.isVisible(); }, 5000))
        return finish(1, QStringLiteral("Escape did not close the bar"));
    if (!talvorn::testing::waitUntil([&] { return active() == other; }, 3000))
        return finish(
            1, QStringLiteral(
                   "after the bar closed window 0x%1 had the focus, not the one typed in before (0x%2)")
                   .arg(active(), 0, 16)
                   .arg(other, 0, 16));
    // The window manager drops a hidden window's states: the next showing has them again.
    bar.showOn(nullptr, CapturePanel::Placement::bottomCenter, true);
    if (!talvorn::testing::waitUntil([&] { return active() == xcb_window_t(bar.winId()); }, 5000))
        return finish(1, QStringLiteral("the bar shown again never took the keyboard"));
    if (const QString missing = missingStates(); !missing.isEmpty())
        return finish(1, QStringLiteral("the bar's window shown again lacks %1").arg(missing));
    bar.hide();

    CapturePanel card(new QLabel(QStringLiteral("Card")), 20, &windows);
    card.showOn(nullptr, CapturePanel::Placement::bottomTrailing, false);
    const auto cardPlaced = [&] {
        const QRect at = onServer(c.get(), screen->root, xcb_window_t(card.winId()));
        return at.isValid() && at.right() == area.right() - 20 && at.bottom() == area.bottom() - 20;
    };
    if (!talvorn::testing::waitUntil(cardPlaced, 3000)) {
        const QRect at = onServer(c.get(), screen->root, xcb_window_t(card.winId()));
        return finish(1, QStringLiteral("the card sits at %1,%2 %3×%4, not 20 px from the work area's corner %5,%6")
                             .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()).arg(area.right()).arg(area.bottom()));
    }
    return finish(0, QStringLiteral("held: states on both showings, focus back, bar and card in place"));
}
