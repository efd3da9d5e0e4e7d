/*
 * Runs the display code against a real X server: reading modes and rates, switching modes, adding
 * virtual monitors and undoing what a killed run left behind. Tests that change modes start a
 * private Xvfb, add modes to it over a separate xcb connection and only then open the server
 * object under test. State lives in the X server and, for mode changes, in a settings folder on
 * disk, which is how a later controller can find what an earlier one left. The last test is about
 * dimming overlays and starts no private server.
 */
#include "platform/displays/DisplayServerRandr.h"

#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/support/JournalPasses.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <xcb/randr.h>

namespace talvorn {
namespace {

// An X server of our own, 3840×2160 as its largest framebuffer, so modes can be added and changed
// without touching the server the other tests share.
class OwnXServer {
public:
    // m_display stays empty on each failure here, and callers test for that instead of an error.
    // The -noreset option matters: without it the server would start afresh when its last client
    // leaves, and the modes addMode makes would be gone after its disconnect.
    OwnXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // The server picks a free display number itself and writes it out once it takes clients:
        // tests running side by side never race for the same number.
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("3840x2160x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_process.waitForStarted(3000))
            return;
        QByteArray written;
        // Waits at most 10 s for the server to say which display it is.
        const QDeadlineTimer deadline(10000);
        // Reading goes on until the newline, since the digits may arrive in pieces: 1 and then 2
        // would otherwise pass for display 1. It also stops when the server exits or time is up;
        // the floor of 1 keeps the wait from being zero when the time runs out just after the
        // check.
        while (!written.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            written += m_process.readAllStandardOutput();
        }
        bool number = false;
        const int display = written.trimmed().toInt(&number);
        if (number)
            m_display = QStringLiteral(":%1").arg(display);
    }
    ~OwnXServer() {
        m_process.terminate();
        // Asks first, forces after 3 s, then waits again so the process object is not destroyed
        // with its child still running.
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// Adds a mode with real timings to the server's one output, as `xrandr --newmode` and `--addmode` do.
quint32 addMode(const QString& display, quint16 width, quint16 height, quint32 clock, quint16 hTotal,
                quint16 vTotal) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray name = QStringLiteral("%1x%2_test").arg(width).arg(height).toLatin1();
    xcb_randr_mode_info_t info{};
    info.width = width;
    info.height = height;
    info.dot_clock = clock;
    // The sync pulse must lie between the visible size and the totals, so callers pass totals
    // above width + 80 and height + 8: 2576 for 1920, 1120 for 1080. The rate depends only on the
    // clock and the totals.
    info.hsync_start = quint16(width + 48);
    info.hsync_end = quint16(width + 80);
    info.htotal = hTotal;
    info.vsync_start = quint16(height + 3);
    info.vsync_end = quint16(height + 8);
    info.vtotal = vTotal;
    info.name_len = quint16(name.size());
    xcb_randr_create_mode_reply_t* created = xcb_randr_create_mode_reply(
        c, xcb_randr_create_mode(c, root, info, quint32(name.size()), name.constData()), nullptr);
    // No reply gives 0, which no mode has; the reply itself is allocated by xcb and is the
    // caller's to free.
    const quint32 mode = created ? created->mode : 0;
    free(created);
    xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    // The list lies inside the reply, so the id is copied out before the reply is freed.
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    free(resources);
    // Waits until the server has handled the request, so the mode is on the output before another
    // connection reads it.
    xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, mode));
    xcb_disconnect(c);
    return mode;
}

TEST(DisplayServerRandrTest, ReadsAddedModesWithTheirRatesAndChangesAndRestoresAMode) {
    OwnXServer x;
    if (x.display().isEmpty()) {
        if (talvorn::testing::integrationRequired())
            FAIL() << "no X server of the test's own could be started";
        GTEST_SKIP() << "Xvfb is not installed";
    }
    const quint32 hd = addMode(x.display(), 1920, 1080, 173000000, 2576, 1120);
    const quint32 small = addMode(x.display(), 1280, 720, 74500000, 1664, 748);
    ASSERT_NE(hd, 0u);
    platform::DisplayServerRandr server(x.display());

    const auto topology = server.readTopology();
    ASSERT_TRUE(topology) << topology.error().message.toStdString();
    ASSERT_EQ(topology->outputs.size(), 1);
    // Refers into topology, which is kept for the whole test; later reads go into changed, so that
    // screen.id and the original mode stay as first read.
    const platform::DisplayOutput& screen = topology->outputs.first();
    EXPECT_EQ(topology->framebuffer, QSize(3840, 2160));
    EXPECT_TRUE(screen.modes.contains(hd));
    EXPECT_FALSE(topology->mode(screen.currentMode)->refreshRate())
        << "Xvfb's own mode has no timings: no rate";
    // 173,000,000 / (2576 × 1120) = 59.963.
    EXPECT_NEAR(*topology->mode(hd)->refreshRate(), 59.96, 0.01);

    DisplayInventoryReader reader(server);
    const DisplayInventoryReader::Result snapshot = reader.readNow({}, {});
    ASSERT_TRUE(snapshot);
    const DisplayInventoryRecord& record = snapshot->displays.first();
    EXPECT_EQ(record.modes.size(), 3);
    EXPECT_TRUE(record.stableIdentityReported) << "known by its connector without an EDID";
    EXPECT_FALSE(record.builtIn);
    EXPECT_TRUE(record.active);

    const quint32 original = screen.currentMode;
    ASSERT_TRUE(server.setMode(screen.id, small));
    auto changed = server.readTopology();
    EXPECT_EQ(changed->outputs.first().currentMode, small);
    EXPECT_EQ(changed->framebuffer, QSize(1280, 720)) << "the framebuffer follows the screens";
    ASSERT_TRUE(server.setMode(screen.id, original));
    changed = server.readTopology();
    EXPECT_EQ(changed->outputs.first().currentMode, original);
    EXPECT_EQ(changed->framebuffer, QSize(3840, 2160));
    EXPECT_FALSE(server.setMode(screen.id, 0x7FFFFF)) << "a mode the display does not offer";
}

TEST(DisplayServerRandrTest, AVirtualDisplayLeftByAKilledRunGoesAtTheNextStartAndTheScreenShrinksBack) {
    OwnXServer x;
    if (x.display().isEmpty()) {
        if (talvorn::testing::integrationRequired())
            FAIL() << "no X server of the test's own could be started";
        GTEST_SKIP() << "Xvfb is not installed";
    }
    const quint32 small = addMode(x.display(), 1280, 720, 74500000, 1664, 748);
    platform::DisplayServerRandr server(x.display());
    const quint32 output = server.readTopology()->outputs.first().id;
    // The maximum is 3840 wide, all of it used by the starting mode, so the screen must shrink to
    // leave room for a virtual display beside it.
    ASSERT_TRUE(server.setMode(output, small));
    ASSERT_EQ(server.readTopology()->framebuffer, QSize(1280, 720));
    {
        // A run that makes a display and never removes it, as a kill -9 leaves it: the monitor is the
        // server's and stays.
        VirtualDisplayController run(server);
        run.add(VirtualDisplayController::presets[4]);
        ASSERT_EQ(run.screens().size(), 1) << run.message().value_or(QString()).toStdString();
        // 1280 + 1920 = 3200 wide, and the taller of 720 and 1080.
        EXPECT_EQ(server.readTopology()->framebuffer, QSize(3200, 1080)) << "grown to hold it on the right";
        ASSERT_EQ(server.virtualMonitors().size(), 1);
        EXPECT_TRUE(server.virtualMonitors().first().startsWith(QStringLiteral("TALVORN 1920×1080")));
        // 3200 + 3840 = 7040, well above 3840, so the list stays at one.
        run.add(VirtualDisplayController::presets[3]);
        EXPECT_EQ(run.screens().size(), 1) << "3840 more pixels do not fit in the server's maximum";
    }
    // The run's own end removed it; make one as the killed run would have left it, then start anew.
    ASSERT_TRUE(
        server.addVirtualMonitor(QStringLiteral("TALVORN 1920×1080 1"), QSize(1920, 1080), QSize(443, 249)));
    ASSERT_EQ(server.readTopology()->framebuffer, QSize(3200, 1080));
    // No call is made on it: building the controller is enough to clear the leftover monitor and
    // shrink the framebuffer.
    VirtualDisplayController next(server);
    EXPECT_TRUE(server.virtualMonitors().isEmpty());
    EXPECT_EQ(server.readTopology()->framebuffer, QSize(1280, 720)) << "the framebuffer returns to its size";
}

// A mode change waiting for "Keep" is put back when the program quits, and when it is killed in the
// countdown the next start puts it back from the journal.
TEST(DisplayServerRandrTest, AnUnconfirmedModeIsRevertedAtQuitAndAtTheStartAfterARunKilledInItsCountdown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The killed run is a child that re-runs this test up to its death: it finds the server and the
    // settings folder of the first through the environment.
    const char* const displayVariable = "TALVORN_TEST_MODE_DISPLAY";
    const char* const folderVariable = "TALVORN_TEST_MODE_SETTINGS";
    std::optional<OwnXServer> x;
    std::optional<QTemporaryDir> folder;
    // Empty only in the first process. In the child both optionals stay empty, so it neither
    // starts a server nor owns the one it uses, and its death takes nothing from the parent.
    if (qEnvironmentVariableIsEmpty(displayVariable)) {
        x.emplace();
        if (x->display().isEmpty()) {
            if (talvorn::testing::integrationRequired())
                FAIL() << "no X server of the test's own could be started";
            GTEST_SKIP() << "Xvfb is not installed";
        }
        folder.emplace();
        addMode(x->display(), 1920, 1080, 173000000, 2576, 1120);
        addMode(x->display(), 1280, 720, 74500000, 1664, 748);
        qputenv(displayVariable, x->display().toUtf8());
        qputenv(folderVariable, folder->path().toUtf8());
    }
    const QString display = qEnvironmentVariable(displayVariable);
    const QString settings = qEnvironmentVariable(folderVariable);
    platform::DisplayServerRandr server(display);
    platform::FakeContinuousClock clock;
    const auto current = [&] { return server.readTopology()->outputs.first().currentMode; };
    const auto record = [&] { return DisplayInventoryReader(server).readNow({}, {})->displays.first(); };
    const auto mode = [&](int width) {
        // Kept in a local so that the iterators stay valid; the mode is copied on return. The
        // width must be that of a mode added above, as the search result is used directly.
        const DisplayInventoryRecord shown = record();
        return *std::find_if(shown.modes.cbegin(), shown.modes.cend(),
                             [&](const DisplayModeRecord& m) { return m.width == width; });
    };
    const quint32 original = current();
    {
        // The child runs this block as well, on the same server and folder, while the parent
        // waits. That works because it ends with the mode put back and the journal entry gone.
        platform::DefaultsSqlite settingsStore(settings);
        PeerChangeJournal journal(&settingsStore);
        DisplayModeSwitcher run(server, clock, &journal);
        ASSERT_TRUE(talvorn::testing::startJournal(journal)) << "the journal's start";
        run.apply(mode(1920), record());
        ASSERT_TRUE(run.pending());
        ASSERT_NE(current(), original);
        // A second store on the same folder shows what has been stored while the first is still
        // open.
        EXPECT_TRUE(platform::DefaultsSqlite(settings).data(PeerChangeJournal::key)) << "noted before the countdown runs";
        ASSERT_TRUE(talvorn::testing::quitJournal(journal)) << "the quit's put-back";
    }
    EXPECT_EQ(current(), original) << "put back at quit";
    EXPECT_FALSE(platform::DefaultsSqlite(settings).data(PeerChangeJournal::key));

    const auto applyThenDie = [&] {
        platform::DefaultsSqlite settingsStore(settings);
        PeerChangeJournal journal(&settingsStore);
        DisplayModeSwitcher run(server, clock, &journal);
        run.apply(mode(1280), record());
        // An exit code instead of a signal makes the expectation below fail if nothing was
        // pending. Neither way out runs destructors, so no orderly put-back can hide the leftover.
        if (!run.pending())
            std::_Exit(2);
        std::raise(SIGKILL);
    };
    EXPECT_EXIT(applyThenDie(), ::testing::KilledBySignal(SIGKILL), "") << "killed in the countdown";
    // Otherwise a repeat of this test in the same process would take itself for the child.
    qunsetenv(displayVariable);
    qunsetenv(folderVariable);
    EXPECT_EQ(server.readTopology()->framebuffer, QSize(1280, 720)) << "the killed run left the mode";
    platform::DefaultsSqlite settingsStore(settings);
    PeerChangeJournal journal(&settingsStore);
    // Built before the journal starts, as in the first run. It shares only the server and the
    // folder with the killed run, so the mode to go back to must come from the journal.
    DisplayModeSwitcher next(server, clock, &journal);
    ASSERT_TRUE(talvorn::testing::startJournal(journal)) << "the journal's start";
    EXPECT_EQ(current(), original) << "reverted at the next start";
    EXPECT_EQ(server.readTopology()->framebuffer, QSize(3840, 2160));
    EXPECT_TRUE(journal.entries().isEmpty()) << "once";
}

SoftwareDimmingTarget wholeScreen() {
    SoftwareDimmingTarget target;
    target.id = 1;
    target.frame = QRectF(0, 0, 400, 300);
    target.eligible = true;
    return target;
}

TEST(SoftwareDimmingRendererTest, RefusesWithoutACompositingManager) {
    bool compositing = false;
    // Captured by reference, so flipping the variable later changes the answer for the same
    // renderer.
    SoftwareDimmingRenderer renderer([&compositing] { return compositing; });
    const auto refused = renderer.apply(40, wholeScreen());
    ASSERT_FALSE(refused) << "an overlay would be opaque black at any percent";
    EXPECT_EQ(refused.error().kind, SoftwareDimmingError::Kind::noCompositor);
    EXPECT_TRUE(refused.error().message().contains(QStringLiteral("compositing manager")))
        << "the sentence says what is missing: " << refused.error().message().toStdString();
    EXPECT_FALSE(renderer.overlay(1));

    compositing = true;
    ASSERT_TRUE(renderer.apply(40, wholeScreen()));
    QWidget* overlay = renderer.overlay(1);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_DOUBLE_EQ(overlay->windowOpacity(), 0.4);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowTransparentForInput)) << "clicks pass through";
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    ASSERT_TRUE(renderer.apply(0, wholeScreen()));
    EXPECT_FALSE(renderer.overlay(1)) << "0 % hides it";
}

} // namespace
} // namespace talvorn
