/*
 * Proves against a real X server that the window arrangement keys are grabbed while window
 * management is on and released once it goes off. The model gets a real hot key backend on one X
 * connection, with fakes for the rest of what it needs, and a second X client tries to grab the
 * same chord. The second client's result shows what the server holds, not just what the model
 * believes.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/vocabulary/DefaultWindowShortcuts.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "platform/Platform.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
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
constexpr int badAccess = OtherXClient::badAccess;

TEST(AppModelHotKeysX11Test, TheArrangementKeysAreHeldWhileWindowManagementIsOnAndFreedWhenItGoesOff) {
    TALVORN_REQUIRE_X_SERVER();
    // The display name is dereferenced unchecked, so the X server requirement above has to stay
    // first.
    const QString display = *xDisplay();
    // Declared before the platform and the model, so the connection is destroyed after the hot key
    // backend that refers to it.
    auto x = platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value()) << "no X connection";

    auto defaults = std::make_shared<platform::FakeDefaults>();
    // Stored before the model is built, so window management is on from the start; toList() turns
    // the string list into a list of variants.
    defaults->setValue(QStringLiteral("talvorn.enabledModules"),
                       QVariant(QStringList{QStringLiteral("WIN")}).toList());
    platform::Platform platform;
    platform.defaults = defaults;
    platform.hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>(true);
    auto service = std::make_unique<GlobalHotKeyService>(*platform.hotKeys);
    // Kept because the service itself is moved into the model below; valid as long as the model
    // holds it.
    GlobalHotKeyService* windowKeys = service.get();
    HangWatchdog watchdog;
    AppModel model(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(defaults),
        .platform = platform,
        .watchdog = &watchdog,
        .hotKeyService = std::move(service),
        .fansReadable = false,
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.moduleState(TalvornModule::windows)->isEnabled);
    ASSERT_EQ(model.windowShortcuts(), defaultWindowShortcuts());

    OtherXClient other(display);
    // The model arranges the frontmost window on a press, so the keys are TALVORN's.
    ASSERT_TRUE(windowKeys->actionHandler());
    EXPECT_EQ(model.windowShortcutState(WindowArrangement::leftHalf), GlobalHotKeyRegistrationState::active);
    // X lets one client at a time hold a passive grab on a key and modifier pair, and answers a
    // second client with BadAccess.
    EXPECT_EQ(other.grab(XK_Left, chordMask), badAccess);

    // With window management off, a press would do nothing: another program may have the keys.
    model.setModuleEnabled(TalvornModule::windows, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(other.grab(XK_Left, chordMask), 0) << "TALVORN held a key whose press would do nothing";
    // Given back so the test leaves no grab of its own on the server.
    other.ungrab(XK_Left, chordMask);
}

} // namespace
} // namespace talvorn::testing
