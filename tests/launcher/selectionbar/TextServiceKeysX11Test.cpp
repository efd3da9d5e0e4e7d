#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"

#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/selection/SelectionReaderXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Runs xdotool to its end (10 s at most) and gives what it printed.
std::optional<QString> xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What PRIMARY holds now, as xclip reads it; empty when nothing answers.
QString primaryText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000))
        return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

std::optional<quint32> activeWindow() {
    const std::optional<QString> printed = xdotool({QStringLiteral("getactivewindow")});
    bool ok = false;
    const quint32 window = printed ? printed->toUInt(&ok) : 0;
    return ok ? std::optional(window) : std::nullopt;
}

// The in-place service run on the real X server's selection, keys and clipboard.
struct Services {
    platform::FakeDefaults defaults;
    std::unique_ptr<platform::PasteboardXcb> pasteboard = platform::PasteboardXcb::open();
    std::unique_ptr<platform::KeySenderXtest> keys =
        platform::KeySenderXtest::open(std::make_shared<platform::InjectionLedger>());
    platform::FakeWindowSystem windows;
    TextActionsController controller{TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }}};
    TextActionServices services{controller, pasteboard.get()};
    std::unique_ptr<TextServiceKeys> serviceKeys;

    bool ready() const { return pasteboard && keys; }
    // Runs `word` over the window in front; whether it ended within 8 s and put its text in place.
    std::optional<bool> run(quint32 front, const QString& word) {
        controller.setEnabled(true);
        windows.setActiveWindow(front);
        serviceKeys = std::make_unique<TextServiceKeys>(TextServiceKeys::Dependencies{
            defaults, nullptr, std::make_shared<platform::SelectionReaderXcb>(), services, &windows, keys.get(),
            pasteboard.get()});
        QSignalSpy finished(serviceKeys.get(), &TextServiceKeys::finished);
        serviceKeys->run(word);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 8000))
            return std::nullopt;
        return finished.first().at(1).toBool();
    }
};

TEST(TextServiceKeysX11Test, UppercaseInATkTextBoxIsRefusedAndLeavesTheTextAsItWas) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("wish or xdotool is not installed (scripts/install-deps installs tk and xdotool).");
    Services s;
    ASSERT_TRUE(s.ready());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dump = folder.filePath(QStringLiteral("text"));
    // "world" selected, which makes the text box the PRIMARY owner; the box writes its text out with
    // a count every 50 ms, so the test can tell a fresh reading from an old one.
    const QString script = folder.filePath(QStringLiteral("box.tcl"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("wm title . talvorn-tk-box\n"
                              "text .t -width 40 -height 3\npack .t\n.t insert end {hello world again}\n"
                              ".t tag add sel 1.6 1.11\n.t mark set insert 1.11\nfocus -force .t\nset n 0\n"
                              "proc dump {} { global n; incr n; set f [open {%1.tmp} w];"
                              " puts -nonewline $f \"$n [.t get 1.0 end-1c]\"; close $f; file rename -force {%1.tmp} {%1};"
                              " after 50 dump }\nafter 50 dump\n")
                   .arg(dump)
                   .toUtf8());
    file.close();
    QProcess wish;
    wish.start(QStringLiteral("wish"), {script});
    ASSERT_TRUE(wish.waitForStarted(5000));
    const auto reading = [&]() -> std::optional<std::pair<int, QString>> {
        QFile text(dump);
        if (!text.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString line = QString::fromUtf8(text.readAll());
        const qsizetype space = line.indexOf(u' ');
        return std::pair{line.left(space).toInt(), line.mid(space + 1)};
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading().has_value(); }, 10000)) << "the Tk box never wrote its text";
    ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), QStringLiteral("talvorn-tk-box"),
                         QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    const std::optional<quint32> front = activeWindow();
    ASSERT_TRUE(front);

    EXPECT_EQ(s.run(*front, QStringLiteral("uppercase")), false);
    EXPECT_EQ(s.controller.serviceError(), errorMessage(TextActionError::pasteKeepsSelection))
        << (s.controller.serviceError() ? s.controller.serviceError()->toStdString() : "no error");
    // Two readings later, nothing was pasted beside the selection.
    const int seen = reading() ? reading()->first : 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading() && reading()->first >= seen + 2; }, 5000));
    EXPECT_EQ(reading()->second, QStringLiteral("hello world again"));
    wish.kill();
    wish.waitForFinished(2000);
}

// A terminal the in-place services must type nothing into, as the user starts it.
struct Terminal {
    const char* program;
    const char* windowClass;
    // What comes before the command it runs.
    std::vector<const char*> options;
    // Where in its window the word "bravo" stands: Konsole's toolbar is above its text.
    int clickY;
    // Installed for the tests by scripts/install-deps; the row fails without it under `make test`.
    const char* package;
    friend void PrintTo(const Terminal& t, std::ostream* os) { *os << t.program; }
};

class TextServiceKeysTerminalX11Test : public ::testing::TestWithParam<Terminal> {};

TEST_P(TextServiceKeysTerminalX11Test, UppercaseOfAWordSelectedInATerminalTypesNothingIntoTheShellAndLeavesTheResultOnTheClipboard) {
    TALVORN_REQUIRE_X_SERVER();
    const Terminal& t = GetParam();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool or xclip is not installed (scripts/install-deps installs them).");
    if (QStandardPaths::findExecutable(QString::fromLatin1(t.program)).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED(std::string(t.program) + " is not installed (scripts/install-deps installs the package " +
                                     t.package + ").");
    Services s;
    ASSERT_TRUE(s.ready());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath(QStringLiteral("line"));
    const QString ready = folder.filePath(QStringLiteral("ready"));
    // "bravo" on the first rows; whatever reaches the shell ends up in the file once Return is typed.
    QProcess terminal;
    // UTF-8, so that the terminal answers for UTF8_STRING; the terminal's own settings and state go
    // to the test's folder, never the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), folder.path());
    // Konsole is a Qt program: the tests' own offscreen platform would keep its window off the server.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    terminal.setProcessEnvironment(environment);
    QStringList arguments;
    for (const char* option : t.options)
        arguments.append(QString::fromLatin1(option));
    arguments << QStringLiteral("-e") << QStringLiteral("sh") << QStringLiteral("-c")
              << QStringLiteral("printf 'bravo\\nbravo\\nbravo\\nbravo\\n'; touch '%1'; IFS= read -r line; printf %s \"$line\" > '%2.tmp'; "
                                "mv '%2.tmp' '%2'")
                     .arg(ready, out);
    terminal.start(QString::fromLatin1(t.program), arguments);
    ASSERT_TRUE(terminal.waitForStarted(5000));
    const std::shared_ptr<void> stop(nullptr, [&terminal](void*) {
        terminal.kill();
        terminal.waitForFinished(2000);
    });
    const std::optional<QString> window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(terminal.processId()), QStringLiteral("--class"), QString::fromLatin1(t.windowClass)});
    ASSERT_TRUE(window && !window->isEmpty()) << "the terminal window never appeared";
    const QString id = window->split(u'\n').last();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000)) << "the shell never started";
    QTest::qWait(300);
    // A double click on the word selects it, as the user would.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("20"), QString::number(t.clickY),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("100"), QStringLiteral("1")}));
    // The terminal takes PRIMARY once it has handled the clicks.
    ASSERT_TRUE(QTest::qWaitFor([] { return primaryText() == QLatin1String("bravo"); }, 5000))
        << "the double click selected " << primaryText().toStdString();
    const std::optional<quint32> front = activeWindow();
    ASSERT_TRUE(front);

    EXPECT_EQ(s.run(*front, QStringLiteral("uppercase")), false);
    EXPECT_EQ(s.controller.serviceError(), errorMessage(TextActionError::terminalSelection))
        << (s.controller.serviceError() ? s.controller.serviceError()->toStdString() : "no error");
    EXPECT_EQ(s.pasteboard->string(), QStringLiteral("BRAVO")) << "the result waits on the clipboard";
    EXPECT_EQ(primaryText(), QStringLiteral("bravo")) << "the terminal's selection is as the user made it";
    // What the shell reads next is only what the user types.
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("x")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000)) << "the shell never read a line";
    QFile line(out);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(line.readAll()), QStringLiteral("x"));
}

// xterm is on the terminals' list by its class; so is mlterm, whose Control+V left a quote pending at
// the prompt, and Konsole by the class it names itself with.
INSTANTIATE_TEST_SUITE_P(
    Table, TextServiceKeysTerminalX11Test,
    ::testing::Values(Terminal{"xterm", "XTerm", {"-geometry", "40x8+0+0"}, 10, "xterm"},
                      Terminal{"mlterm", "mlterm", {"-geometry", "40x8+0+0"}, 10, "mlterm"},
                      Terminal{"konsole", "konsole", {"--nofork", "--hide-menubar", "--hide-tabbar"}, 60, "konsole"}),
    [](const auto& info) { return std::string(info.param.program); });

TEST(TextServiceKeysX11Test, InXeditWhereControlVIsNoPasteNothingIsTypedAndTheResultIsOnTheClipboard) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xedit")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xedit, xdotool or xclip is not installed (scripts/install-deps installs x11-apps, xdotool and xclip).");
    Services s;
    ASSERT_TRUE(s.ready());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Line after line of the same text, so the click lands on one wherever the text area begins.
    for (int i = 0; i < 40; ++i)
        file.write("hello world again\n");
    file.close();
    QProcess xedit;
    xedit.start(QStringLiteral("xedit"), {QStringLiteral("-geometry"), QStringLiteral("400x300+0+0"), path});
    ASSERT_TRUE(xedit.waitForStarted(5000));
    const std::shared_ptr<void> stop(nullptr, [&xedit](void*) {
        xedit.kill();
        xedit.waitForFinished(2000);
    });
    const std::optional<QString> window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(xedit.processId()), QStringLiteral("--class"), QStringLiteral("Xedit")});
    ASSERT_TRUE(window && !window->isEmpty()) << "the xedit window never appeared";
    const QString id = window->split(u'\n').last();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    QTest::qWait(500);
    // A double click selects a word, as the user would.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("60"), QStringLiteral("150"),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("100"), QStringLiteral("1")}));
    QTest::qWait(300);
    const QString selected = primaryText();
    ASSERT_FALSE(selected.isEmpty()) << "the double click selected nothing in xedit";
    const std::optional<quint32> front = activeWindow();
    ASSERT_TRUE(front);

    EXPECT_EQ(s.run(*front, QStringLiteral("uppercase")), false);
    EXPECT_EQ(s.controller.serviceError(), errorMessage(TextActionError::noPasteKey))
        << (s.controller.serviceError() ? s.controller.serviceError()->toStdString() : "no error");
    EXPECT_EQ(s.pasteboard->string(), selected.toUpper()) << "the result waits on the clipboard";
    // Nothing was typed: the word is still xedit's selection.
    EXPECT_EQ(primaryText(), selected);
}

TEST(TextServiceKeysX11Test, UppercaseOfAWordSelectedInAQtEditorIsPastedAndSeenInPlace) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed (scripts/install-deps installs it).");
    Services s;
    ASSERT_TRUE(s.ready());
    QProcess program;
    // No accessibility bus: the result goes in through the paste, and is seen in place after it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const std::shared_ptr<void> stop(nullptr, [&program](void*) {
        program.closeWriteChannel();
        program.kill();
        program.waitForFinished(2000);
    });
    const auto lineStartingWith = [&program](const QString& prefix) -> std::optional<QString> {
        std::optional<QString> found;
        static_cast<void>(QTest::qWaitFor([&] {
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size());
                    return true;
                }
            }
            return false;
        }, 10000));
        return found;
    };
    const std::optional<QString> pid = lineStartingWith(QStringLiteral("ready:"));
    ASSERT_TRUE(pid) << "the Qt editor never showed its window";
    ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"), *pid, QStringLiteral("--name"),
                         QStringLiteral("Selection text"), QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
    program.write("where\n");
    const std::optional<QString> field = lineStartingWith(QStringLiteral("field:"));
    ASSERT_TRUE(field);
    const QStringList frame = field->split(u',');
    ASSERT_EQ(frame.size(), 4);
    // A double click on "hello" selects it, which makes the editor PRIMARY's owner.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(frame[0].toInt() + 12), QString::number(frame[1].toInt() + frame[3].toInt() / 2),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("80"), QStringLiteral("1")}));
    QTest::qWait(300);
    const std::optional<quint32> front = activeWindow();
    ASSERT_TRUE(front);
    ASSERT_TRUE(s.pasteboard->write(platform::Pasteboard::plainTextItem(QStringLiteral("the user's copy"))));

    EXPECT_EQ(s.run(*front, QStringLiteral("uppercase")), true)
        << (s.controller.serviceError() ? s.controller.serviceError()->toStdString() : "no error");
    program.write("report\n");
    EXPECT_EQ(lineStartingWith(QStringLiteral("text:")), QStringLiteral("HELLO world"));
    EXPECT_EQ(s.pasteboard->string(), QStringLiteral("the user's copy")) << "the clipboard came back";
}

} // namespace
} // namespace talvorn
