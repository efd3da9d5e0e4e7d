#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/launcher/panel/QuickActionsPanel.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QVariantList>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>

namespace talvorn::testing {
namespace {

using A = WindowArrangement;

using talvorn::testing::waitUntil;

// Another application's windows on the private X server with openbox, arranged by TALVORN's real
// window system, hot keys and trust.
class AppModelWindowsX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed (scripts/install-deps installs it).");
        auto x = platform::XcbEventDispatcher::open(*xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        defaults->setValue(QStringLiteral("talvorn.enabledModules"),
                           QVariant(QStringList{QStringLiteral("WIN")}).toList());
        platform.defaults = defaults;
        platform.hotKeys = std::make_unique<platform::HotKeysXcb>(m_x);
        platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
        platform.accessibilityTrust = std::make_unique<platform::AccessibilityTrustX11>(m_x);
        platform.windowSystem = std::make_unique<platform::WindowSystemXcb>(m_x, nullptr);
        model = std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .fansReadable = false,
        });
        QCoreApplication::processEvents();
        ASSERT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::granted);
    }

    void TearDown() override {
        model.reset();
        for (QProcess* process : processes) {
            process->kill();
            process->waitForFinished(2000);
            delete process;
        }
    }

    // Starts another program's window and waits until it is listed and has the focus.
    std::optional<WindowSnapshot> open(const QString& program, const QStringList& arguments, const QString& title) {
        auto* process = new QProcess;
        processes.push_back(process);
        process->start(program, arguments);
        std::optional<WindowSnapshot> found;
        waitUntil([&] {
            for (const WindowSnapshot& window :
                 WindowSnapshot::visibleWindows(*platform.windowSystem, QCoreApplication::applicationPid())) {
                if (window.title == title && window.processID == process->processId())
                    found = window;
            }
            return found.has_value();
        });
        if (found) {
            (void)platform.windowSystem->activate(found->windowID);
            waitUntil([&] { return platform.windowSystem->activeWindow() == found->windowID; });
        }
        return found;
    }

    QRectF frameOf(const WindowSnapshot& window) const {
        return QRectF(platform.windowSystem->window(window.windowID)->frame);
    }

    // A terminal's character cell is its resize increment. xterm can publish its size hints a moment
    // after its title, so reading them as soon as the window is listed may still give one pixel.
    QSize cellOf(const WindowSnapshot& window) const {
        QSize cell;
        waitUntil([&] {
            cell = platform.windowSystem->window(window.windowID)->resizeIncrement;
            return cell.width() > 1 && cell.height() > 1;
        });
        return cell;
    }

    // The chord of the built-in window shortcuts (Ctrl+Alt+Super) with `keysym`, as the user types it.
    // A press while the last arrangement is still being wound up would be dropped, as it should: a user
    // presses the next one later.
    void press(xcb_keysym_t keysym) {
        waitUntil([] { return false; }, 100);
        for (const xcb_keysym_t modifier : {XK_Control_L, XK_Alt_L, XK_Super_L})
            keyboard.key(modifier, true);
        keyboard.key(keysym, true);
        keyboard.key(keysym, false);
        for (const xcb_keysym_t modifier : {XK_Super_L, XK_Alt_L, XK_Control_L})
            keyboard.key(modifier, false);
        keyboard.sync();
    }

    QRectF expected(A arrangement, const QRectF& current) const {
        return *WindowActionService::targetFrame(arrangement, DisplayGeometry::currentDisplays(*platform.windowSystem),
                                                 model->windowBehavior(), current);
    }

    // The window manager maximises the window, as a double click on its title bar does.
    void maximize(const WindowSnapshot& window) {
        xcb_connection_t* c = keyboard.connection();
        auto atom = [c](const char* name) {
            auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.windowID;
        event.type = atom("_NET_WM_STATE");
        event.data.data32[0] = 1;
        event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        event.data.data32[3] = 2;
        xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        keyboard.sync();
        ASSERT_TRUE(waitUntil([&] { return platform.windowSystem->window(window.windowID)->maximizedVertically; }));
        // The maximised decorations are published after the state.
        waitUntil([] { return false; }, 100);
    }

    static std::string describe(const QRectF& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }

    bool landsOn(const WindowSnapshot& window, const QRectF& target, QSizeF slack = QSizeF(3, 3)) {
        return waitUntil([&] {
            const QRectF frame = frameOf(window);
            return model->windowManagementFeedback() && !model->windowActionInProgressID() &&
                   std::abs(frame.x() - target.x()) <= 3 && std::abs(frame.y() - target.y()) <= 3 &&
                   std::abs(frame.width() - target.width()) <= slack.width() &&
                   std::abs(frame.height() - target.height()) <= slack.height();
        });
    }

    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::Platform platform;
    HangWatchdog watchdog;
    std::unique_ptr<AppModel> model;
    std::vector<QProcess*> processes;
    OtherXClient keyboard;
};

TEST_F(AppModelWindowsX11Test, HotKeysArrangeAnotherApplicationsTerminalAndRestoreItsFrame) {
    const auto terminal = open(QStringLiteral("xterm"),
                               {QStringLiteral("-T"), QStringLiteral("TalvornTarget"), QStringLiteral("-geometry"),
                                QStringLiteral("60x20+150+120")},
                               QStringLiteral("TalvornTarget"));
    ASSERT_TRUE(terminal);
    const QRectF before = frameOf(*terminal);
    // Its character cell is its resize increment: it lands up to one cell short of the target.
    const QSize cell = cellOf(*terminal);
    ASSERT_GT(cell.width(), 1);
    const QSizeF slack(cell.width(), cell.height());

    for (const auto& [key, arrangement] : {std::pair{xcb_keysym_t(XK_Left), A::leftHalf},
                                           std::pair{xcb_keysym_t(XK_Right), A::rightHalf},
                                           std::pair{xcb_keysym_t(XK_Return), A::maximize},
                                           std::pair{xcb_keysym_t(XK_c), A::center}}) {
        const QRectF target = expected(arrangement, frameOf(*terminal));
        ASSERT_EQ(model->windowShortcutState(arrangement), GlobalHotKeyRegistrationState::active);
        press(key);
        EXPECT_TRUE(landsOn(*terminal, target, slack)) << rawValue(arrangement).toStdString() << " at "
                                                       << frameOf(*terminal).x() << "," << frameOf(*terminal).y() << " "
                                                       << frameOf(*terminal).width() << "x" << frameOf(*terminal).height()
                                                       << " for " << target.x() << "," << target.y() << " "
                                                       << target.width() << "x" << target.height() << ": "
                                                       << (model->windowManagementFeedback()
                                                               ? model->windowManagementFeedback()->message.toStdString()
                                                               : std::string());
        ASSERT_TRUE(model->windowManagementFeedback());
        EXPECT_EQ(model->windowManagementFeedback()->result, WindowManagementResult::arranged)
            << model->windowManagementFeedback()->message.toStdString();
    }

    // Restore gives back the frame from before the last arrangement: the maximised one.
    const QRectF maximized = expected(A::maximize, before);
    press(XK_z);
    EXPECT_TRUE(waitUntil([&] { return model->windowManagementFeedback()->result == WindowManagementResult::restored; }));
    EXPECT_TRUE(landsOn(*terminal, maximized, slack));
}

// The palette over another application's terminal, with the real window system and window manager:
// "left half" typed into it and Return arrange the terminal that was in front when it opened, and
// Escape hands the focus back to that terminal. The test program's widgets are on the offscreen
// platform, so the panel itself is typed into by QTest rather than through the X server.
TEST_F(AppModelWindowsX11Test, ThePaletteArrangesTheTerminalInFrontAndEscapeGivesItTheFocusBack) {
    const auto terminal = open(QStringLiteral("xterm"),
                               {QStringLiteral("-T"), QStringLiteral("TalvornPaletteTarget"), QStringLiteral("-geometry"),
                                QStringLiteral("60x20+150+120")},
                               QStringLiteral("TalvornPaletteTarget"));
    ASSERT_TRUE(terminal);
    const QSize cell = cellOf(*terminal);
    ASSERT_GT(cell.width(), 1);
    const QSizeF slack(cell.width(), cell.height());
    SceneBridge bridge;
    QObject owner;
    QuickActionsPanel* palette = installQuickActionsPanel(*model, bridge, &owner);
    ASSERT_NE(palette, nullptr);
    // What Ctrl+K's menu command asks for.
    const auto openPalette = [&] {
        model->setCommandPalettePresented(true);
        return waitUntil([&] { return palette->isOpen() && palette->panel()->isVisible(); });
    };

    ASSERT_TRUE(openPalette());
    const QRect visible = QuickActionsPanel::screenAt(QCursor::pos())->availableGeometry();
    EXPECT_EQ(palette->panel()->geometry().topLeft(), QuickActionsPanel::placement(visible, palette->panel()->size()));
    const QRectF target = expected(A::leftHalf, frameOf(*terminal));
    QTest::keyClicks(palette->palette()->searchField(), QStringLiteral("left half"));
    EXPECT_EQ(palette->palette()->query(), QStringLiteral("left half"));
    QTest::keyClick(palette->palette()->searchField(), Qt::Key_Return);
    EXPECT_TRUE(landsOn(*terminal, target, slack))
        << "at " << describe(frameOf(*terminal)) << " for " << describe(target) << ": "
        << (model->windowManagementFeedback() ? model->windowManagementFeedback()->message.toStdString() : std::string());
    ASSERT_TRUE(model->windowManagementFeedback());
    EXPECT_EQ(model->windowManagementFeedback()->result, WindowManagementResult::arranged);

    // Opened again over the terminal; while it is open another window comes forward (as the panel
    // itself does on a real display). Escape gives the terminal the focus back.
    if (palette->isOpen())
        palette->close();
    ASSERT_TRUE(waitUntil([&] { return platform.windowSystem->activeWindow() == terminal->windowID; }));
    ASSERT_TRUE(openPalette());
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(palette->isOpen()) << "the palette closed by itself";
    const auto other = open(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("TalvornPaletteOther")},
                            QStringLiteral("TalvornPaletteOther"));
    ASSERT_TRUE(other);
    ASSERT_EQ(platform.windowSystem->activeWindow(), other->windowID);
    ASSERT_TRUE(palette->isOpen()) << "the palette closed while another window came forward";
    QTest::keyClick(palette->palette()->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !palette->isOpen() && platform.windowSystem->activeWindow() == terminal->windowID; }))
        << "the focus stayed with " << platform.windowSystem->activeWindow().value_or(0);
}

// A maximised client without resize steps: openbox publishes its restored decorations only after it
// has dropped the maximised state, and a frame worked out with the maximised ones lands a few pixels
// off, which no resize step absorbs.
TEST_F(AppModelWindowsX11Test, AMaximisedWindowIsArrangedToEachHalf) {
    if (QStandardPaths::findExecutable(QStringLiteral("xlogo")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xlogo is not installed (scripts/install-deps installs it).");
    const auto window = open(QStringLiteral("xlogo"),
                             {QStringLiteral("-title"), QStringLiteral("TalvornMaximised"), QStringLiteral("-geometry"),
                              QStringLiteral("300x200+50+50")},
                             QStringLiteral("TalvornMaximised"));
    ASSERT_TRUE(window);
    ASSERT_EQ(platform.windowSystem->window(window->windowID)->resizeIncrement, QSize(1, 1));
    for (const auto& [key, arrangement] :
         {std::pair{xcb_keysym_t(XK_Left), A::leftHalf}, std::pair{xcb_keysym_t(XK_Right), A::rightHalf}}) {
        maximize(*window);
        const QRectF target = expected(arrangement, frameOf(*window));
        press(key);
        EXPECT_TRUE(landsOn(*window, target)) << rawValue(arrangement).toStdString() << " at "
                                              << describe(frameOf(*window)) << " for " << describe(target);
        ASSERT_TRUE(model->windowManagementFeedback());
        EXPECT_EQ(model->windowManagementFeedback()->result, WindowManagementResult::arranged)
            << model->windowManagementFeedback()->message.toStdString();
        EXPECT_FALSE(platform.windowSystem->window(window->windowID)->maximizedVertically);
    }
}

// A terminal lands up to one character cell short of every half: repeated presses still continue
// its cycle, and restore still knows the frame from before the first press.
TEST_F(AppModelWindowsX11Test, ATerminalCyclesThroughItsHalvesAndRestores) {
    const auto terminal = open(QStringLiteral("xterm"),
                               {QStringLiteral("-T"), QStringLiteral("TalvornCycle"), QStringLiteral("-geometry"),
                                QStringLiteral("50x12+300+200")},
                               QStringLiteral("TalvornCycle"));
    ASSERT_TRUE(terminal);
    WindowManagementPreferences cycling = model->windowBehavior();
    cycling.cyclesRepeatedHalves = true;
    ASSERT_TRUE(model->updateWindowBehavior(cycling));
    const QSize cell = cellOf(*terminal);
    ASSERT_GT(cell.width(), 1);
    const QSizeF slack(cell.width(), cell.height());
    const QRectF before = frameOf(*terminal);
    for (const A arrangement : {A::leftHalf, A::leftTwoThirds, A::leftThird, A::leftHalf}) {
        const QRectF target = expected(arrangement, frameOf(*terminal));
        press(XK_Left);
        EXPECT_TRUE(landsOn(*terminal, target, slack)) << rawValue(arrangement).toStdString() << " at "
                                                       << describe(frameOf(*terminal)) << " for " << describe(target);
        ASSERT_TRUE(model->windowManagementFeedback());
        EXPECT_EQ(model->windowManagementFeedback()->result, WindowManagementResult::arranged);
    }
    press(XK_z);
    EXPECT_TRUE(waitUntil([&] {
        return model->windowManagementFeedback() &&
               model->windowManagementFeedback()->result == WindowManagementResult::restored;
    }));
    EXPECT_TRUE(landsOn(*terminal, before, slack)) << describe(frameOf(*terminal)) << " for " << describe(before);
}

// "Restore last group" gives a window that was maximised before the batch its maximised state back,
// not just a frame of the same size: openbox takes the state away to place the window.
TEST_F(AppModelWindowsX11Test, RestoringABatchGivesAMaximisedWindowBackMaximised) {
    if (QStandardPaths::findExecutable(QStringLiteral("xlogo")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xlogo is not installed (scripts/install-deps installs it).");
    const auto plain = open(QStringLiteral("xlogo"),
                            {QStringLiteral("-title"), QStringLiteral("TalvornBatchPlain"), QStringLiteral("-geometry"),
                             QStringLiteral("300x200+420+300")},
                            QStringLiteral("TalvornBatchPlain"));
    const auto maximised = open(QStringLiteral("xlogo"),
                                {QStringLiteral("-title"), QStringLiteral("TalvornBatchMaximised"),
                                 QStringLiteral("-geometry"), QStringLiteral("300x200+50+50")},
                                QStringLiteral("TalvornBatchMaximised"));
    ASSERT_TRUE(plain && maximised);
    maximize(*maximised);
    const QRectF plainBefore = frameOf(*plain);
    const QRectF maximisedBefore = frameOf(*maximised);
    const auto isMaximised = [&] {
        const auto window = platform.windowSystem->window(maximised->windowID);
        return window && window->maximizedVertically && window->maximizedHorizontally;
    };
    ASSERT_TRUE(isMaximised());

    model->refreshVisibleWindows();
    const quint32 display = DisplayGeometry::currentDisplays(*platform.windowSystem).first().displayID;
    const QFuture<void> arranged =
        model->arrangeBatch({plain->windowID, maximised->windowID}, WindowBatchLayout::tile, display);
    ASSERT_TRUE(waitUntil([&] { return arranged.isFinished(); }, 15000)) << "the batch did not finish";
    ASSERT_EQ(model->batchMessage(), "Arranged 2 of 2 windows. 0 unavailable or failed. 0 not attempted.");
    EXPECT_FALSE(isMaximised());

    const QFuture<void> restored = model->restoreLastBatch();
    ASSERT_TRUE(waitUntil([&] { return restored.isFinished(); }, 15000)) << "the batch's undo did not finish";
    EXPECT_EQ(model->batchMessage(),
              "Restored 2 windows. Windows moved or closed since the batch were left unchanged.");
    EXPECT_TRUE(waitUntil([&] { return isMaximised(); })) << "the window came back without its maximised state";
    EXPECT_TRUE(waitUntil([&] { return frameOf(*maximised) == maximisedBefore; }))
        << describe(frameOf(*maximised)) << " for " << describe(maximisedBefore);
    EXPECT_TRUE(waitUntil([&] { return frameOf(*plain) == plainBefore; }))
        << describe(frameOf(*plain)) << " for " << describe(plainBefore);
}

} // namespace
} // namespace talvorn::testing
