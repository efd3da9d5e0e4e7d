/*
 * Runs the shortcuts page's model against a real X server: keys applied on the page are grabbed
 * there, xdotool presses them, and the tests wait for the arrangement handler or for a saved
 * screenshot. A second X client tries to grab the same keys, which shows from outside whether they
 * are held. The hot keys and the screen capture are real, while settings, running applications and
 * accessibility trust are fakes. The server is shared with other tests, so each test starts
 * without the built-in keys and gives its own back at the end.
 */
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerModel.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "platform/Platform.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeAccessibilityTrust.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantList>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace talvorn::testing {
namespace {

using A = ShortcutActionID;
using State = GlobalHotKeyRegistrationState;

// The modifiers as the page stores them. chordMask has to name the same three for the other
// client, or its grabs would be for different keys and prove nothing.
constexpr quint64 chord = ShortcutModifiers::command | ShortcutModifiers::option | ShortcutModifiers::control;
// Super, Alt and Control as the X server's default modifier map places them.
constexpr quint16 chordMask = XCB_MOD_MASK_4 | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL;
// What a grab by the other client returns when someone else already holds the keys; 0 means that
// it got them.
constexpr int badAccess = OtherXClient::badAccess;

// Runs the event loop in short slices until the condition holds or the time is up, because key
// events and signals arrive only while events are processed. The condition is tested once more at
// the end, so a result from the last slice still counts. A time-out gives false and leaves the
// failure to the caller.
template <typename Predicate> bool pumpUntil(Predicate done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The page, through the application model, on the X server's real hot keys.
TEST(ShortcutPageHotKeysXTest, AWindowShortcutSetOnThePageIsLiveOnTheXServer) {
    TALVORN_REQUIRE_X_SERVER();
    // Reads the optional without a check, so it has to stay below the requirement for an X server.
    const QString display = *xDisplay();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's keys.");
    auto x = platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());

    auto defaults = std::make_shared<platform::FakeDefaults>();
    defaults->setValue(QStringLiteral("talvorn.enabledModules"),
                       QVariant(QStringList{QStringLiteral("WIN")}).toList());
    // No built-in window keys: tests of a `make test` run share the X server, so this one holds only its own.
    LocalSettingsStore store = LocalSettingsStore::standard(defaults);
    // An empty map has to be saved explicitly, and before the model is built: with nothing stored,
    // the model would start with the default shortcuts.
    store.saveWindowShortcuts({});
    platform::Platform platform;
    platform.defaults = defaults;
    platform.hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>(true);
    auto service = std::make_unique<GlobalHotKeyService>(*platform.hotKeys);
    // The model takes over the service below, so this plain pointer is kept to reach it; it is
    // valid as long as the model lives.
    GlobalHotKeyService* windowKeys = service.get();
    HangWatchdog watchdog;
    AppModel model(AppModel::Dependencies{
        .settingsStore = store,
        .platform = platform,
        .watchdog = &watchdog,
        .hotKeyService = std::move(service),
        .fansReadable = false,
    });
    ASSERT_TRUE(model.windowShortcuts().isEmpty());
    QList<WindowArrangement> arranged;
    bool onMainThread = true;
    // Records the arrangement instead of moving a window. The flag is combined with its old value,
    // so a single call on another thread leaves it false for good.
    windowKeys->setActionHandler([&](WindowArrangement arrangement) {
        arranged.append(arrangement);
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        return QtFuture::makeReadyFuture();
    });
    ShortcutManagerModel page(model);
    OtherXClient other(display);

    // Set on the page, the keys are held on the server and a press runs the arrangement.
    const A almostMaximize = A::window(WindowArrangement::almostMaximize);
    page.apply(KeyboardShortcut{40, QStringLiteral("K"), ShortcutModifiers(chord)}, almostMaximize);
    QCoreApplication::processEvents();
    ASSERT_EQ(model.windowShortcutState(WindowArrangement::almostMaximize), State::active);
    // The model's state alone could be mistaken; a refused grab shows that the server itself has
    // given the keys to the application.
    EXPECT_EQ(other.grab(XK_k, chordMask), badAccess);

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+alt+ctrl+k")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    // The end of xdotool only means that the press was sent. It still has to come back from the
    // server through the event loop.
    EXPECT_TRUE(pumpUntil([&] { return !arranged.isEmpty(); }));
    EXPECT_EQ(arranged, QList<WindowArrangement>{WindowArrangement::almostMaximize});
    EXPECT_TRUE(onMainThread);

    // Keys another client holds first are a conflict, explained on the row.
    ASSERT_EQ(other.grab(XK_j, chordMask), 0);
    const A maximizeHeight = A::window(WindowArrangement::maximizeHeight);
    page.apply(KeyboardShortcut{38, QStringLiteral("J"), ShortcutModifiers(chord)}, maximizeHeight);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.windowShortcutState(WindowArrangement::maximizeHeight), State::conflict);
    const ShortcutPageRow& refused = page.rows()->row(page.rows()->position(maximizeHeight));
    EXPECT_EQ(refused.messageKind, ShortcutPageRow::MessageKind::conflict);
    EXPECT_EQ(refused.message, ShortcutManagerModel::conflictMessage);
    // Almost Maximize is active and the other window actions have no keys, so the refused one is
    // the only conflict left to list.
    page.setFilter(ShortcutFilter::conflicts);
    ASSERT_EQ(page.visibleEntries().size(), 1);
    EXPECT_EQ(page.visibleEntries().front().id, maximizeHeight);

    // Cleared on the page, the keys go back to the server: the other client takes them.
    page.apply(std::nullopt, almostMaximize);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.windowShortcutState(WindowArrangement::almostMaximize), State::inactive);
    EXPECT_EQ(other.grab(XK_k, chordMask), 0);

    // The refused shortcut is cleared as well, so the application no longer asks for J when the
    // other client lets go of it.
    page.apply(std::nullopt, maximizeHeight);
    QCoreApplication::processEvents();
    // The other client holds K since the check just above and J since the conflict was set up.
    // Both are released for the tests that share the server.
    other.ungrab(XK_k, chordMask);
    other.ungrab(XK_j, chordMask);
}

// A new user binds a capture key on the page and captures the screen with it, on the X server's keys
// and pixels.
TEST(ShortcutPageHotKeysXTest, ACaptureKeyBoundOnThePageTakesAScreenshot) {
    TALVORN_REQUIRE_X_SERVER();
    const QString display = *xDisplay();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's keys.");
    auto x = platform::XcbEventDispatcher::open(display);
    ASSERT_TRUE(x.has_value());
    // Receives the screenshots and is deleted with its contents when the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    auto defaults = std::make_shared<platform::FakeDefaults>();
    defaults->setValue(QStringLiteral("talvorn.enabledModules"),
                       QVariant(QStringList{QStringLiteral("SHOTS")}).toList());
    // Only this test's own keys: tests of a `make test` run share the X server.
    defaults->setValue(CaptureShortcutMap::key, QByteArray("[]"));
    CapturePreferences preferences;
    preferences.folderPath = folder.path();
    preferences.cardSeconds = 4;
    ASSERT_TRUE(preferences.isValid());
    // Written before the model is built, so that its capture coordinator starts with the temporary
    // folder.
    CapturePreferences::save(preferences, *defaults);
    LocalSettingsStore store = LocalSettingsStore::standard(defaults);
    store.saveWindowShortcuts({});
    platform::Platform platform;
    platform.defaults = defaults;
    platform.hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
    platform.screenCapture = std::make_unique<platform::ScreenCaptureXcb>(display);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.accessibilityTrust = std::make_unique<platform::FakeAccessibilityTrust>(true);
    HangWatchdog watchdog;
    AppModel model(AppModel::Dependencies{
        .settingsStore = store,
        .platform = platform,
        .watchdog = &watchdog,
        .hotKeyService = std::make_unique<GlobalHotKeyService>(*platform.hotKeys),
        .fansReadable = false,
    });
    CaptureCoordinator* capture = model.capture();
    ASSERT_NE(capture, nullptr);
    ShortcutManagerModel page(model);
    OtherXClient other(display);
    QList<CaptureItem> saved;
    QObject::connect(capture, &CaptureCoordinator::captureSaved, capture,
                     [&](const CaptureItem& item) { saved.append(item); });

    const A screen = A::capture(CaptureShortcutAction::screen);
    page.apply(KeyboardShortcut{37, QStringLiteral("L"), ShortcutModifiers(chord)}, screen);
    // Waits for the state, for up to 5 seconds, where the window keys above needed a single pass
    // of the event loop.
    ASSERT_TRUE(pumpUntil([&] {
        return capture->shortcutStates().value(QStringLiteral("screen")) == State::active;
    })) << "the screen capture key was not registered";
    EXPECT_EQ(other.grab(XK_l, chordMask), badAccess);
    EXPECT_EQ(page.rows()->row(page.rows()->position(screen)).entry.registration, State::active);

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+alt+ctrl+l")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    // Allows twice the usual time, because the picture has to be taken and written to disk after
    // the key arrives.
    ASSERT_TRUE(pumpUntil([&] { return !saved.isEmpty(); }, 10000)) << "no capture was saved after the key";
    const CaptureItem item = saved.front();
    // For the file this is the directory that contains it, and for the folder its own full path,
    // so the two match when the file lies directly in the folder.
    EXPECT_EQ(QFileInfo(item.path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    // Loading the file shows that it holds a readable image, which its mere existence would not.
    QImage picture(item.path);
    EXPECT_FALSE(picture.isNull()) << item.path.toStdString();

    page.apply(std::nullopt, screen);
    // Each try is a real grab, which fails until the application has released the key. The one
    // that succeeds leaves the other client holding it, hence the ungrab that follows.
    ASSERT_TRUE(pumpUntil([&] { return other.grab(XK_l, chordMask) == 0; })) << "the key was not given back";
    other.ungrab(XK_l, chordMask);
    // Stops the coordinator while the page, the other client and the list of saved items still
    // exist; as later locals they are destroyed before the model.
    capture->shutDown();
}

} // namespace
} // namespace talvorn::testing
