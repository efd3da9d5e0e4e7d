/*
 * Checks that trust in arranging other windows is derived from the X properties a window manager
 * sets, by writing those properties and asking again after each change. StandInRoot writes them
 * through its own connection, while the object under test reads through another, so each write
 * must have reached the server before the next question. Answers follow the properties as they are
 * when asked, except that a reason read at launch serves the first one. Further tests cover a real
 * Openbox, a null connection, sessions without X11 and the fake.
 */
#include "platform/accessibility/AccessibilityTrustX11.h"

#include "platform/accessibility/AccessibilityTrustUnsupported.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

using talvorn::platform::AccessibilityTrustUnsupported;
using talvorn::platform::AccessibilityTrustX11;
using talvorn::platform::FakeAccessibilityTrust;

namespace {

// Unmapped windows of our own that play the root and the window manager's check window, so the
// real root of a shared server is never touched.
class StandInRoot {
public:
    explicit StandInRoot(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        // Neither window has properties yet, so a fresh object looks like a server on which no
        // window manager runs.
        root = newWindow();
        check = newWindow();
    }
    // Closing the connection makes the server destroy the windows created through it, so none of
    // them needs its own cleanup.
    ~StandInRoot() { xcb_disconnect(m_connection); }

    xcb_window_t newWindow() {
        const xcb_window_t window = xcb_generate_id(m_connection);
        // An input-only window must have depth 0 and border width 0, or the server refuses it. It
        // shows nothing but can still carry properties, which is all these tests need.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        sync();
        return window;
    }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(m_connection, window);
        sync();
    }
    // The 0 passed as only_if_exists lets the server create an unknown atom, so a property can be
    // named here before any window manager has used it. Without a reply the result is
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }
    void setWindow(xcb_window_t on, const char* property, xcb_window_t value) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, on, atom(property), XCB_ATOM_WINDOW, 32, 1,
                            &value);
        sync();
    }
    void setSupported(const std::vector<const char*>& names) {
        std::vector<xcb_atom_t> atoms;
        for (const char* name : names)
            atoms.push_back(atom(name));
        // Replacing the property drops the names of an earlier call, which is how a test withdraws
        // a capability that was announced before.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM,
                            32, uint32_t(atoms.size()), atoms.data());
        sync();
    }

    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t check = XCB_WINDOW_NONE;

private:
    // XCB only queues requests. Asking for a reply flushes the queue, and since the server handles
    // one connection's requests in order, the reply shows that the earlier ones are done. Without
    // this wait the other connection could still read the old properties. The reply's content does
    // not matter and is just freed.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
};

const QString noManager = QStringLiteral("No window manager that follows the EWMH standard is running, so "
                                         "TALVORN cannot arrange other applications' windows.");
const QString managerRefuses =
    QStringLiteral("The window manager does not let other programs activate, move and resize "
                   "windows, so TALVORN cannot arrange other applications' windows.");

TEST(AccessibilityTrustX11Test, trustFollowsTheWindowManagersAnnouncements) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    StandInRoot x(display);
    auto connection = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(connection.has_value());
    AccessibilityTrustX11 trust(*connection, x.root);

    EXPECT_FALSE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(), noManager);

    x.setWindow(x.root, "_NET_SUPPORTING_WM_CHECK", x.check);
    x.setSupported({"_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW"});
    // The root names a check window and both capabilities are listed, yet the answer is still that
    // no manager runs: the root property alone could be left over from one that ended.
    EXPECT_EQ(trust.unsupportedReason(), noManager) << "the check window must name itself back";

    x.setWindow(x.check, "_NET_SUPPORTING_WM_CHECK", x.check);
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(), QString());

    // _NET_MOVERESIZE_WINDOW is gone from the list while the check window stays valid, so the
    // reason changes from a missing manager to one that refuses.
    x.setSupported({"_NET_ACTIVE_WINDOW", "_NET_WM_NAME"});
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(), managerRefuses);

    // Order and extra entries must not matter: the two needed names now stand fourth and second of
    // four.
    x.setSupported({"_NET_WM_NAME", "_NET_MOVERESIZE_WINDOW", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW"});
    EXPECT_TRUE(trust.isTrusted());

    // Another manager took over: its own check window is asked, not the one the last answer found.
    const xcb_window_t next = x.newWindow();
    x.setWindow(x.root, "_NET_SUPPORTING_WM_CHECK", next);
    EXPECT_FALSE(trust.isTrusted()) << "the new check window does not name itself yet";
    x.setWindow(next, "_NET_SUPPORTING_WM_CHECK", next);
    EXPECT_TRUE(trust.isTrusted());
    // The first check window still names itself from before, so pointing the root back at it is
    // enough.
    x.setWindow(x.root, "_NET_SUPPORTING_WM_CHECK", x.check);
    EXPECT_TRUE(trust.isTrusted());

    // The window manager went away and left its root property behind.
    x.destroy(x.check);
    // The root still holds the destroyed window's id and the full capability list, so only the
    // failed look at that window can turn the answer to no manager.
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(), noManager);
}

TEST(AccessibilityTrustX11Test, theReadingAtLaunchIsTheFirstAnswerOnly) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    StandInRoot x(display);
    x.setWindow(x.root, "_NET_SUPPORTING_WM_CHECK", x.check);
    x.setWindow(x.check, "_NET_SUPPORTING_WM_CHECK", x.check);
    x.setSupported({"_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW"});
    auto connection = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(connection.has_value());
    // Read at launch with no manager yet; one started since is seen by the next ask.
    AccessibilityTrustX11 trust(*connection, x.root, noManager);
    // The properties were complete before this object was made, so this reason can only be the one
    // handed in. It is used up here, and the next two questions look at the server.
    EXPECT_EQ(trust.unsupportedReason(), noManager);
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(trust.isTrusted());

    // The reading at launch is the same check: on the stand-in root through a connection of its own.
    const auto own = talvorn::platform::XcbConnection::open(display);
    ASSERT_TRUE(own.has_value());
    // What the real root says depends on where the tests run, so only the agreement of both ways
    // of asking is checked, not a particular reason.
    EXPECT_EQ(AccessibilityTrustX11::readAtLaunch(*own), AccessibilityTrustX11(*connection).unsupportedReason())
        << "on the real root, both ask the same server";
}

// The name the running window manager announces on its check window, if any.
QString windowManagerName(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    QString name;
    auto* check = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // The request asks for one 32-bit unit, so a window id gives 4 bytes. An absent property or
    // one of another type gives 0 bytes, and the name stays empty.
    if (check && xcb_get_property_value_length(check) == 4) {
        const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(check));
        // The length counts 32-bit units, so 64 reads at most 256 bytes of the name. There is no
        // reply if the check window no longer exists.
        auto* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 64),
            nullptr);
        if (reply)
            name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                     xcb_get_property_value_length(reply));
        free(reply);
    }
    free(check);
    xcb_disconnect(connection);
    return name;
}

TEST(AccessibilityTrustX11Test, openboxOnTheRealRootIsTrusted) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *talvorn::testing::xDisplay();
    // An empty name, meaning no manager or one without a name, also ends here, because the
    // expectation below holds for Openbox only.
    if (windowManagerName(display) != QLatin1String("Openbox"))
        TALVORN_SKIP_UNLESS_REQUIRED("Openbox is not the running window manager; `make test` starts it.");
    auto connection = talvorn::platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(connection.has_value());
    AccessibilityTrustX11 trust(*connection);
    EXPECT_TRUE(trust.isTrusted()) << trust.unsupportedReason().toStdString();
}

TEST(AccessibilityTrustX11Test, withoutAConnectionThereIsNoTrustAndASentenceWhy) {
    AccessibilityTrustX11 trust(nullptr);
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_EQ(trust.unsupportedReason(),
              QStringLiteral(
                  "TALVORN cannot reach the X server, so it cannot arrange other applications' windows."));

    AccessibilityTrustUnsupported unsupported;
    // Asking for trust must change nothing here, as the session type rules it out.
    unsupported.requestTrust();
    EXPECT_FALSE(unsupported.isTrusted());
    EXPECT_EQ(
        unsupported.unsupportedReason(),
        QStringLiteral("TALVORN can arrange other applications' windows only in an X11 session, and this "
                       "session is not one."));
}

// The fake keeps its answer and its reason in step: there is a reason while it is untrusted and
// none once it is trusted. Requests are counted, two calls giving 2, and the test grants trust
// through setTrusted.
TEST(FakeAccessibilityTrustTest, isSettableAndCountsRequests) {
    FakeAccessibilityTrust trust(false);
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_FALSE(trust.unsupportedReason().isEmpty());
    trust.requestTrust();
    trust.requestTrust();
    EXPECT_EQ(trust.requestCount(), 2);
    trust.setTrusted(true);
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(trust.unsupportedReason().isEmpty());
}

} // namespace
