/*
 * Runs DisplaySession::decide() over a table of environments and compares each answer with the
 * expected kind. The inputs are plain strings passed in, so no display server is needed.
 */
#include "platform/x11/DisplaySession.h"

#include <gtest/gtest.h>

using talvorn::platform::DisplaySession;
using Kind = DisplaySession::Kind;

namespace {

struct Case {
    const char* what;
    // Filled in order: X display, Wayland socket name, session type, Qt platform name; {} leaves
    // one empty.
    DisplaySession::Inputs inputs;
    Kind expected;
};

TEST(DisplaySessionTest, WaylandWinsOverAnXWaylandDisplayAndOnlyQtOnXcbMakesAnX11Session) {
    const QString x = QStringLiteral(":0");
    const QString xcb = QStringLiteral("xcb");
    // One Wayland sign among the last three inputs is enough for wayland, even with ":0" set. x11
    // needs both a display and "xcb"; lacking either gives none.
    const Case cases[] = {
        {"an X11 login", {x, {}, QStringLiteral("x11"), xcb}, Kind::x11},
        {"startx from a console says tty", {x, {}, QStringLiteral("tty"), xcb}, Kind::x11},
        {"no session type at all (ssh -X)", {x, {}, {}, xcb}, Kind::x11},
        {"Wayland with XWayland, Qt forced onto xcb",
         {x, QStringLiteral("wayland-0"), QStringLiteral("wayland"), xcb},
         Kind::wayland},
        {"only the compositor's socket tells", {x, QStringLiteral("wayland-0"), {}, xcb}, Kind::wayland},
        {"only the session type tells", {x, {}, QStringLiteral("wayland"), xcb}, Kind::wayland},
        {"only Qt's platform tells", {x, {}, {}, QStringLiteral("wayland-egl")}, Kind::wayland},
        {"no display at all", {{}, {}, QStringLiteral("tty"), QStringLiteral("offscreen")}, Kind::none},
        {"a display, but Qt draws offscreen",
         {x, {}, QStringLiteral("x11"), QStringLiteral("offscreen")},
         Kind::none},
        {"Qt on xcb without $DISPLAY", {{}, {}, {}, xcb}, Kind::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySession::decide(c.inputs), c.expected) << c.what;
}

} // namespace
