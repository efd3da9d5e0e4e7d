#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/apps/ApplicationIdentityLinux.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/WindowPropertyReaderXcb.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeKeySender.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <xcb/xcb.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

const QString dirty = QStringLiteral("Sign in at https://example.org/login?utm_source=mail today");
const QString cleaned = QStringLiteral("Sign in at https://example.org/login today");

// Who copied, told by the real identity facility (this machine's /proc and the X server), for owners
// of every shape a copier has: one that forks and lets its parent exit, one that does not, one that
// names its process only in _NET_WM_PID, one that never answers. Each copy is made with its copier
// left out of history and not, with clean paste off and cleaning every copy.
class ClipboardCopierX11Test : public ::testing::Test {
protected:
    platform::FakeDefaults defaults;
    std::unique_ptr<platform::PasteboardXcb> board;
    xcb_connection_t* properties = nullptr;
    std::unique_ptr<platform::ApplicationIdentityLinux> identity;
    // One installed application: a command-line password tool, a script that copies through xclip or
    // xsel (as the password tools of the command line do), with its own desktop entry.
    QTemporaryDir applications;
    QString passTool;
    QList<QProcess*> copiers;
    QList<qint64> groups;
    QList<qint64> sessions;

    void SetUp() override {
        if (!xDisplay())
            return;
        board = platform::PasteboardXcb::open();
        ASSERT_TRUE(board);
        properties = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(properties), 0);
        // Every other copier is known by its executable's name ("local.xclip").
        passTool = applications.filePath(QStringLiteral("passtool"));
        // The secret comes a moment after the copier started, as it does from a decrypting tool
        // (`gpg -d … | xclip`): what ran the copier is read while the copier waits for it.
        writeFile(passTool, "#!/bin/bash\n"
                            "secret() { sleep 0.3; printf '%s' \"$1\"; }\n"
                            "case \"$2\" in\n"
                            "quiet) secret \"$1\" | xclip -selection clipboard -quiet ;;\n"
                            "xsel) secret \"$1\" | xsel -ib ;;\n"
                            "*) secret \"$1\" | xclip -selection clipboard ;;\n"
                            "esac\n"
                            "if [ \"$3\" = stay ]; then sleep 20; fi\n");
        ASSERT_TRUE(QFile::setPermissions(passTool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        writeFile(applications.filePath(QStringLiteral("org.example.PassTool.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Pass Tool\nExec=" + QFile::encodeName(passTool) + " %u\n");
        platform::DesktopEntryIndex::Locations locations;
        locations.applicationFolders = {applications.path()};
        identity = std::make_unique<platform::ApplicationIdentityLinux>(
            std::make_shared<platform::DesktopEntryIndex>(locations), platform::ProcApplicationReader(),
            std::make_shared<platform::WindowPropertyReaderXcb>(properties));
        ASSERT_TRUE(identity->catchCopiersAsTheyConnect()) << "the test server announces no clients (RECORD)";
    }
    void TearDown() override {
        // The tests' controllers went with their bodies, but a capture or a clean paste look they
        // started may still ask `identity` and read `board` on the global pool.
        waitForPooledWork();
        endGroups();
        for (QProcess* copier : copiers) {
            copier->kill();
            copier->waitForFinished(2000);
            delete copier;
        }
        identity.reset();
        if (properties)
            xcb_disconnect(properties);
    }

    static void writeFile(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Ends the process groups the copies were started in, and the terminals' sessions with every job
    // they ran and what those forked. The clipboard is taken from them first: one ended while it owns
    // the clipboard empties it, which the next copy's controller would hear of.
    void endGroups() {
        if (board && (!groups.isEmpty() || !sessions.isEmpty())) {
            EXPECT_TRUE(board->write(platform::Pasteboard::plainTextItem(QStringLiteral("between copies"))));
        }
        for (const qint64 group : groups)
            ::kill(pid_t(-group), SIGKILL);
        groups.clear();
        for (const qint64 session : sessions)
            for (const qint64 member : sessionMembers(session))
                ::kill(pid_t(member), SIGKILL);
        sessions.clear();
    }

    static QList<qint64> sessionMembers(qint64 session) { return members(session, 3); }

    // The processes whose group (`field` 2) or session (3) is `id`.
    static QList<qint64> members(qint64 id, int field) {
        QList<qint64> members;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!number || !stat.open(QIODevice::ReadOnly))
                continue;
            // After the command's closing parenthesis: state, parent, group, session.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 3 && fields[field].toLongLong() == id)
                members.append(pid);
        }
        return members;
    }

    // Starts the copier and waits until it owns the clipboard. `fromTerminal`: typed in a terminal, whose
    // shell leads a session of its own and runs the command as a job (a process group) of its own; the
    // shell goes on running after it, as a terminal's does. The copy never leans on the session this
    // test runs in, whose leader may be gone or out of sight (a CI runner, a container).
    void copy(const QString& program, const QStringList& arguments, bool fromTerminal, const QString& input = {}) {
        const qint64 before = board->changeCount();
        QProcess* process = fromTerminal ? startFromTerminal(program, arguments) : start(program, arguments, false);
        ASSERT_TRUE(process->waitForStarted(5000));
        if (!input.isEmpty()) {
            process->write(input.toUtf8());
            process->closeWriteChannel();
        }
        ASSERT_TRUE(waitUntil([&] { return board->changeCount() != before; }, 5000)) << program.toStdString();
    }

    QProcess* startFromTerminal(const QString& program, const QStringList& arguments) {
        auto* process = new QProcess;
        copiers.append(process);
        process->setChildProcessModifier([] { ::setsid(); });
        process->start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                       QStringList{QStringLiteral("-c"), QStringLiteral("set -m; \"$@\"; sleep 60"), QStringLiteral("terminal"),
                                   program} + arguments);
        if (process->waitForStarted(5000))
            sessions.append(process->processId());
        return process;
    }

    QProcess* start(const QString& program, const QStringList& arguments, bool ownGroup) {
        auto* process = new QProcess;
        copiers.append(process);
        // As a shell with job control starts a command: a process group of its own.
        if (ownGroup)
            process->setChildProcessModifier([] { ::setpgid(0, 0); });
        process->start(program, arguments);
        if (ownGroup && process->waitForStarted(5000))
            groups.append(process->processId());
        return process;
    }

    // A copier (xclip or xsel) that forked and serves PRIMARY, as one an earlier `echo … | xclip`
    // leaves: its connection too is held by a process the server names no client for.
    void leaveCopierOnPrimary(const QString& copier) {
        // Emptied first: the new owner's window may reuse the id of the one an earlier row left.
        xcb_set_selection_owner(properties, XCB_WINDOW_NONE, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        std::free(xcb_get_selection_owner_reply(properties, xcb_get_selection_owner(properties, XCB_ATOM_PRIMARY), nullptr));
        const QStringList primary = QFileInfo(copier).fileName() == QLatin1String("xsel")
                                        ? QStringList{QStringLiteral("-ip")}
                                        : QStringList{QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i")};
        QProcess* process = start(copier, primary, true);
        ASSERT_TRUE(process->waitForStarted(5000));
        process->write("left over");
        process->closeWriteChannel();
        ASSERT_TRUE(waitUntil([&] {
            xcb_get_selection_owner_reply_t* now = xcb_get_selection_owner_reply(
                properties, xcb_get_selection_owner(properties, XCB_ATOM_PRIMARY), nullptr);
            const bool taken = now && now->owner != XCB_WINDOW_NONE;
            std::free(now);
            return taken && process->state() == QProcess::NotRunning;
        }, 5000)) << "the leftover copier did not take PRIMARY and fork";
    }
};

TEST_F(ClipboardCopierX11Test, aLeftOutCopierIsNeverRecordedNorCleanedWhateverItsShape) {
    TALVORN_REQUIRE_X_SERVER();
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
    const QString helper = QString::fromLatin1(TALVORN_TEST_COPIER);
    const QString helperID = QStringLiteral("local.") + QFileInfo(helper).fileName();
    const QStringList xclipIn{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")};
    const QString xsel = QStandardPaths::findExecutable(QStringLiteral("xsel"));
    if (xsel.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xsel is not installed (scripts/install-deps installs it).");
    // A terminal's shell with job control runs a pipeline as a process group led by its first command:
    // the copier's parent leads nothing, and its forked child is the only one left holding the copy.
    const auto pipeline = [](const QString& copier) {
        return QStringList{QStringLiteral("-c"), QStringLiteral("set -m; { sleep 0.3; printf %s \"$1\"; } | ") + copier,
                           QStringLiteral("copier"), dirty};
    };
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    const struct {
        const char* shape;
        QString program;
        QStringList arguments;
        bool fromTerminal;
        // The copier's identifier when what survives names it; none when nothing does.
        std::optional<QString> named;
        bool answers;
        // Another program's copier forked earlier still holds its connection (xclip or xsel serving PRIMARY).
        QString leftover = {};
        // What "left out" puts on the list, when not the copier itself; the name its skip shows.
        QString excludes = {};
        QString shown = {};
    } owners[] = {
        {"xclip forking, started as a shell starts it", xclip, xclipIn, true, QStringLiteral("local.xclip"), true},
        {"xclip not forking (-quiet)", xclip, xclipIn + QStringList{QStringLiteral("-quiet")}, false,
         QStringLiteral("local.xclip"), true},
        // The pipeline's job has ended by the time the copy is read: what ran it was read as it connected.
        {"echo secret | xclip -selection clipboard, its job ended", bash,
         pipeline(QStringLiteral("xclip -selection clipboard")), true, QStringLiteral("local.xclip"), true},
        {"echo secret | xsel -ib: it leaves its session as it forks", bash, pipeline(QStringLiteral("xsel -ib")), true,
         QStringLiteral("local.xsel"), true},
        {"a left-out application copying through forking xclip, and staying (clearing the copy later)", passTool,
         {dirty, QStringLiteral("fork"), QStringLiteral("stay")}, true, QStringLiteral("org.example.PassTool"), true, {},
         QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool")},
        {"a left-out application copying through xclip -quiet", passTool, {dirty, QStringLiteral("quiet")}, true,
         QStringLiteral("org.example.PassTool"), true, {}, QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool")},
        // Started without job control: its group leads on to the caller, not to it.
        {"a left-out application copying through forking xclip, started in its caller's group", passTool,
         {dirty, QStringLiteral("fork"), QStringLiteral("stay")}, false, QStringLiteral("org.example.PassTool"), true, {},
         QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool")},
        {"a left-out application started in its caller's group, exiting right after forking xclip", passTool,
         {dirty, QStringLiteral("fork")}, false, QStringLiteral("org.example.PassTool"), true, {},
         QStringLiteral("org.example.PassTool"), QStringLiteral("Pass Tool")},
        {"a left-out application copying through xsel", passTool, {dirty, QStringLiteral("xsel"), QStringLiteral("stay")},
         true, QStringLiteral("org.example.PassTool"), true, {}, QStringLiteral("org.example.PassTool"),
         QStringLiteral("Pass Tool")},
        {"a left-out application whose helper (forking xclip) outlives it", passTool, {dirty, QStringLiteral("fork")},
         true, QStringLiteral("org.example.PassTool"), true, {}, QStringLiteral("org.example.PassTool"),
         QStringLiteral("Pass Tool")},
        {"a left-out application whose helper (xsel) outlives it", passTool, {dirty, QStringLiteral("xsel")}, true,
         QStringLiteral("org.example.PassTool"), true, {}, QStringLiteral("org.example.PassTool"),
         QStringLiteral("Pass Tool")},
        {"a copier forking in its caller's group, naming no process in _NET_WM_PID", helper,
         {dirty, QStringLiteral("--fork"), QStringLiteral("--exit-after-ms"), QStringLiteral("20000")}, false, helperID,
         true},
        {"a copier forking in its caller's group, naming its process in _NET_WM_PID", helper,
         {dirty, QStringLiteral("--fork"), QStringLiteral("--net-wm-pid"), QStringLiteral("--exit-after-ms"),
          QStringLiteral("20000")},
         false, helperID, true},
        // Named by neither: what runs around both decides, so it is kept unless one of them is left out.
        {"a copier forking beside another program's leftover copier: which one holds the copy is not told", helper,
         {dirty, QStringLiteral("--fork"), QStringLiteral("--exit-after-ms"), QStringLiteral("20000")}, false,
         std::nullopt, true, xclip},
        {"xclip forking as a shell starts it, beside another program's leftover copier: its process group tells",
         xclip, xclipIn, true, QStringLiteral("local.xclip"), true, xsel},
        {"a copier that never answers", helper,
         {dirty, QStringLiteral("--silent-ms"), QStringLiteral("60000"), QStringLiteral("--exit-after-ms"),
          QStringLiteral("8000")},
         false, helperID, false},
    };
    for (const auto& owner : owners) {
        for (const bool leftOut : {true, false}) {
            for (const bool cleaning : {false, true}) {
                const std::string what = std::string(owner.shape) + (leftOut ? ", left out" : ", not left out")
                                         + (cleaning ? ", clean paste on every copy" : "");
                SCOPED_TRACE(what);
                ClipboardPreferences preferences;
                const QString excludes = !owner.excludes.isEmpty() ? owner.excludes : owner.named.value_or(helperID);
                if (leftOut)
                    preferences.excludedBundleIDs.insert(excludes);
                defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
                platform::FakeKeySender keys;
                CleanPasteController cleaner({defaults, *board, keys, identity.get()});
                cleaner.setEnabled(true);
                CleanPasteOptions options;
                options.automatic = cleaning;
                cleaner.setOptions(options);
                auto reader = std::make_unique<ClipboardPasteboard>(
                    *board, [] { return std::optional(ClipboardForeground{QStringLiteral("org.test.Terminal"), QStringLiteral("Terminal"), 1}); },
                    [this](std::optional<qint64> pid, quint32 window) { return identity->describeCopier(pid, window); },
                    [this](const QString& id) { return identity->applicationName(id); });
                ClipboardController controller(ClipboardController::Dependencies{
                    defaults, std::make_shared<ClipboardMemoryStore>(),
                    std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *board,
                    true, [] { return ClipboardDate::now(); }, {}});
                controller.beforeCapture = [&cleaner] { return cleaner.beforeCaptureHook()(); };
                controller.setEnabled(true);
                ASSERT_TRUE(waitUntil([&] { return controller.isReady(); }));
                controller.startMonitoring(false);
                if (!owner.leftover.isEmpty())
                    leaveCopierOnPrimary(owner.leftover);
                QStringList told;
                QObject::connect(&controller, &ClipboardController::messageChanged,
                                 [&] { told.append(controller.message().value_or(QString())); });

                copy(owner.program, owner.arguments, owner.fromTerminal,
                     owner.program == xclip ? dirty : QString());
                const bool kept = owner.answers && !leftOut;
                const auto recorded = [&] {
                    QStringList texts;
                    for (const ClipboardEntry& entry : controller.library().entries)
                        texts.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
                    return texts;
                };
                // What the copy comes to: recorded (a cleaned copy only once clean paste's rewrite has
                // been read), else skipped, saying why.
                const QString skipped =
                    leftOut ? QStringLiteral("Skipped a copy from %1, which history leaves out.")
                                  .arg(owner.shown.isEmpty() ? excludes.mid(6) : owner.shown)
                            : QStringLiteral("Skipped a copy: the application that made it did not answer in time.");
                const bool settled = waitUntil([&] {
                    if (controller.isBusy())
                        return false;
                    return kept ? !recorded().isEmpty() && recorded().last() == (cleaning ? cleaned : dirty)
                                : controller.message() == skipped;
                }, 5000);
                EXPECT_TRUE(settled) << (kept ? "the copy was not recorded" : "the copy was not skipped") << " within 5 s: "
                                     << controller.message().value_or(QString()).toStdString() << " | recorded: "
                                     << recorded().join(QStringLiteral(" / ")).toStdString() << " | clipboard: "
                                     << board->string().value_or(QString()).toStdString() << " | clean paste: "
                                     << cleaner.message().value_or(QString()).toStdString();
                if (kept) {
                    EXPECT_EQ(recorded(), QStringList{cleaning ? cleaned : dirty});
                    // Credited to the copier, whichever application is in front; a copy no one program
                    // made by name is the one in front's.
                    // A copier whose caller has already ended, or whose group's leader has, may be caught
                    // too late on a busy machine (a terminal's job included): it is then no one program's
                    // by name, and credited to the one in front, never to another program.
                    const auto& entries = controller.library().entries;
                    if (!entries.isEmpty() && entries.last().context) {
                        const QString source = entries.last().context->declaredSource.value_or(QString());
                        const bool caughtLate = source.isEmpty() && owner.named;
                        if (!caughtLate) {
                            EXPECT_EQ(source.toStdString(), owner.named.value_or(QString()).toStdString());
                        }
                        EXPECT_EQ(entries.last().context->frontmostBundleID,
                                  caughtLate ? QStringLiteral("org.test.Terminal")
                                             : owner.named.value_or(QStringLiteral("org.test.Terminal")));
                    }
                    // Clean paste's rewrite, read again at once, asks nothing of the user.
                    EXPECT_EQ(told, QStringList{QStringLiteral("New copy added to history.")});
                } else {
                    EXPECT_TRUE(recorded().isEmpty());
                }
                // Clean paste rewrites only a copy history may keep: a left-out or unknown copier's stays its own.
                if (owner.answers && !(kept && cleaning)) {
                    EXPECT_EQ(board->string(), dirty);
                }
                endGroups();
            }
        }
    }
}

// Copies in a burst, each `xclip -quiet` quitting as the next one takes the clipboard: the next copy
// is made, through the real copiers, at a chosen moment of the capture of the one before it. A copy
// read whole before it was replaced is kept; one replaced before its contents were asked is never
// taken for the next owner's, which may be a left-out tool's secret. Both hold in one table, with the
// tool (a script that may copy through copiers) left out.
TEST_F(ClipboardCopierX11Test, aCopyReplacedDuringItsCaptureIsKeptWhenReadWholeAndALeftOutOneNeverIs) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    const auto quiet = [](const QString& text) {
        return QStringLiteral("printf %s '%1' | xclip -selection clipboard -quiet").arg(text);
    };
    enum class Moment { whileMade, beforeContents };
    const struct {
        const char* shape;
        // The next copy's command line, and when in the first copy's capture it is made.
        QString next;
        Moment moment;
        QStringList recorded;
    } rows[] = {
        {"an ordinary copy replaced by the next as it is made into a record", quiet(QStringLiteral("second")),
         Moment::whileMade, {QStringLiteral("first"), QStringLiteral("second")}},
        {"an ordinary copy replaced by the left-out tool's as it is made into a record",
         QStringLiteral("'%1' secret quiet").arg(passTool), Moment::whileMade, {QStringLiteral("first")}},
        // The first copy's contents come from the tool by then: neither is kept, and history reads on.
        {"an ordinary copy replaced by the left-out tool's before its contents are asked",
         QStringLiteral("'%1' secret quiet").arg(passTool), Moment::beforeContents, {}},
        {"an ordinary copy replaced by the next before its contents are asked", quiet(QStringLiteral("second")),
         Moment::beforeContents, {QStringLiteral("second")}},
    };
    // Makes the next copy once, from whichever thread asks, and waits until it holds the clipboard.
    struct NextCopy {
        std::mutex mutex;
        QString line;
    };
    const auto next = std::make_shared<NextCopy>();
    platform::PasteboardXcb* clipboard = board.get();
    const auto makeNext = [next, clipboard, bash] {
        QString line;
        {
            std::lock_guard lock(next->mutex);
            line = std::exchange(next->line, QString());
        }
        if (line.isEmpty())
            return;
        const qint64 before = clipboard->changeCount();
        QProcess::startDetached(bash, {QStringLiteral("-c"), line});
        QElapsedTimer waited;
        waited.start();
        while (clipboard->changeCount() == before && waited.elapsed() < 5000)
            QThread::msleep(2);
    };
    // The processor, making the next copy before it makes the first one's record.
    class Replacing final : public ClipboardProcessing {
    public:
        Replacing(std::function<void()> before) : m_before(std::move(before)) {}
        QFuture<std::expected<ClipboardPayload, ClipboardError>> makePayload(ClipboardRawPayload raw) override {
            return QtConcurrent::run(&m_pool, [this, raw] {
                m_before();
                return m_inner.makePayload(raw).result();
            });
        }
        QFuture<std::expected<void, ClipboardError>> checkEntries(QList<ClipboardEntry> entries) override {
            return m_inner.checkEntries(std::move(entries));
        }
        ~Replacing() override { m_pool.waitForDone(); }

    private:
        std::function<void()> m_before;
        ClipboardProcessor m_inner{std::make_shared<ShelfFileAccess>()};
        QThreadPool m_pool;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shape);
        ClipboardPreferences preferences;
        preferences.excludedBundleIDs.insert(QStringLiteral("org.example.PassTool"));
        defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
        const bool whileMade = row.moment == Moment::whileMade;
        auto reader = std::make_unique<ClipboardPasteboard>(
            *board, [] { return std::optional(ClipboardForeground{QStringLiteral("org.test.Terminal"), QStringLiteral("Terminal"), 1}); },
            [this, whileMade, makeNext](std::optional<qint64> pid, quint32 window) {
                const auto copier = identity->describeCopier(pid, window);
                if (!whileMade)
                    makeNext();
                return copier;
            },
            [this](const QString& id) { return identity->applicationName(id); },
            [this](const QString& id) { return ClipboardPasteboard::copiesThroughCopiers(*identity, id); });
        ClipboardController controller(ClipboardController::Dependencies{
            defaults, std::make_shared<ClipboardMemoryStore>(),
            std::make_shared<Replacing>(whileMade ? std::function<void()>(makeNext) : [] {}), std::move(reader), *board,
            true, [] { return ClipboardDate::now(); }, {}});
        controller.setEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return controller.isReady(); }));
        controller.startMonitoring(false);
        const auto recorded = [&] {
            QStringList texts;
            for (const ClipboardEntry& entry : controller.library().entries)
                texts.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
            return texts;
        };
        {
            std::lock_guard lock(next->mutex);
            next->line = row.next;
        }
        copy(bash, {QStringLiteral("-c"), quiet(QStringLiteral("first"))}, false);
        const auto made = [&] {
            std::lock_guard lock(next->mutex);
            return next->line.isEmpty();
        };
        ASSERT_TRUE(waitUntil([&] { return made() && board->string() != QStringLiteral("first"); }, 5000))
            << "the next copy was not made";
        // Given the next copy the time any copy takes to be read, many times over, and then an ordinary
        // copy after it: history reads on.
        QElapsedTimer settled;
        settled.start();
        while (settled.elapsed() < 1000 || (controller.isBusy() && settled.elapsed() < 10'000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(controller.isBusy()) << "the capture did not end within 10 s";
        const QString after = QStringLiteral("after");
        copy(bash, {QStringLiteral("-c"), quiet(after)}, false);
        EXPECT_TRUE(waitUntil([&] { return !recorded().isEmpty() && recorded().last() == after; }, 5000))
            << "the copy after was not kept: " << controller.message().value_or(QString()).toStdString();
        EXPECT_EQ(recorded().join(QStringLiteral(" / ")).toStdString(),
                  (row.recorded + QStringList{after}).join(QStringLiteral(" / ")).toStdString())
            << controller.message().value_or(QString()).toStdString();
        EXPECT_FALSE(recorded().contains(QStringLiteral("secret"))) << "the left-out tool's copy was recorded";
        endGroups();
        ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }, 5000));
    }
}

// A copier forked earlier (`printf prim | xclip`) stays to serve PRIMARY and holds a connection the
// server names no live client for. Ordinary copies typed in a shell after it, with the built-in
// exclusions on, are all kept: of copiers holding such connections, the youngest made the copy.
TEST_F(ClipboardCopierX11Test, aStaleForkedCopierOnPrimaryNeverDropsTheOrdinaryCopiesAfterIt) {
    TALVORN_REQUIRE_X_SERVER();
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
    ASSERT_FALSE(ClipboardPreferences().excludedBundleIDs.isEmpty()) << "the built-in exclusions are what dropped them";
    auto reader = std::make_unique<ClipboardPasteboard>(
        *board, [] { return std::optional(ClipboardForeground{QStringLiteral("org.test.Terminal"), QStringLiteral("Terminal"), 1}); },
        [this](std::optional<qint64> pid, quint32 window) { return identity->describeCopier(pid, window); });
    ClipboardController controller(ClipboardController::Dependencies{
        defaults, std::make_shared<ClipboardMemoryStore>(),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *board, true,
        [] { return ClipboardDate::now(); }, {}});
    controller.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller.isReady(); }));
    controller.startMonitoring(false);
    leaveCopierOnPrimary(xclip);
    constexpr int copies = 20;
    int kept = 0;
    for (int round = 1; round <= copies; ++round) {
        const QString text = QStringLiteral("ordinary copy %1").arg(round);
        // As typed in a terminal: `xclip -selection clipboard -i`, reading what is typed.
        copy(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, true, text);
        if (waitUntil([&] {
                const auto& entries = controller.library().entries;
                return !entries.isEmpty() && entries.last().payload.asText() && *entries.last().payload.asText() == text;
            }, 5000))
            ++kept;
        else
            ADD_FAILURE() << "copy " << round << " was not kept: " << controller.message().value_or(QString()).toStdString();
    }
    EXPECT_EQ(kept, copies);
    const auto& entries = controller.library().entries;
    ASSERT_FALSE(entries.isEmpty());
    ASSERT_TRUE(entries.last().context);
    EXPECT_EQ(entries.last().context->declaredSource, QStringLiteral("local.xclip"));
}

// An owner hangs (takes the clipboard and leaves every request unanswered), then goes on and answers
// what it was asked as another copy takes the clipboard. Its late answer must not be taken for the
// next owner's: every round's ordinary copy is recorded.
TEST_F(ClipboardCopierX11Test, aCopyAfterAnOwnerThatNeverAnsweredIsRecordedEveryRound) {
    TALVORN_REQUIRE_X_SERVER();
    const QString helper = QString::fromLatin1(TALVORN_TEST_COPIER);
    auto reader = std::make_unique<ClipboardPasteboard>(
        *board, [] { return std::optional(ClipboardForeground{QStringLiteral("org.test.Terminal"), QStringLiteral("Terminal"), 1}); },
        [this](std::optional<qint64> pid, quint32 window) { return identity->describeCopier(pid, window); });
    ClipboardController controller(ClipboardController::Dependencies{
        defaults, std::make_shared<ClipboardMemoryStore>(),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *board, true,
        [] { return ClipboardDate::now(); }, {}});
    controller.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return controller.isReady(); }));
    controller.startMonitoring(false);
    const QString unanswered = QStringLiteral("Skipped a copy: the application that made it did not answer in time.");
    constexpr int rounds = 20;
    int recorded = 0;
    for (int round = 1; round <= rounds; ++round) {
        copy(helper, {QStringLiteral("hung %1").arg(round), QStringLiteral("--silent-ms"), QStringLiteral("60000"),
                      QStringLiteral("--answer-late"), QStringLiteral("--late-delay-ms"), QStringLiteral("30"),
                      QStringLiteral("--exit-after-ms"), QStringLiteral("20000")},
             false);
        ASSERT_TRUE(waitUntil([&] { return controller.message() == unanswered && !controller.isBusy(); }, 5000))
            << "round " << round << ": " << controller.message().value_or(QString()).toStdString();
        // The next owner answers, a little slowly (well within the wait): the hung one's late answer
        // comes while its question is out.
        const QString text = QStringLiteral("ordinary copy %1").arg(round);
        copy(helper, {text, QStringLiteral("--silent-ms"), QStringLiteral("100"), QStringLiteral("--answer-late"),
                      QStringLiteral("--exit-after-ms"), QStringLiteral("20000")},
             false);
        if (waitUntil([&] {
                const auto& entries = controller.library().entries;
                return !entries.isEmpty() && entries.last().payload.asText() && *entries.last().payload.asText() == text;
            }, 3000))
            ++recorded;
        else
            ADD_FAILURE() << "round " << round << " lost its copy: " << controller.message().value_or(QString()).toStdString();
    }
    EXPECT_EQ(recorded, rounds);
}

} // namespace
} // namespace talvorn
