// The real program on the suite's X server, in a home of its own with clipboard history on and the
// built-in exclusions in force: the everyday copies a user types in a terminal go through the real
// copiers (xclip, xsel) with their input given at once, one after another as fast as history keeps
// them, and every one is kept while a windowed application is left out; a left-out command-line
// password tool's copies through the same copiers never are, however late the program looks at them.
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/store/ClipboardPreferences.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

constexpr const char* libraryName = "library-v2.json";

class ClipboardCopiesX11EndToEnd : public ::testing::Test {
protected:
    std::unique_ptr<PrivateSessionBus> session;
    QProcessEnvironment environment;
    QString store;
    QProcess program;
    // A terminal's shell: it leads a session of its own and, with job control, runs each command line
    // as a process group of its own, as an interactive shell does. Lines are typed into it whole.
    QProcess terminal;

    void TearDown() override {
        closeTerminal();
        stop(program);
    }

    // The terminal's session with every job it ran and what those forked (copiers serving).
    void closeTerminal() {
        if (terminal.state() == QProcess::NotRunning)
            return;
        const qint64 leader = terminal.processId();
        for (const qint64 member : sessionMembers(leader))
            ::kill(pid_t(member), SIGKILL);
        terminal.kill();
        terminal.waitForFinished(2000);
    }

    // A command-line password tool with a desktop entry of its own: the script `content` in the tools.
    QString writePassTool(const QByteArray& content) {
        const QString passTool = tools + QStringLiteral("/passtool");
        write(passTool, content, true);
        write(passToolEntry(), "[Desktop Entry]\nType=Application\nName=Pass Tool\nExec=" + QFile::encodeName(passTool) + " %u\n",
              false);
        return passTool;
    }
    QString passToolEntry() const { return data + QStringLiteral("/applications/org.example.PassTool.desktop"); }

    static QList<qint64> sessionMembers(qint64 session) {
        QList<qint64> members;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!number || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 3 && fields[3].toLongLong() == session)
                members.append(pid);
        }
        return members;
    }

    QByteArray library() const {
        QFile file(store + QLatin1Char('/') + QLatin1String(libraryName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool kept(const QString& text) const { return library().contains("\"" + text.toUtf8() + "\""); }

    void type(const QString& line) {
        terminal.write(line.toUtf8() + '\n');
        terminal.waitForBytesWritten(2000);
    }

    QString config, data, tools;
    std::unique_ptr<platform::PasteboardXcb> board;

    static void write(const QString& path, const QByteArray& content, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A home of the program's own on a private bus, with a folder of tools; skips or fails the test when
    // what it needs is missing (the caller then returns).
    void makeHome() {
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xsel")).isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("xclip or xsel is not installed (scripts/install-deps installs them).");
        session = std::make_unique<PrivateSessionBus>();
        if (session->address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        environment = programEnvironment(session->address);
        ASSERT_FALSE(environment.isEmpty());
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
        data = environment.value(QStringLiteral("XDG_DATA_HOME"));
        store = data + QStringLiteral("/TALVORN/Clipboard");
        tools = QFileInfo(config).dir().filePath(QStringLiteral("tools"));
        ASSERT_TRUE(QDir().mkpath(tools) && QDir().mkpath(data + QStringLiteral("/applications")));
        // A windowed application to leave out: an installed program of its own that is no script.
        write(data + QStringLiteral("/applications/org.example.Notes.desktop"),
              "[Desktop Entry]\nType=Application\nName=Notes\nExec=xterm\n", false);
    }

    // The program with clipboard history on, the built-in exclusions and `leftOut` in force, started
    // and taking copies.
    void startProgram(const QSet<QString>& leftOut) {
        {
            QDir().mkpath(config + QStringLiteral("/TALVORN"));
            platform::DefaultsSqlite defaults(config + QStringLiteral("/TALVORN"));
            defaults.setValue(QStringLiteral("talvorn.enabledModules"), QVariant(QStringList{QStringLiteral("CLIP")}));
            defaults.setValue(ClipboardController::historyOnKey, true);
            ClipboardPreferences preferences;
            ASSERT_FALSE(preferences.excludedBundleIDs.isEmpty()) << "the built-in exclusions are what dropped copies";
            preferences.excludedBundleIDs += leftOut;
            preferences.maximumItems = 1'000;
            // Kept across restarts and below a week: committed to disk unsealed, where the test reads it.
            preferences.keepsHistoryAfterRestart = true;
            preferences.retentionHours = 24;
            defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
        }
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        // Another build of the program for a review of it (the release build): TALVORN_CLIPBOARD_PROGRAM.
        program.start(qEnvironmentVariable("TALVORN_CLIPBOARD_PROGRAM", QStringLiteral(TALVORN_PROGRAM)), {});
        ASSERT_TRUE(program.waitForStarted(10'000));
        // History is on once a copy of this test's own connection is kept.
        if (!board)
            board = platform::PasteboardXcb::open();
        ASSERT_TRUE(board);
        bool started = false;
        for (int attempt = 0; attempt < 60 && !started; ++attempt) {
            const QString warm = QStringLiteral("warming up %1 %2").arg(program.processId()).arg(attempt);
            board->write(platform::Pasteboard::plainTextItem(warm));
            started = waitUntil([&] { return kept(warm); }, 1000);
        }
        ASSERT_TRUE(started) << "the program kept no copy within a minute";
    }

    // A terminal's shell with job control, the tools before its search path.
    void openTerminal() {
        QProcessEnvironment shell = environment;
        shell.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        terminal.setProcessEnvironment(shell);
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.setChildProcessModifier([] { ::setsid(); });
        terminal.start(QStandardPaths::findExecutable(QStringLiteral("bash")), {QStringLiteral("--norc"), QStringLiteral("-s")});
        ASSERT_TRUE(terminal.waitForStarted(5000));
        type(QStringLiteral("set -m"));
    }
};

TEST_F(ClipboardCopiesX11EndToEnd, everyOrdinaryCopyTypedInATerminalIsKeptAndALeftOutToolsNever) {
    TALVORN_REQUIRE_X_SERVER();
    makeHome();
    if (IsSkipped() || HasFatalFailure())
        return;
    // A command-line password tool with a desktop entry of its own, left out of history; its secret
    // comes a moment after its copier started, as from a decrypting tool, or at once, as from a file,
    // and it stays (to clear it later), as `pass -c` does. (xsel given its input at once by it is not
    // among the rows: it forks twice into a session of its own, and its first process has often been
    // reaped by the tool before the server's announcement of its client arrives, so nothing that
    // lasts tells who ran it.)
    writePassTool("#!/bin/bash\n"
                    "secret() { [ \"$3\" = now ] || sleep 0.3; printf '%s' \"$1\"; }\n"
                    "case \"$2\" in\n"
                    "xsel) secret \"$1\" \"$2\" \"$3\" | xsel -ib ;;\n"
                    "quiet) secret \"$1\" \"$2\" \"$3\" | xclip -selection clipboard -quiet & ;;\n"
                    "*) secret \"$1\" \"$2\" \"$3\" | xclip -selection clipboard ;;\n"
                    "esac\n"
                    "sleep 30\n");
    // A script that copies what it is given, as users wrap xclip.
    const QString script = tools + QStringLiteral("/copy-it");
    write(script, "#!/bin/sh\nprintf '%s' \"$1\" | xclip -selection clipboard\n", true);
    // The everyday copies with a windowed application left out: while the script is, a copy whose
    // copier nothing ties to what ran it may be its, and is held out (the next test's table).
    ASSERT_NO_FATAL_FAILURE(startProgram({QStringLiteral("org.example.Notes")}));
    ASSERT_NO_FATAL_FAILURE(openTerminal());

    // More for a longer look (100 each for a review): TALVORN_CLIPBOARD_SHAPE_COPIES.
    const int copies = std::max(20, qEnvironmentVariableIntValue("TALVORN_CLIPBOARD_SHAPE_COPIES"));
    const struct {
        const char* shape;
        // The command line typed, %1 the text.
        QString line;
    } everyday[] = {
        {"printf … | xclip -selection clipboard", QStringLiteral("printf %s '%1' | xclip -selection clipboard")},
        {"printf … | xsel -ib", QStringLiteral("printf %s '%1' | xsel -ib")},
        // It stays to serve until the next copy takes the clipboard: run as a background job.
        {"printf … | xclip -selection clipboard -quiet", QStringLiteral("printf %s '%1' | xclip -selection clipboard -quiet &")},
        {"a forking xclip started by a script", QStringLiteral("copy-it '%1'")},
        {"a subshell's forking xclip that exits with it", QStringLiteral("( printf %s '%1' | xclip -selection clipboard )")},
        // xsel forks twice into a session of its own and its first process exits at once, as does the
        // shell that ran it: nothing of what ran it is left by the time the copy is read.
        {"xsel run by a shell that exits at once", QStringLiteral("sh -c \"printf %s '%1' | xsel -ib\"")},
    };
    for (const auto& row : everyday) {
        int rowKept = 0;
        QStringList lost;
        for (int i = 1; i <= copies; ++i) {
            const QString text = QStringLiteral("%1 copy %2").arg(QString::fromLatin1(row.shape).section(QLatin1Char(' '), -2)).arg(i);
            type(row.line.arg(text));
            if (waitUntil([&] { return kept(text); }, 5000))
                ++rowKept;
            else
                lost.append(text);
        }
        EXPECT_EQ(rowKept, copies) << row.shape << ": not kept: " << lost.join(QStringLiteral(", ")).toStdString();
        std::printf("%s: %d of %d kept\n", row.shape, rowKept, copies);
    }

    // A word selected in an xterm that puts its selection on the clipboard: double-clicked, as a user
    // selects it, each time a new word at the top of its screen.
    const QString xterm = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xterm.isEmpty() || xdotool.isEmpty()) {
        ADD_FAILURE_AT(__FILE__, __LINE__) << "xterm or xdotool is not installed (scripts/install-deps installs them)";
    } else {
        const QString words = tools + QStringLiteral("/words");
        write(words, {}, false);
        QProcess window;
        window.setProcessEnvironment(environment);
        window.start(xterm, {QStringLiteral("-xrm"), QStringLiteral("XTerm*selectToClipboard: true"), QStringLiteral("-geometry"),
                             QStringLiteral("60x4+0+0"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("tail -n +1 -f \"$0\" | while read -r w; do clear; printf %s \"$w\"; done"), words});
        ASSERT_TRUE(window.waitForStarted(5000));
        const std::shared_ptr<void> closeWindow(nullptr, [&window](void*) { stop(window); });
        QString windowId;
        ASSERT_TRUE(waitUntil([&] {
            QProcess search;
            search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(window.processId())});
            search.waitForFinished(2000);
            windowId = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
            return !windowId.isEmpty();
        }, 10'000)) << "the xterm's window did not appear";
        int rowKept = 0;
        QStringList lost;
        for (int i = 1; i <= copies; ++i) {
            const QString text = QStringLiteral("xtermword%1").arg(i);
            QFile list(words);
            ASSERT_TRUE(list.open(QIODevice::Append));
            list.write(text.toUtf8() + '\n');
            list.close();
            // Selected once the screen shows it: the shell behind the xterm may take a moment, so a
            // selection of the word before it is made again.
            bool keptIt = false;
            for (int attempt = 0; attempt < 5 && !keptIt; ++attempt) {
                QThread::msleep(150);
                QProcess::execute(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId,
                                            QStringLiteral("12"), QStringLiteral("8"), QStringLiteral("click"),
                                            QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
                keptIt = waitUntil([&] { return kept(text); }, 1000);
            }
            if (keptIt)
                ++rowKept;
            else
                lost.append(text);
        }
        EXPECT_EQ(rowKept, copies) << "a word selected in an xterm: not kept: " << lost.join(QStringLiteral(", ")).toStdString();
        std::printf("a word selected in an xterm: %d of %d kept\n", rowKept, copies);
    }

    // The left-out tool, run from the same terminal, its secret given a moment later or at once; an
    // ordinary copy after each shows the program went on reading, and the secret is nowhere in
    // history. More for a longer look: TALVORN_CLIPBOARD_LEFT_OUT_COPIES.
    const struct {
        const char* shape;
        QString how;
        QString when;
    } leftOut[] = {
        {"through forking xclip", QStringLiteral("fork"), QStringLiteral("later")},
        {"through xclip -quiet", QStringLiteral("quiet"), QStringLiteral("later")},
        {"through xsel", QStringLiteral("xsel"), QStringLiteral("later")},
        {"through forking xclip, its secret at once", QStringLiteral("fork"), QStringLiteral("now")},
        {"through xclip -quiet, its secret at once", QStringLiteral("quiet"), QStringLiteral("now")},
    };
    const int secrets = std::max(3, qEnvironmentVariableIntValue("TALVORN_CLIPBOARD_LEFT_OUT_COPIES"));
    stop(program);
    ASSERT_NO_FATAL_FAILURE(startProgram({QStringLiteral("org.example.Notes"), QStringLiteral("org.example.PassTool")}));
    for (const auto& row : leftOut) {
        int recorded = 0;
        for (int i = 1; i <= secrets; ++i) {
            const QString secret = QStringLiteral("secret %1 %2 %3").arg(row.how, row.when).arg(i);
            const qint64 before = board->changeCount();
            type(QStringLiteral("passtool '%1' %2 %3 &").arg(secret, row.how, row.when));
            ASSERT_TRUE(waitUntil([&] { return board->changeCount() != before && board->string() == secret; }, 5000))
                << row.shape << ": the tool did not copy";
            // Given the time any copy takes to be kept, many times over.
            QThread::msleep(500);
            const QString after = QStringLiteral("after the tool's copy %1 %2 %3").arg(row.how, row.when).arg(i);
            // From a program with a window of its own: kept whatever the catch of a copier's starters.
            ASSERT_TRUE(board->write(platform::Pasteboard::plainTextItem(after)));
            EXPECT_TRUE(waitUntil([&] { return kept(after); }, 5000)) << row.shape << ": the copy after it was not kept";
            EXPECT_FALSE(kept(secret)) << row.shape << ": the left-out tool's copy was kept";
            recorded += kept(secret) ? 1 : 0;
        }
        std::printf("the left-out tool %s: %d of %d recorded\n", row.shape, recorded, secrets);
    }
}

// The worst a busy machine does: the program gets no processor from the moment a copy is made until
// the tool that made it, and every process that ran its copier but the copier itself, has exited (it
// is stopped meanwhile, so the server's announcements of the copier's client and of the copy wait for
// it). A left-out password tool (a script with an entry of its own) that copies and exits at once is
// never recorded, however it was started and whichever copier it used. Ordinary copies are all kept
// with only windowed applications left out; with the script left out, those whose copier nothing
// ties to what ran it are held out too: a copy it may have made cannot be told from the tool's.
TEST_F(ClipboardCopiesX11EndToEnd, aLeftOutToolThatCopiesAndExitsAtOnceIsNeverRecordedHoweverLateTheProgramLooks) {
    TALVORN_REQUIRE_X_SERVER();
    makeHome();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString passTool = writePassTool("#!/bin/bash\n"
                    "case \"$2\" in\n"
                    "xsel) printf '%s' \"$1\" | xsel -ib ;;\n"
                    "file) f=$(mktemp); printf '%s' \"$1\" > \"$f\"; xclip -selection clipboard -i \"$f\"; rm -f \"$f\" ;;\n"
                    "*) printf '%s' \"$1\" | xclip -selection clipboard ;;\n"
                    "esac\n");
    const QString entry = passToolEntry();
    const QString copyIt = tools + QStringLiteral("/copy-it");
    write(copyIt, "#!/bin/sh\nprintf '%s' \"$1\" | xclip -selection clipboard\n", true);
    const QString file = tools + QStringLiteral("/copied.txt");

    enum class Start { typed, sessionShell, desktopEntry, ownWindow };
    // keptUnlessLate: kept when the program looks while the copier's job still runs; caught only after
    // the job has gone (the stalled table makes every look late), the rule may hold it out, since a
    // left-out script could have run it, and the program must read on either way.
    enum class Outcome { kept, heldOut, keptUnlessLate };
    const struct {
        const char* shape;
        Start start;
        // Typed, or the tool's arguments after the text; %1 the text, %2 the file.
        QString line;
        // With a windowed application left out; with the script left out too.
        Outcome windowed, script;
    } shapes[] = {
        {"the tool: printf … | xclip, typed in a terminal", Start::typed, QStringLiteral("passtool '%1' fork"), Outcome::kept, Outcome::heldOut},
        {"the tool: printf … | xsel -ib, typed in a terminal", Start::typed, QStringLiteral("passtool '%1' xsel"), Outcome::kept, Outcome::heldOut},
        {"the tool: xclip -i FILE, typed in a terminal", Start::typed, QStringLiteral("passtool '%1' file"), Outcome::kept, Outcome::heldOut},
        {"the tool: printf … | xclip, from a session-leading shell", Start::sessionShell, QStringLiteral("fork"), Outcome::kept, Outcome::heldOut},
        {"the tool: printf … | xsel -ib, from a session-leading shell", Start::sessionShell, QStringLiteral("xsel"), Outcome::kept, Outcome::heldOut},
        {"the tool: xclip -i FILE, from a session-leading shell", Start::sessionShell, QStringLiteral("file"), Outcome::kept, Outcome::heldOut},
        {"the tool: printf … | xclip, from its desktop entry", Start::desktopEntry, QStringLiteral("fork"), Outcome::kept, Outcome::heldOut},
        {"the tool: printf … | xsel -ib, from its desktop entry", Start::desktopEntry, QStringLiteral("xsel"), Outcome::kept, Outcome::heldOut},
        {"the tool: xclip -i FILE, from its desktop entry", Start::desktopEntry, QStringLiteral("file"), Outcome::kept, Outcome::heldOut},
        {"printf … | xclip typed", Start::typed, QStringLiteral("printf %s '%1' | xclip -selection clipboard"), Outcome::kept, Outcome::heldOut},
        {"printf … | xsel -ib typed", Start::typed, QStringLiteral("printf %s '%1' | xsel -ib"), Outcome::kept, Outcome::heldOut},
        {"a script's forking xclip typed", Start::typed, QStringLiteral("copy-it '%1'"), Outcome::kept, Outcome::heldOut},
        // Its own job, led by the copier: kept while the terminal's shell, which started it, can be seen
        // to have; once the job is reaped, the copy's maker may read as gone.
        {"xclip -i FILE typed", Start::typed, QStringLiteral("xclip -selection clipboard -i '%2'"), Outcome::kept,
         Outcome::keptUnlessLate},
        {"a program with a window of its own", Start::ownWindow, {}, Outcome::kept, Outcome::kept},
    };
    const QSet<QString> lists[] = {{QStringLiteral("org.example.Notes")},
                                   {QStringLiteral("org.example.Notes"), QStringLiteral("org.example.PassTool")}};
    // More for a longer look: TALVORN_CLIPBOARD_LEFT_OUT_COPIES. A review of the program as a busy
    // machine runs it, never stopped (TALVORN_CLIPBOARD_STALL=0), looks at what must hold however late
    // the program is: the tool's copies held out, and ordinary ones kept while only a windowed
    // application is left out; with the script left out, an ordinary copy is kept only when caught.
    const int copies = std::max(2, qEnvironmentVariableIntValue("TALVORN_CLIPBOARD_LEFT_OUT_COPIES"));
    const bool stall = qEnvironmentVariable("TALVORN_CLIPBOARD_STALL") != QLatin1String("0");
    QList<QProcess*> started;
    const std::shared_ptr<void> endStarted(nullptr, [&started](void*) {
        for (QProcess* process : started) {
            stop(*process);
            delete process;
        }
    });
    const auto found = [](const QStringList& search) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), search);
        pgrep.waitForFinished(2000);
        return !pgrep.readAllStandardOutput().trimmed().isEmpty();
    };
    const auto processesRunning = [&found](const QString& name) { return found({QStringLiteral("-f"), name}); };
    // Zombies too: one not reaped yet is still the shell's child.
    const auto childrenRunning = [&found](qint64 parent) { return found({QStringLiteral("-P"), QString::number(parent)}); };
    for (int list = 0; list < 2; ++list) {
        const bool scriptLeftOut = list == 1;
        ASSERT_NO_FATAL_FAILURE(startProgram(lists[list]));
        ASSERT_NO_FATAL_FAILURE(openTerminal());
        for (const auto& row : shapes) {
            const Outcome listed = scriptLeftOut ? row.script : row.windowed;
            const Outcome expected = listed == Outcome::keptUnlessLate && !stall ? Outcome::kept : listed;
            const bool tool = QString::fromLatin1(row.shape).startsWith(QStringLiteral("the tool"));
            if ((tool && !scriptLeftOut) || (!stall && scriptLeftOut && !tool && expected == Outcome::heldOut))
                continue;
            int recorded = 0;
            for (int i = 1; i <= copies; ++i) {
                SCOPED_TRACE(std::string(row.shape) + (scriptLeftOut ? ", the tool left out" : ", a windowed application left out"));
                const QString text = QStringLiteral("%1 %2 %3").arg(QString::number(list), QString::number(int(&row - shapes)), QString::number(i))
                                     + (tool ? QStringLiteral(" secret") : QStringLiteral(" everyday"));
                write(file, text.toUtf8(), false);
                const qint64 before = board->changeCount();
                // Never 0, which would stop this test's own process group.
                const qint64 running = program.processId();
                ASSERT_GT(running, 0) << "the program is not running";
                ASSERT_TRUE(!stall || ::kill(pid_t(running), SIGSTOP) == 0);
                std::shared_ptr<void> resume(nullptr, [running](void*) { ::kill(pid_t(running), SIGCONT); });
                switch (row.start) {
                case Start::typed:
                    type(QString(row.line).replace(QStringLiteral("%1"), text).replace(QStringLiteral("%2"), file));
                    break;
                case Start::sessionShell:
                case Start::desktopEntry: {
                    auto* process = new QProcess;
                    started.append(process);
                    QProcessEnvironment run = environment;
                    run.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
                    // As GIO's launchers start an entry's program: in a session of its own, told its entry.
                    if (row.start == Start::desktopEntry)
                        run.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), entry);
                    process->setProcessEnvironment(run);
                    process->setChildProcessModifier([] { ::setsid(); });
                    if (row.start == Start::desktopEntry)
                        process->start(passTool, {text, row.line});
                    else
                        process->start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                                       {QStringLiteral("-c"), QStringLiteral("passtool \"$1\" \"$2\"; sleep 30"), QStringLiteral("shell"), text, row.line});
                    ASSERT_TRUE(process->waitForStarted(5000));
                    break;
                }
                case Start::ownWindow:
                    ASSERT_TRUE(board->write(platform::Pasteboard::plainTextItem(text)));
                    break;
                }
                ASSERT_TRUE(waitUntil([&] { return board->changeCount() != before && board->string() == text; }, 5000))
                    << "nothing copied it";
                // The tool and every copier's parent have exited: only the copiers serving the copy remain.
                EXPECT_TRUE(waitUntil([&] { return !processesRunning(passTool) && !processesRunning(copyIt); }, 5000))
                    << "the tool did not exit";
                // And the terminal's shell has reaped the job: an exited copier not reaped yet still tells
                // who ran it, and a busy machine schedules the shell late.
                if (row.start == Start::typed) {
                    EXPECT_TRUE(waitUntil([&] { return !childrenRunning(terminal.processId()); }, 5000))
                        << "the terminal's shell did not reap the job";
                }
                QThread::msleep(200);
                resume.reset();
                if (expected == Outcome::kept) {
                    EXPECT_TRUE(waitUntil([&] { return kept(text); }, 5000)) << "not kept";
                } else {
                    // Given the time any copy takes to be kept, many times over; an ordinary copy after it
                    // shows the program went on reading.
                    QThread::msleep(1000);
                    const QString after = text + QStringLiteral(" after");
                    ASSERT_TRUE(board->write(platform::Pasteboard::plainTextItem(after)));
                    EXPECT_TRUE(waitUntil([&] { return kept(after); }, 5000)) << "the copy after it was not kept";
                    if (expected == Outcome::heldOut) {
                        EXPECT_FALSE(kept(text)) << "recorded";
                    }
                }
                recorded += kept(text) ? 1 : 0;
            }
            std::printf("%s, %s: %d of %d recorded\n", row.shape, scriptLeftOut ? "the tool left out" : "a windowed application left out",
                        recorded, copies);
            std::fflush(stdout);
        }
        stop(program);
        closeTerminal();
    }
}

} // namespace
} // namespace talvorn
