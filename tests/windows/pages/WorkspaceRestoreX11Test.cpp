/*
 * Saves real xterm windows as a workspace, disturbs them, and has the model put them back on a
 * live X server. The first fixture names windows by their titles and fakes the running
 * applications; the second goes through desktop entries, window classes and /proc. Both fill the
 * platform with its backends before building the model, which keeps referring to them, and both
 * drop the model before ending the terminals. Windows appear, move and vanish some time after they
 * are asked to, so each such step is followed by a wait on what the window system lists.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/apps/ApplicationIdentityLinux.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/ProcApplicationReader.h"
#include "platform/apps/WindowPropertyReaderXcb.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/processes/ProcessLauncherPosix.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

namespace talvorn::testing {
namespace {

// Titles are the keys by which the helpers find windows and by which TitleIdentity names them, so
// each has to stay unique on the display.
const QString first = QStringLiteral("TalvornFirst");
const QString second = QStringLiteral("TalvornSecond");
const QString third = QStringLiteral("TalvornThird");
// Has to be the same in TitleIdentity and in the fake running set, which lists this identifier and
// not thirdID.
const QString terminalID = QStringLiteral("xterm");
const QString thirdID = QStringLiteral("org.example.Third");

using talvorn::testing::waitUntil;

// Names the test's windows by their titles, read on a connection of its own, as the desktop entries
// would name real applications; the third window belongs to an application of its own, started by
// its command.
class TitleIdentity final : public platform::ApplicationIdentity {
public:
    // The connection is borrowed; the fixture's reader owns it and has to outlive this object.
    explicit TitleIdentity(xcb_connection_t* connection) : m_connection(connection) {}

    bool canIdentifyWindows() const override { return true; }
    // Gives no answer for processes, since all three windows run the same program and a process
    // could not tell them apart.
    std::optional<QString> identifyProcess(qint64) const override { return std::nullopt; }
    // Asks the server for the title on each call. A window that is gone or has no title gives an
    // empty string, which matches none of the three and ends in nullopt.
    std::optional<QString> identifyWindow(quint32 windowId) const override {
        const QString title = titleOf(windowId);
        if (title == first || title == second)
            return terminalID;
        if (title == third)
            return thirdID;
        return std::nullopt;
    }
    std::optional<QString> applicationName(const QString&) const override { return QStringLiteral("XTerm"); }
    std::optional<QString> applicationIcon(const QString&) const override { return std::nullopt; }
    std::optional<QString> launchFolder(const QString&) const override { return std::nullopt; }
    // The third application alone can be launched. Its command repeats the title, so the new
    // window is recognised as thirdID again. It opens at +500+420 while the test first opens it at
    // +120+360, so a frame that matches the saved one shows that the restore moved the window and
    // did not just start it.
    std::optional<QStringList> launchCommand(const QString& desktopId) const override {
        if (desktopId != thirdID)
            return std::nullopt;
        return QStringList{QStandardPaths::findExecutable(QStringLiteral("xterm")), QStringLiteral("-T"), third,
                           QStringLiteral("-geometry"), QStringLiteral("40x10+500+420")};
    }

private:
    QString titleOf(quint32 window) const {
        // The length counts units of four bytes, so up to 1024 bytes of title are read. Any
        // property type is accepted because a title may be stored as STRING or as another text
        // type.
        const auto cookie = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        // There is no reply when the request fails, for instance because the window has closed
        // meanwhile.
        if (!reply)
            return {};
        // The property value has no terminating zero, so its length has to be passed along.
        const QString title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                xcb_get_property_value_length(reply));
        // xcb allocates the reply with malloc and leaves it to the caller; the title was copied
        // out of it above.
        std::free(reply);
        return title;
    }

    xcb_connection_t* m_connection;
};

// Three terminals on the private X server with openbox: saved as a workspace, moved, one closed, and
// put back by the model with the real window system and launcher.
class WorkspaceRestoreX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed (scripts/install-deps installs it).");
        // One dispatcher serves the hot keys, the accessibility check and the window system. The
        // display may be dereferenced here because the requirement at the top has already ended
        // SetUp when there is none.
        auto x = platform::XcbEventDispatcher::open(*xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        // Has to be stored before the model is built. The string list is turned into a list of
        // variants first.
        defaults->setValue(QStringLiteral("talvorn.enabledModules"), QVariant(QStringList{QStringLiteral("WIN")}).toList());
        auto identity = std::make_unique<TitleIdentity>(reader.connection());
        // Taken before the move: moving a unique_ptr leaves the object where it is, so the pointer
        // stays good for as long as the platform keeps the identity.
        const TitleIdentity* names = identity.get();
        platform.applicationIdentity = std::move(identity);
        platform.defaults = defaults;
        platform.hotKeys = std::make_unique<platform::HotKeysXcb>(m_x);
        auto running = std::make_unique<platform::FakeRunningApplications>();
        platform::RunningApplication terminals;
        terminals.pid = 1;
        terminals.identifier = terminalID;
        running->setOthers({terminals});
        platform.runningApplications = std::move(running);
        platform.accessibilityTrust = std::make_unique<platform::AccessibilityTrustX11>(m_x);
        platform.processLauncher = std::make_unique<platform::ProcessLauncherPosix>();
        platform.windowSystem = std::make_unique<platform::WindowSystemXcb>(m_x, names);
        // Built last, once the backends are in place. The platform owns them through unique
        // pointers and cannot be copied, so the model works with the fixture's own platform.
        model = std::make_unique<AppModel>(AppModel::Dependencies{
            .settingsStore = LocalSettingsStore::standard(defaults),
            .platform = platform,
            .watchdog = &watchdog,
            .fansReadable = false,
        });
        // Handles what is already queued before the permission is checked; without that permission
        // granted the tests would have nothing to show.
        QCoreApplication::processEvents();
        ASSERT_EQ(model->moduleState(TalvornModule::windows)->permission, ModulePermissionState::granted);
    }

    void TearDown() override {
        // The relaunched terminal runs detached, in a session of its own.
        if (model && platform.windowSystem) {
            // This process is not among those the test started, so its number has to come from its
            // window. If the test stopped early and the original third terminal is still open,
            // that one gets the signal and the loop below ends it as well.
            if (const std::optional<WindowSnapshot> relaunched = find(third))
                ::kill(relaunched->processID, SIGTERM);
        }
        // Goes first, while the windows still exist, so the model does not see the terminals close
        // one by one. SetUp may have stopped before building it, as TearDown runs after a skip
        // too; resetting an empty pointer does nothing.
        model.reset();
        for (QProcess* process : processes) {
            process->kill();
            // Reaps the process before its QProcess is deleted, waiting 2 seconds at most.
            process->waitForFinished(2000);
            delete process;
        }
    }

    // Reads the window system afresh on each call and does not go through the model, so the result
    // shows where a window really is. The first window with the title wins.
    std::optional<WindowSnapshot> find(const QString& title) const {
        for (const WindowSnapshot& window :
             WindowSnapshot::visibleWindows(*platform.windowSystem, QCoreApplication::applicationPid())) {
            if (window.title == title)
                return window;
        }
        return std::nullopt;
    }

    // Returns once the window is listed, so callers can ask for its frame at once. The process
    // stays owned by the fixture, which deletes it in TearDown. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    QProcess* open(const QString& title, const QString& geometry) {
        auto* process = new QProcess;
        processes.push_back(process);
        process->start(QStandardPaths::findExecutable(QStringLiteral("xterm")),
                       {QStringLiteral("-T"), title, QStringLiteral("-geometry"), geometry});
        EXPECT_TRUE(waitUntil([&] { return find(title).has_value(); })) << title.toStdString();
        return process;
    }

    // Gives an empty rectangle when no window has the title, which then fails the comparison with
    // a real saved frame.
    QRect frame(const QString& title) const {
        const std::optional<WindowSnapshot> window = find(title);
        return window ? window->bounds.toRect() : QRect();
    }

    // Each of the four values may be off by 3 pixels: a saved x of 40 accepts 43 and rejects 44.
    bool near(const QRect& a, const QRect& b) const {
        return std::abs(a.x() - b.x()) <= 3 && std::abs(a.y() - b.y()) <= 3 && std::abs(a.width() - b.width()) <= 3 &&
               std::abs(a.height() - b.height()) <= 3;
    }

    // Leaves the size alone by passing no size. The wait watches x, so the new x should be more
    // than 3 pixels from the old one, or it ends before the window has moved: the test sends the
    // first window from about 40 to 300 and the second from about 420 to 20.
    void moveTo(const QString& title, QPoint position) {
        const std::optional<WindowSnapshot> window = find(title);
        ASSERT_TRUE(window);
        ASSERT_TRUE(platform.windowSystem->moveResize(window->windowID, position, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return std::abs(frame(title).x() - position.x()) <= 3; })) << title.toStdString();
    }

    // Gives the restore a longer limit than the other waits, because it may have to start an
    // application and wait for its window.
    void finish(const QFuture<void>& future) { ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 15000)); }

    // Declared before the platform and so destroyed after it, since the identity held there uses
    // this connection.
    OtherXClient reader;
    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::Platform platform;
    HangWatchdog watchdog;
    // Reads the model left on the global pool hold raw pointers to the platform's backends.
    PooledWorkWait readsEnd;
    // Members are destroyed in reverse order: the model goes before readsEnd, which in turn goes
    // before the watchdog, the platform and the connection.
    std::unique_ptr<AppModel> model;
    std::vector<QProcess*> processes;
};

TEST_F(WorkspaceRestoreX11Test, PutsMovedWindowsBackRelaunchesAClosedOneAndUndoes) {
    // The geometry is 40 columns by 10 rows at x 40, y 60; the size is in character cells, not
    // pixels.
    open(first, QStringLiteral("40x10+40+60"));
    open(second, QStringLiteral("40x10+420+80"));
    QProcess* thirdProcess = open(third, QStringLiteral("40x10+120+360"));
    // Frames are read back from the server and not worked out from the geometry, because the
    // window manager has a say in where a window ends up.
    const QRect savedFirst = frame(first);
    const QRect savedSecond = frame(second);
    const QRect savedThird = frame(third);

    QSet<quint32> ids;
    for (const QString& title : {first, second, third})
        ids.insert(find(title)->windowID);
    // As below: the model's view of the windows may trail the server's on a busy machine.
    WindowWorkspace workspace;
    ASSERT_TRUE(waitUntil([&] {
        workspace = WindowWorkspaceStore::makeWorkspace(ids, QStringLiteral("Terminals"), model->workspaceDisplays(),
                                                        model->workspaceCandidates());
        return workspace.windows.size() == 3;
    }));
    // Without this the closed third terminal would not be started again.
    workspace.launchMissingApps = true;
    // The restore below takes its workspace from the store, so saving and reading back are part of
    // the test. The defaults start empty, which makes this one the first.
    ASSERT_TRUE(model->workspaces().save(workspace));

    moveTo(first, QPoint(300, 300));
    moveTo(second, QPoint(20, 400));
    // Read after both moves: these are the frames that undoing the restore has to bring back.
    const QRect movedFirst = frame(first);
    const QRect movedSecond = frame(second);
    thirdProcess->terminate();
    // The window has to be gone before the restore starts; otherwise it would be found and put
    // back, and no launch would be tested.
    ASSERT_TRUE(waitUntil([&] { return !find(third); }));

    finish(model->restoreWorkspace(model->workspaces().workspaces().first(), false));
    EXPECT_TRUE(near(frame(first), savedFirst));
    EXPECT_TRUE(near(frame(second), savedSecond));
    ASSERT_TRUE(waitUntil([&] { return find(third).has_value(); })) << model->workspaceMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(near(frame(third), savedThird));
    EXPECT_FALSE(model->pendingWorkspace());
    // The count of 3 includes the relaunched terminal, so the restore has to have placed it and
    // not merely started it.
    EXPECT_EQ(model->workspaceMessage(),
              QStringLiteral("Arranged 3 of 3 windows. 0 unavailable or failed. 0 not attempted. 0 ambiguous matches "
                             "skipped. 0 used an available display. 0 apps could not be opened."));

    // Undoes the restore. The first window returns to x 300 from its saved x of about 40, far
    // beyond the 3 pixels allowed, so an undo that did nothing would fail here.
    finish(model->restoreLastBatch());
    EXPECT_TRUE(near(frame(first), movedFirst));
    EXPECT_TRUE(near(frame(second), movedSecond));
}

// uxterm and xterm as the desktop names them, through the real chain: desktop entries (as Debian's
// xterm package installs them), WM_CLASS and /proc. uxterm's process is xterm's own program, so its
// process and its window name two different applications.
class WorkspaceRestoreIdentityX11Test : public ::testing::Test {
protected:
    // The title of the xterm window, as the workspace saved it and as its relaunch shows it again.
    static constexpr const char* relaunched = "TalvornPlain";

    // Writes the desktop entries first, then builds the index over them, the identity over the
    // index, and the backends that use the identity. The order matters because each step takes the
    // result of the one before.
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        for (const char* program : {"xterm", "uxterm"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed (scripts/install-deps installs it).");
        }
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("applications"));
        // The file name without its ending is the application's identifier, debian-uxterm here,
        // which the test expects on the window.
        writeEntry(QStringLiteral("debian-uxterm.desktop"), QStringLiteral("UXTerm"), QStringLiteral("uxterm"),
                   QStringLiteral("UXTerm"));
        // The command sets the title the test looks for, and a position of +700+120 that differs
        // from the +420+360 the test opens it at. A relaunched window therefore reaches its saved
        // frame only by being moved there.
        writeEntry(QStringLiteral("debian-xterm.desktop"), QStringLiteral("XTerm"),
                   QStringLiteral("xterm -T %1 -geometry 40x10+700+120").arg(QLatin1String(relaunched)),
                   QStringLiteral("XTerm"));

        auto x = platform::XcbEventDispatcher::open(*xDisplay());
        ASSERT_TRUE(x.has_value());
        m_x = *x;
        defaults->setValue(QStringLiteral("talvorn.enabledModules"), QVariant(QStringList{QStringLiteral("WIN")}).toList());
        platform::DesktopEntryIndex::Locations locations;
        // Lists just the test's own folder, so the entries installed on the machine do not decide
        // the names. Programs are still looked up on the real PATH.
        locations.applicationFolders = {folder.filePath(QStringLiteral("applications"))};
        locations.executableSearchPath = qEnvironmentVariable("PATH").split(QLatin1Char(':'));
        // The reader works on the dispatcher's connection. The deleter holds a share of the
        // dispatcher, so the connection stays open until the reader has been deleted, whichever
        // owner lets go last.
        auto windows = std::shared_ptr<const platform::WindowPropertyReader>(
            new platform::WindowPropertyReaderXcb(m_x->get()),
            [x = m_x](const platform::WindowPropertyReader* reader) { delete reader; });
        platform.applicationIdentity = std::make_unique<platform::ApplicationIdentityLinux>(
            std::make_shared<platform::DesktopEntryIndex>(locations), platform::ProcApplicationReader(),
            std::move(windows));
        // Receives a plain pointer to the identity, as the window system does below, so the
        // identity has to be set first and must not be replaced while they exist.
        platform.runningApplications = std::make_unique<platform::RunningApplicationsProc>(
            folder.path(), QStringLiteral("/proc"), m_x, platform.applicationIdentity.get());
        platform.defaults = defaults;
        platform.hotKeys = std::make_unique<platform::HotKeysXcb>(m_x);
        platform.accessibilityTrust = std::make_unique<platform::AccessibilityTrustX11>(m_x);
        platform.processLauncher = std::make_unique<platform::ProcessLauncherPosix>();
        platform.windowSystem =
            std::make_unique<platform::WindowSystemXcb>(m_x, platform.applicationIdentity.get());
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
        // Whatever the restore started runs detached, in a session of its own.
        if (model && platform.windowSystem) {
            if (const auto listed = platform.windowSystem->clientWindows()) {
                for (const platform::WindowDescription& window : *listed) {
                    // Covers both applications the restore might start. The uxterm entry gives no
                    // title of its own, so a uxterm started from it is looked for under the title
                    // uxterm. All matches are ended, not just the first.
                    if (window.title == QLatin1String(relaunched) || window.title == QLatin1String("uxterm"))
                        ::kill(pid_t(window.pid), SIGTERM);
                }
            }
        }
        model.reset();
        for (QProcess* process : processes) {
            process->kill();
            process->waitForFinished(2000);
            delete process;
        }
    }

    void writeEntry(const QString& file, const QString& name, const QString& exec, const QString& windowClass) {
        // The file is flushed and closed when this object goes out of scope, so the entry is
        // complete before the index is built.
        QFile entry(folder.filePath(QStringLiteral("applications/") + file));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // All three values go into one arg() call, so a percent sign in an inserted value is not
        // taken for a placeholder.
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nStartupWMClass=%3\n")
                        .arg(name, exec, windowClass)
                        .toUtf8());
    }

    // Matches the identifier the window system put on each window, so it counts by the window's
    // identity and not by its process.
    QList<platform::WindowDescription> windowsOf(const QString& applicationId) const {
        QList<platform::WindowDescription> found;
        if (const auto listed = platform.windowSystem->clientWindows()) {
            for (const platform::WindowDescription& window : *listed) {
                if (window.applicationId == applicationId)
                    found.append(window);
            }
        }
        return found;
    }

    // No match and no window list both come back as nullopt.
    std::optional<platform::WindowDescription> titled(const QString& title) const {
        if (const auto listed = platform.windowSystem->clientWindows()) {
            for (const platform::WindowDescription& window : *listed) {
                if (window.title == title)
                    return window;
            }
        }
        return std::nullopt;
    }

    QProcess* open(const QString& program, const QString& title, const QString& geometry) {
        auto* process = new QProcess;
        processes.push_back(process);
        process->start(QStandardPaths::findExecutable(program),
                       {QStringLiteral("-T"), title, QStringLiteral("-geometry"), geometry});
        EXPECT_TRUE(waitUntil([&] { return titled(title).has_value(); })) << title.toStdString();
        return process;
    }

    // A terminal is sized in whole character cells, so its width and height may be off by one
    // cell. With a cell of 6 by 13 pixels the limits are 6 and 13; a window without a resize step
    // falls back to 3. The position keeps its limit of 3.
    static bool near(const QRect& a, const QRect& b, QSize slack) {
        return std::abs(a.x() - b.x()) <= 3 && std::abs(a.y() - b.y()) <= 3 &&
               std::abs(a.width() - b.width()) <= std::max(3, slack.width()) &&
               std::abs(a.height() - b.height()) <= std::max(3, slack.height());
    }

    // Declared first, so the folder with the entries is removed after everything that was built on
    // it is gone.
    QTemporaryDir folder;
    std::shared_ptr<platform::XcbEventDispatcher> m_x;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    platform::Platform platform;
    HangWatchdog watchdog;
    // Reads the model left on the global pool hold raw pointers to the platform's backends.
    PooledWorkWait readsEnd;
    std::unique_ptr<AppModel> model;
    std::vector<QProcess*> processes;
};

TEST_F(WorkspaceRestoreIdentityX11Test, RelaunchesTheClosedApplicationByItsWindowsIdentityAndStartsNothingElse) {
    const QString unicodeTitle = QStringLiteral("TalvornUnicode");
    const QString plainTitle = QLatin1String(relaunched);
    QProcess* unicode = open(QStringLiteral("uxterm"), unicodeTitle, QStringLiteral("40x10+40+60"));
    QProcess* plain = open(QStringLiteral("xterm"), plainTitle, QStringLiteral("40x10+420+360"));
    ASSERT_EQ(titled(unicodeTitle)->applicationId, QStringLiteral("debian-uxterm"));
    ASSERT_EQ(titled(plainTitle)->applicationId, QStringLiteral("debian-xterm"));
    // uxterm hands its process over to xterm, so the number QProcess reports now belongs to the
    // xterm program. The window above says debian-uxterm, the process says debian-xterm, and the
    // restore has to go by the window.
    ASSERT_EQ(platform.applicationIdentity->identifyProcess(unicode->processId()), QStringLiteral("debian-xterm"))
        << "the fixture needs a process and a window that name different applications";
    const QRect savedPlain = titled(plainTitle)->frame;
    // Has to be read while the process runs, as QProcess reports 0 once it has ended. The cell
    // size below likewise needs the window to be open.
    const qint64 closedPid = plain->processId();
    const QSize cell = titled(plainTitle)->resizeIncrement;

    // The model learns the windows and their frames from the server's events, which on a busy machine
    // can come after the titles this test waited for.
    WindowWorkspace workspace;
    ASSERT_TRUE(waitUntil([&] {
        // Builds the workspace anew on each try until the model knows both windows; the last try
        // leaves the complete one in place.
        workspace = WindowWorkspaceStore::makeWorkspace({titled(unicodeTitle)->id, titled(plainTitle)->id},
                                                        QStringLiteral("Terminals"), model->workspaceDisplays(),
                                                        model->workspaceCandidates());
        return workspace.windows.size() == 2;
    }));
    workspace.launchMissingApps = true;
    plain->terminate();
    ASSERT_TRUE(waitUntil([&] { return !titled(plainTitle); }));

    // Passes the workspace directly, without saving it in the store first.
    const QFuture<void> restoring = model->restoreWorkspace(workspace, false);
    ASSERT_TRUE(waitUntil([&] { return restoring.isFinished(); }, 15000));
    const QString message = model->workspaceMessage().value_or(QString());
    // Looked up without another wait: the restore may not finish before the relaunched window is
    // there.
    const std::optional<platform::WindowDescription> again = titled(QLatin1String(relaunched));
    ASSERT_TRUE(again) << message.toStdString();
    EXPECT_NE(again->pid, closedPid) << "a new process, started by the restore";
    EXPECT_TRUE(near(again->frame, savedPlain, cell)) << again->frame.x() << "," << again->frame.y();
    // The uxterm left open is the one counted. Taking its process for its identity would make it
    // look like an xterm and uxterm like a missing application to start.
    EXPECT_EQ(windowsOf(QStringLiteral("debian-uxterm")).size(), 1) << "no second uxterm";
    // The leading space matters: without it a message about 10 apps would end the same way.
    EXPECT_TRUE(message.endsWith(QStringLiteral(" 0 apps could not be opened."))) << message.toStdString();
    EXPECT_FALSE(model->pendingWorkspace());
}

} // namespace
} // namespace talvorn::testing
