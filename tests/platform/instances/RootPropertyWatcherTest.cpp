#include "platform/instances/RootPropertyWatcher.h"

#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace talvorn::platform {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

void pumpFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(RootPropertyWatcherTest, ReportsChangesOfWatchedPropertiesAndIgnoresOthers)
{
    TALVORN_REQUIRE_X_SERVER();
    int calls = 0;
    auto x = XcbEventDispatcher::open(*talvorn::testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    auto watcher = std::make_unique<RootPropertyWatcher>(*x, QByteArrayList{"TALVORN_TEST_WATCHED"},
                                                         [&calls] { ++calls; });

    xcb_connection_t* other = xcb_connect(talvorn::testing::xDisplay()->toLocal8Bit().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const xcb_atom_t watched = atom(other, "TALVORN_TEST_WATCHED");
    const xcb_atom_t unrelated = atom(other, "TALVORN_TEST_UNRELATED");
    const uint32_t value = 1;

    xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, unrelated, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(other);
    pumpFor(300);
    EXPECT_EQ(calls, 0);

    // Changes that arrive together are reported together; how the server spreads them over reads
    // decides how many reports a burst gives, never more than one per change.
    for (int i = 0; i < 3; ++i)
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, watched, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(other);
    pumpFor(300);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 3);

    const int reported = calls;
    watcher.reset();
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, watched, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(other);
    pumpFor(200);
    EXPECT_EQ(calls, reported);
    xcb_disconnect(other);
}

} // namespace
} // namespace talvorn::platform
