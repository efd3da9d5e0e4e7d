#include "TALVORN/devices/radial/RadialController.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/clipboard/snippets/XtermTyping.h"
#include "tests/shell/model/AppModelTestSupport.h"
#include "tests/support/OtherXClient.h"

#include <QElapsedTimer>
#include <QTest>

namespace talvorn::testing {
namespace {

constexpr xcb_keysym_t altRight = 0xffea;

class AppModelRadialX11Test : public AppModelTest {};

// The whole way a Type Text slice goes on a real X server: the terminal's own ring opened by the held
// key over it, a dwell into a smaller ring, the slice chosen by letting go, the text pasted into the
// terminal through the clipboard, and the user's own copy back on the clipboard afterwards.
TEST_F(AppModelRadialX11Test, ATypeTextSliceTypesIntoTheTerminalInFrontAndTheUsersClipboardComesBack) {
    TALVORN_REQUIRE_X_SERVER();
    XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");

    // Another client holds the user's clipboard.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));

    auto x = platform::XcbEventDispatcher::open(*xDisplay());
    ASSERT_TRUE(x.has_value());
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform.globalInput = std::make_unique<platform::GlobalInputXcb>(*x);
    platform.keySender = platform::KeySenderXtest::open(ledger);
    platform.pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(platform.keySender && platform.pasteboard);
    // The terminal's window, found in front through the real focus, is the "xterm" application.
    const quint32 terminal = platform.keySender->focusedWindow();
    ASSERT_NE(terminal, 0u);
    auto identity = std::make_unique<platform::FakeApplicationIdentity>();
    identity->setWindow(terminal, QStringLiteral("xterm"));
    platform.applicationIdentity = std::move(identity);
    auto model = makeModel();
    settle();

    RadialController& radial = model->radial();
    radial.update([](RadialPreferences& preferences) {
        RadialItem greeting{QUuid::createUuid(), QStringLiteral("Greeting"), QStringLiteral("text.cursor"),
                            {RadialAction{RadialAction::TypeText{QStringLiteral("Grüße aus dem Ring")}}}, std::nullopt};
        RadialItem words{QUuid::createUuid(), QStringLiteral("Words"), QStringLiteral("text.bubble"), {},
                         std::vector{greeting, RadialItem::fromCommand(RadialCommand::lockScreen)}};
        preferences.enabled = true;
        preferences.menus = {RadialMenu{QUuid::createUuid(), std::nullopt, std::nullopt,
                                        {RadialItem::fromCommand(RadialCommand::keepAwake),
                                         RadialItem::fromCommand(RadialCommand::lockScreen)}},
                             RadialMenu{QUuid::createUuid(), QStringLiteral("xterm"), QStringLiteral("XTerm"),
                                        {words, RadialItem::fromCommand(RadialCommand::keepAwake)}}};
    });

    OtherXClient person;
    const auto warp = [&](QPoint point) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(person.connection())).data;
        xcb_warp_pointer(person.connection(), XCB_NONE, screen->root, 0, 0, 0, 0, qint16(point.x()), qint16(point.y()));
        person.sync();
    };
    warp({500, 400});
    QTest::qWait(50);
    QElapsedTimer held;
    held.start();
    person.key(altRight, true);
    person.sync();
    ASSERT_TRUE(waitUntil([&] { return radial.isShown(); }, 3000)) << "the ring opening";
    // The hold delay is 0.22 s; a coarse timer may fire up to 5 % early.
    EXPECT_GE(held.elapsed(), 209) << "before the hold delay";
    EXPECT_EQ(radial.ringCenter(), QPointF(500, 400));
    ASSERT_FALSE(radial.state().items.empty());
    EXPECT_EQ(radial.state().items.front().title, QStringLiteral("Words")) << "not the terminal's own ring";
    warp({500, 320});
    ASSERT_TRUE(waitUntil([&] { return radial.state().hovered == 0; }, 2000)) << "the Words slice lit";
    // Resting on it past the dwell, the next small motion opens its smaller ring.
    QTest::qWait(550);
    warp({501, 318});
    ASSERT_TRUE(waitUntil([&] { return radial.state().depth == 1; }, 2000)) << "the dwell opening the smaller ring";
    warp({500, 321});
    ASSERT_TRUE(waitUntil([&] { return radial.state().hovered == 0; }, 2000)) << "the Greeting slice lit";
    EXPECT_EQ(radial.state().items.front().title, QStringLiteral("Greeting"));
    person.key(altRight, false);
    person.sync();
    ASSERT_TRUE(waitUntil([&] { return !radial.isShown(); }, 2000));

    // The text goes on the clipboard for the paste; the user's copy comes back once xterm fetched it,
    // and the line typed on afterwards holds the text where the paste put it.
    ASSERT_TRUE(waitUntil([&] { return user->string() == QStringLiteral("Grüße aus dem Ring"); }, 3000))
        << "the text never went on the clipboard";
    EXPECT_TRUE(waitUntil([&] { return user->string() == QStringLiteral("the user's copy"); }, 8000))
        << "the user's clipboard never came back";
    xterm.type(QStringLiteral("!"));
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("Grüße aus dem Ring!"));
    EXPECT_EQ(user->string(), QStringLiteral("the user's copy"));
}

} // namespace
} // namespace talvorn::testing
