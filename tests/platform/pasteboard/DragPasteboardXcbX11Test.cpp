#include "platform/pasteboard/DragPasteboardXcb.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace talvorn::platform {
namespace {

// A drag's source takes the drag selection with the time of the press that began it, and the server
// stamps the change in that same millisecond more often than not: such an owner came after the press,
// or the island ignored a file dragged at it on a busy machine.
TEST(DragPasteboardXcbX11Test, AnOwnerOfThePresssOwnMillisecondCountsAsAfterIt) {
    TALVORN_REQUIRE_X_SERVER();
    const std::unique_ptr<DragPasteboardXcb> drags = DragPasteboardXcb::open();
    ASSERT_TRUE(drags);
    testing::OtherXClient source;
    xcb_connection_t* c = source.connection();
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    ASSERT_TRUE(version);
    std::free(version);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "XdndSelection";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_TRUE(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // The source hears its own change, to learn the millisecond the server gave it.
    xcb_xfixes_select_selection_input(c, window, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    const quint64 before = drags->changeCount();
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    source.sync();
    const quint8 firstEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
    quint32 stamped = 0;
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
                stamped = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->timestamp;
            std::free(event);
        }
        return stamped != 0 && drags->changeCount() == before + 1;
    }, 10000)) << "the change of owner was never heard";

    EXPECT_EQ(drags->changeCountAt(stamped), before) << "a press in the owner's own millisecond";
    EXPECT_EQ(drags->changeCountAt(stamped - 1), before);
    EXPECT_EQ(drags->changeCountAt(stamped + 1), before + 1) << "a press after the owner came";
    xcb_destroy_window(c, window);
    source.sync();
}

} // namespace
} // namespace talvorn::platform
