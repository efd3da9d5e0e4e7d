#include "platform/Platform.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTest>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace talvorn::platform {

namespace {

using PasteKeys = KeySenderXtest::PasteKeys;

// Offers the clipboard as PRIMARY and waits for the answer, the event loop turning.
bool lend(Pasteboard& board) {
    std::optional<bool> lent;
    board.offerClipboardAsPrimary([&lent](bool answer) { lent = answer; });
    return QTest::qWaitFor([&] { return lent.has_value(); }, 5000) && *lent;
}

} // namespace

TEST(KeySenderXtestTest, EachWindowClassPastesWithTheKeyItBindsByDefault) {
    const struct {
        const char* windowClass;
        PasteKeys keys;
    } cases[] = {
        {"XTerm", PasteKeys::shiftInsert},         {"UXTerm", PasteKeys::shiftInsert},
        {"URxvt", PasteKeys::shiftInsert},         {"Gnome-terminal", PasteKeys::controlShiftV},
        {"konsole", PasteKeys::controlShiftV},     {"kitty", PasteKeys::controlShiftV},
        {"firefox-esr", PasteKeys::controlV},      {"Wish", PasteKeys::controlV},
        {"", PasteKeys::controlV},                 {"mlterm", PasteKeys::shiftInsert},
        // Plasma's Konsole names itself by its desktop file; xedit's Xaw text binds no paste key.
        {"org.kde.konsole", PasteKeys::controlShiftV}, {"Xedit", PasteKeys::none},
    };
    for (const auto& item : cases)
        EXPECT_EQ(KeySenderXtest::pasteKeysOf(QString::fromLatin1(item.windowClass)), item.keys) << item.windowClass;
}

// Keys the user typed while an expansion held the keyboard come out as typed, whatever the user's
// modifiers did meanwhile: a Shift whose press or release went to the window while the keyboard was let
// go for our own keys, a key whose release went there, AltGr, and the locks left alone.
TEST(KeySenderXtestTest, EachHeldKeyIsTypedAgainWithTheModifiersItWasTypedWith) {
    using Key = KeySenderXtest::HeldKey;
    constexpr quint32 shiftL = 50, shiftR = 62, control = 37, altGr = 92, super = 133, b = 56, c = 54, v = 55, space = 65;
    KeySenderXtest::ModifierMap modifiers;
    modifiers[0] = {shiftL, shiftR};
    modifiers[1] = {66};
    modifiers[2] = {control, 105};
    modifiers[3] = {64};
    modifiers[4] = {77};
    modifiers[6] = {super};
    modifiers[7] = {altGr};
    const auto press = [](quint32 code, quint16 state = 0) { return Key{true, code, state}; };
    const auto release = [](quint32 code, quint16 state = 0) { return Key{false, code, state}; };
    const struct {
        const char* what;
        QList<Key> held;
        quint16 stateNow;
        QList<quint32> downNow;
        QList<Key> replay;
    } cases[] = {
        {"Shift went down before the hold or while it let go, and came up before the replay",
         {press(b, 0x1), release(b, 0x1), release(shiftL, 0x1)}, 0, {},
         {press(shiftL), press(b), release(b), release(shiftL)}},
        {"Shift went down in the hold and is still held at the replay",
         {press(shiftL), press(b, 0x1), release(b, 0x1)}, 0x1, {},
         {press(b), release(b)}},
        {"Shift went up while the keyboard was let go: the letter keeps it, the next one does not",
         {press(shiftL), press(b, 0x1), release(b, 0x1), press(c), release(c)}, 0, {},
         {press(shiftL), press(b), release(b), release(shiftL), press(c), release(c)}},
        {"a capital typed whole in the hold",
         {press(shiftL), press(b, 0x1), release(b, 0x1), release(shiftL, 0x1)}, 0, {},
         {press(shiftL), press(b), release(b), release(shiftL)}},
        {"a small letter while nothing is held", {press(b), release(b)}, 0, {}, {press(b), release(b)}},
        {"a key's release whose press came before the hold", {release(b)}, 0, {}, {}},
        {"a press whose release the hold never saw (up while the keyboard was let go): typed whole",
         {press(space)}, 0, {}, {press(space), release(space)}},
        {"a key still down: let up, then typed whole, as the window would have typed it on its press",
         {press(space), press(b), release(b)}, 0, {space}, {release(space), press(space), release(space), press(b), release(b)}},
        {"the same key twice, its first release unseen", {press(c), press(c), release(c)}, 0, {},
         {press(c), release(c), press(c), release(c)}},
        {"a modifier tapped alone", {press(super), release(super, 0x40)}, 0, {}, {press(super), release(super)}},
        {"Caps Lock and Num Lock on: they are never pressed", {press(b, 0x12), release(b, 0x12)}, 0, {},
         {press(b), release(b)}},
        {"a character typed with AltGr", {press(altGr), press(c, 0x80), release(c, 0x80), release(altGr, 0x80)}, 0, {},
         {press(altGr), press(c), release(c), release(altGr)}},
        {"a shortcut with Control and Shift", {press(control), press(shiftL, 0x4), press(v, 0x5), release(v, 0x5), release(shiftL, 0x5),
                                               release(control, 0x4)}, 0, {},
         {press(shiftL), press(control), press(v), release(v), release(control), release(shiftL)}},
    };
    for (const auto& item : cases) {
        const QList<quint32> down = item.downNow;
        EXPECT_EQ(KeySenderXtest::replayOf(item.held, modifiers, item.stateNow, [&down](quint32 code) { return down.contains(code); }),
                  item.replay)
            << item.what;
    }
}

// The text offered as PRIMARY for a terminal's paste key goes, and the user's own selection comes back.
TEST(KeySenderXtestTest, TheUsersSelectionComesBackOnPrimaryOnceTheOfferIsGivenBack) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed; scripts/install-deps installs it");
    const auto primary = [] {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
        return xclip.waitForFinished(5000) ? xclip.readAllStandardOutput() : QByteArray("(no answer)");
    };
    // The user selected words in another program, which keeps serving them.
    QProcess selecting;
    selecting.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"),
                                              QStringLiteral("-quiet")});
    ASSERT_TRUE(selecting.waitForStarted(5000));
    selecting.write("the user's words");
    selecting.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return primary() == QByteArrayLiteral("the user's words"); }, 5000));
    auto board = PasteboardXcb::open();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("pasted text")}}}));
    ASSERT_TRUE(lend(*board));
    EXPECT_EQ(primary(), QByteArrayLiteral("pasted text"));
    // A second offer before the give-back keeps the user's words, not the first offer.
    ASSERT_TRUE(lend(*board));
    ASSERT_TRUE(board->givePrimaryBack());
    EXPECT_EQ(primary(), QByteArrayLiteral("the user's words"));
    EXPECT_FALSE(board->givePrimaryBack()) << "nothing is given back twice";
    selecting.kill();
    selecting.waitForFinished(2000);
}

// What a stock xterm reads on Shift+Insert: the PRIMARY selection, which then holds the clipboard's text.
TEST(KeySenderXtestTest, TheClipboardOfferedAsPrimaryIsWhatASelectionReaderGets) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed; scripts/install-deps installs it");
    auto board = PasteboardXcb::open();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("both selections")}}}));
    const qint64 count = board->changeCount();
    ASSERT_TRUE(lend(*board));
    EXPECT_EQ(board->changeCount(), count);
    for (const char* selection : {"primary", "clipboard"}) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
        // The event loop is not needed: the clipboard serves from its own thread.
        ASSERT_TRUE(xclip.waitForFinished(5000));
        EXPECT_EQ(xclip.readAllStandardOutput(), QByteArrayLiteral("both selections")) << selection;
    }
    // Another program selecting text takes PRIMARY; the clipboard stays ours.
    QProcess select;
    select.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")});
    ASSERT_TRUE(select.waitForStarted(5000));
    select.write("selected elsewhere");
    select.closeWriteChannel();
    QProcess read;
    for (int attempt = 0; attempt < 50; ++attempt) {
        read.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
        read.waitForFinished(5000);
        if (read.readAllStandardOutput() == QByteArrayLiteral("selected elsewhere"))
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(board->string(), QStringLiteral("both selections"));
    select.kill();
    select.waitForFinished(2000);
}

} // namespace talvorn::platform

namespace talvorn::platform {

namespace {

constexpr const char* headStartChild = "TALVORN_PLATFORM_HEAD_START_X11_CHILD";

} // namespace

TEST(PlatformHeadStartX11Test, KeysSentByTheSenderOpenedBeforeTheApplicationAreKnownToTheListenersLedger) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(headStartChild))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(headStartChild,
                                       QStringLiteral("PlatformHeadStartX11Child.TheHeadStartsSender*"));
}

TEST(PlatformHeadStartX11Test, ShiftHeldAtLaunchIsReadAsTheSharedConnectionOpens) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(headStartChild))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(headStartChild, QStringLiteral("PlatformHeadStartX11Child.ShiftHeld*"));
}

// The clipboard's and the typed keys' connections are opened before the application object, as the
// program opens them; a key the sender sends must be found in the ledger the listener reads, or the
// typing features would take TALVORN's own keys for the user's.
TEST(PlatformHeadStartX11Child, TheHeadStartsSenderAndTheProbesListenerShareOneLedger) {
    if (!qEnvironmentVariableIsSet(headStartChild))
        GTEST_SKIP() << "runs in the child process of PlatformHeadStartX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const Paths paths = Paths::under(root.path());
    Platform platform = Platform::probe(paths, Platform::startProbing(paths));
    ASSERT_TRUE(platform.x11) << "the probe found no X session";
    ASSERT_NE(dynamic_cast<PasteboardXcb*>(platform.pasteboard.get()), nullptr)
        << "the clipboard opened in the head start is the platform's";
    ASSERT_NE(dynamic_cast<KeySenderXtest*>(platform.keySender.get()), nullptr)
        << "the key sender opened in the head start is the platform's";
    ASSERT_TRUE(platform.keySender->canPostKeys());
    // Shift alone types nothing into whatever has the focus on this display.
    const std::optional<quint32> shift = platform.keySender->keyCodeForSymbol(XKB_KEY_Shift_L);
    ASSERT_TRUE(shift);
    platform.keySender->postKeyPress(*shift, {}, InjectionMark::typingShortcut);
    InjectionMark claimed = InjectionMark::none;
    EXPECT_TRUE(talvorn::testing::waitUntil(
        [&] { return (claimed = platform.injectionLedger->claim(*shift)) != InjectionMark::none; }, 3000))
        << "the sent key is not in the platform's ledger";
    EXPECT_EQ(claimed, InjectionMark::typingShortcut);
    EXPECT_EQ(platform.injectionLedger->claim(*shift), InjectionMark::none) << "a sent key is claimed once";
}

// Whether Shift is held is asked once the settings can be read, after Qt's start; the head start
// reads it as it opens the shared connection. The first ask must be that reading, and a later one the
// server's answer then, or safe mode would be chosen from a stale state for the rest of the run.
TEST(PlatformHeadStartX11Child, ShiftHeldAsTheHeadStartOpensIsTheFirstAnswerOnly) {
    if (!qEnvironmentVariableIsSet(headStartChild))
        GTEST_SKIP() << "runs in the child process of PlatformHeadStartX11Test, on the xcb platform";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> hold(c, &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    // The first row of the modifier map is Shift.
    ASSERT_TRUE(mapping && mapping->keycodes_per_modifier > 0);
    const xcb_keycode_t shift = xcb_get_modifier_mapping_keycodes(mapping.get())[0];
    ASSERT_NE(shift, 0);
    const auto send = [&](uint8_t type) {
        xcb_test_fake_input(c, type, shift, XCB_CURRENT_TIME, root, 0, 0, 0);
        // A round trip, so the server has taken the event before anyone asks it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Paths paths = Paths::under(folder.path());
    send(XCB_KEY_PRESS);
    Platform::HeadStart head = Platform::startProbing(paths);
    // The head start has opened its connection and asked by the time the probe takes it over.
    Platform platform = Platform::probe(paths, std::move(head));
    send(XCB_KEY_RELEASE);
    ASSERT_TRUE(platform.x11) << "the probe found no X session";
    EXPECT_TRUE(platform.keyboardState->isShiftHeld()) << "the launch's answer is the head start's reading";
    EXPECT_FALSE(platform.keyboardState->isShiftHeld()) << "a later ask is the server's answer now";
}

// A terminal of a name on no list (xterm under another class, as pterm or any new one would be) is
// told by the pseudo-terminal it holds: its paste key is a terminal's, never Control+V.
TEST(KeySenderXtestTest, ATerminalOfAnUnknownNameIsToldByThePseudoTerminalItHolds) {
    TALVORN_REQUIRE_X_SERVER();
    EXPECT_FALSE(KeySenderXtest::holdsTerminalMaster(QCoreApplication::applicationPid())) << "this test is no terminal";
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm or xdotool is not installed; scripts/install-deps installs them");
    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-class"), QStringLiteral("Zterm"), QStringLiteral("-e"), QStringLiteral("sleep 30")});
    ASSERT_TRUE(terminal.waitForStarted(5000));
    QProcess activate;
    activate.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(terminal.processId()), QStringLiteral("--class"),
                                               QStringLiteral("Zterm"), QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    ASSERT_TRUE(activate.waitForFinished(10000) && activate.exitCode() == 0) << "the terminal's window never came forward";
    EXPECT_TRUE(KeySenderXtest::holdsTerminalMaster(terminal.processId()));
    auto keys = KeySenderXtest::open(std::make_shared<InjectionLedger>());
    ASSERT_TRUE(keys);
    EXPECT_EQ(KeySenderXtest::pasteKeysOf(QStringLiteral("Zterm")), PasteKeys::controlV) << "the name alone tells nothing";
    const KeySender::Chord chord = keys->pasteChord();
    EXPECT_TRUE(chord.terminal);
    EXPECT_NE(chord.modifiers, KeyModifiers(KeyModifier::control)) << "Control+V would reach the shell";
    terminal.kill();
    terminal.waitForFinished(2000);
}

} // namespace talvorn::platform
