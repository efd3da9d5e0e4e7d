/*
 * Checks against a real X server that TALVORN grabs its window keys only once something handles a
 * press. The model gets real hot keys over one connection, and a second client on its own
 * connection tries to grab the same chords. X lets one client hold a given grab, so the second
 * client's error code shows who has the key. The test looks first without a handler and then with
 * one.
 */
#include "TALVORN/app/model/AppModel.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/hotkeys/DefaultWindowShortcuts.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "platform/Platform.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFuture>
#include <QVariantList>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace talvorn::testing {
namespace {

// Ctrl+Alt+Super as the X server's default modifier map places them: the built-in window chord.
constexpr quint16 chordMask = XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL;
// The X protocol's BadAccess, returned when another client already holds the same key grab.
constexpr int badAccess = 10;

// Another X client that wants the same keys for itself.
class OtherClient {
public:
    // Opens a separate connection, because a grab conflicts only between different clients. The
    // symbols and the root window are both obtained through the connection, so it has to come
    // first.
    explicit OtherClient(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    // The symbol table was allocated on the connection, so it is freed before disconnecting.
    ~OtherClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // A copy would free the symbols and close the connection a second time.
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // The X error code, 0 when the grab was taken.
    int grab(xcb_keysym_t keysym) {
        // The checked request and xcb_request_check wait for the server's verdict, and a null
        // error means the grab succeeded.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, chordMask, keycode(keysym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(xcb_keysym_t keysym) {
        xcb_ungrab_key(m_connection, keycode(keysym), m_root, chordMask);
        // Ungrabbing sends no reply. The server handles a connection's requests in order, so
        // waiting for the answer to this later one proves that the key is free before another
        // client asks for it.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        // One keysym can sit on several keys. The first is used, and the returned list belongs to
        // the caller.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    // Must stay above the other two members, which are initialised from it in declaration order.
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

TEST(AppModelHotKeysX11Test, WithWindowManagementOnButNoPressHandlerAnotherClientTakesTheArrangementKeys) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *xDisplay();
    auto x = platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value()) << "no X connection";

    auto defaults = std::make_shared<platform::FakeDefaults>();
    // Turns on the windows module before the model reads its settings, stored as a list of
    // variants rather than as a string list.
    defaults->setValue(QStringLiteral("talvorn.enabledModules"),
                       QVariant(QStringList{QStringLiteral("WIN")}).toList());
    platform::Platform platform;
    platform.defaults = defaults;
    platform.hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>(true);
    auto service = std::make_unique<GlobalHotKeyService>(*platform.hotKeys);
    // Kept because the service is moved into the model below, while the test still has to set a
    // handler on it later.
    GlobalHotKeyService* windowKeys = service.get();
    HangWatchdog watchdog;
    AppModel model(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(defaults),
        .platform = platform,
        .safeMode = std::nullopt,
        .watchdog = &watchdog,
        .frontmostWindowProvider = {},
        .hotKeyService = std::move(service),
        .regionRegistry = {},
        .fansReadable = false,
    });
    // Runs the work queued while the model started. Otherwise the keys might look free only
    // because no shortcut pass had happened yet.
    QCoreApplication::processEvents();
    // With the module on and the default shortcuts in place, the missing handler is the remaining
    // reason for the keys to be free.
    ASSERT_TRUE(model.moduleState(TalvornModule::windows)->isEnabled);
    ASSERT_EQ(model.windowShortcuts(), defaultWindowShortcuts());

    OtherClient other(display);
    EXPECT_EQ(other.grab(XK_Left), 0) << "TALVORN held a key whose press would do nothing";
    EXPECT_EQ(other.grab(XK_Return), 0);
    // The other client must let go, or its own grabs would keep TALVORN from taking the keys in
    // the second half.
    other.ungrab(XK_Left);
    other.ungrab(XK_Return);

    // With a handler the same keys are TALVORN's, which shows that the check above can fail.
    windowKeys->setActionHandler([](WindowArrangement) { return QtFuture::makeReadyFuture(); });
    // The pass is only scheduled here; processing events runs it, and then the shortcut state can
    // be read.
    model.scheduleGlobalShortcutPass();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.windowShortcutState(WindowArrangement::leftHalf), GlobalHotKeyRegistrationState::active);
    // The same grab that returned 0 earlier now fails, so the earlier result really depended on
    // the handler.
    EXPECT_EQ(other.grab(XK_Left), badAccess);
}

} // namespace
} // namespace talvorn::testing
