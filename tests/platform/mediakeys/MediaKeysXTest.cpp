#include "platform/mediakeys/MediaKeysXtest.h"

#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace talvorn::platform {
namespace {

constexpr xcb_keysym_t audioPlay = 0x1008FF14;
constexpr xcb_keysym_t audioNext = 0x1008FF17;

TEST(MediaKeysXTest, AClientGrabbingTheKeySeesOnePressAndOneReleasePerSend) {
    const auto display = testing::xDisplay();
    if (!display)
        TALVORN_SKIP_UNLESS_REQUIRED("No X server; `make test` starts one.");
    testing::OtherXClient client(*display);
    const xcb_keycode_t play = client.keycode(audioPlay);
    const xcb_keycode_t next = client.keycode(audioNext);
    ASSERT_NE(play, 0) << "the server's keyboard map has XF86AudioPlay";
    ASSERT_EQ(client.grab(audioPlay, 0), 0);
    ASSERT_EQ(client.grab(audioNext, 0), 0);
    auto keys = MediaKeysXtest::open(*display);
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->canPostKeys());
    EXPECT_TRUE(keys->post(MediaKeys::Key::playPause));
    EXPECT_TRUE(keys->post(MediaKeys::Key::playPause));
    EXPECT_TRUE(keys->post(MediaKeys::Key::next));

    QList<std::pair<uint8_t, xcb_keycode_t>> events;
    QElapsedTimer clock;
    clock.start();
    while (events.size() < 6 && clock.elapsed() < 3000) {
        client.sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.connection())) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
                events.append({type, reinterpret_cast<xcb_key_press_event_t*>(event)->detail});
            std::free(event);
        }
    }
    const QList<std::pair<uint8_t, xcb_keycode_t>> expected{
        {XCB_KEY_PRESS, play}, {XCB_KEY_RELEASE, play}, {XCB_KEY_PRESS, play},
        {XCB_KEY_RELEASE, play}, {XCB_KEY_PRESS, next}, {XCB_KEY_RELEASE, next}};
    EXPECT_EQ(events, expected) << "waited 3 s for the grabbing client's key events";
    client.ungrab(audioPlay, 0);
    client.ungrab(audioNext, 0);
}

} // namespace
} // namespace talvorn::platform
