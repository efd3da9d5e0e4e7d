#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "XtermTyping.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace talvorn {
namespace {

TEST(SnippetExpansionXTest, AnAbbreviationTypedIntoXtermExpandsAndTheClipboardComesBack) {
    TALVORN_REQUIRE_X_SERVER();
    testing::XtermTyping xterm;
    if (!xterm.start())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm is not installed or its window did not appear (scripts/install-deps installs it).");

    // Another client holds the user's clipboard.
    auto user = platform::PasteboardXcb::open();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->write({{{QStringLiteral("UTF8_STRING"), QByteArrayLiteral("the user's copy")}}}));

    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best regards, Ada"), QStringLiteral(";sig")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    // And text the user selected elsewhere, which a middle-click pastes: xterm's paste key reads PRIMARY.
    const bool selecting = !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    QProcess selected;
    if (selecting) {
        selected.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-i"),
                                                 QStringLiteral("-quiet")});
        ASSERT_TRUE(selected.waitForStarted(5000));
        selected.write("the user's selection");
        selected.closeWriteChannel();
        QTest::qWait(200);
    }

    QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
    xterm.type(QStringLiteral("hi ;sig"));
    ASSERT_TRUE(finished.wait(8000) || finished.count() == 1);
    xterm.type(QStringLiteral("!"));
    xterm.key(QStringLiteral("Return"));
    EXPECT_EQ(xterm.line(), QStringLiteral("hi Best regards, Ada!"));
    EXPECT_EQ(user->string(), QStringLiteral("the user's copy"));
    if (selecting) {
        QProcess primary;
        primary.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
        ASSERT_TRUE(primary.waitForFinished(5000));
        EXPECT_EQ(primary.readAllStandardOutput(), QByteArrayLiteral("the user's selection")) << "PRIMARY was not given back";
        selected.kill();
        selected.waitForFinished(2000);
    }
}

// Runs xdotool to its end, the event loop turning meanwhile (the expansion runs on it).
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000) && process.exitCode() == 0;
}

// One application to type into: started, focused and empty; `text` reads what it holds now (for
// xterm, the line its shell read once Return is pressed).
struct Editor {
    QString name;
    std::function<bool()> start;
    std::function<std::optional<QString>()> text;
    std::function<void()> stop;
};

Editor xtermEditor() {
    auto xterm = std::make_shared<testing::XtermTyping>();
    return {QStringLiteral("xterm"), [xterm] { return xterm->start(); },
            [xterm]() -> std::optional<QString> {
                xterm->key(QStringLiteral("Return"));
                return xterm->line();
            },
            // The xterm ends with the last copy of the editor.
            [] {}};
}

// A Tk text box that writes its text out every 50 ms.
Editor tkEditor() {
    auto folder = std::make_shared<QTemporaryDir>();
    auto wish = std::make_shared<QProcess>();
    const QString dump = folder->filePath(QStringLiteral("text"));
    return {QStringLiteral("Tk"),
            [folder, wish, dump] {
                if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
                    return false;
                const QString script = folder->filePath(QStringLiteral("box.tcl"));
                QFile file(script);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
                file.write(QStringLiteral("wm title . talvorn-typing-box\ntext .t -width 40 -height 3\npack .t\nfocus -force .t\n"
                                          "proc dump {} { set f [open {%1.tmp} w]; puts -nonewline $f [.t get 1.0 end-1c];"
                                          " close $f; file rename -force {%1.tmp} {%1}; after 50 dump }\nafter 50 dump\n")
                               .arg(dump)
                               .toUtf8());
                file.close();
                wish->start(QStringLiteral("wish"), {script});
                return wish->waitForStarted(5000) && QTest::qWaitFor([&] { return QFile::exists(dump); }, 10000)
                       && xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                   QStringLiteral("talvorn-typing-box"), QStringLiteral("windowactivate"), QStringLiteral("--sync")})
                       && (QTest::qWait(200), true);
            },
            [dump]() -> std::optional<QString> {
                QTest::qWait(150);
                QFile file(dump);
                if (!file.open(QIODevice::ReadOnly))
                    return std::nullopt;
                return QString::fromUtf8(file.readAll());
            },
            [wish] {
                wish->kill();
                wish->waitForFinished(2000);
            }};
}

// A Qt line edit (the selection tests' small application), emptied and focused.
Editor qtEditor() {
    auto program = std::make_shared<QProcess>();
    const auto lineStartingWith = [program](const QString& prefix) -> std::optional<QString> {
        QByteArray seen;
        const bool found = QTest::qWaitFor([&] {
            while (program->canReadLine()) {
                const QString line = QString::fromUtf8(program->readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    seen = line.mid(prefix.size()).toUtf8();
                    return true;
                }
            }
            return false;
        }, 10000);
        return found ? std::optional(QString::fromUtf8(seen)) : std::nullopt;
    };
    return {QStringLiteral("Qt"),
            [program, lineStartingWith] {
                // The test's own offscreen platform would leave the editor without a window.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                program->setProcessEnvironment(environment);
                program->start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
                if (!program->waitForStarted(10000))
                    return false;
                const std::optional<QString> pid = lineStartingWith(QStringLiteral("ready:"));
                if (!pid)
                    return false;
                program->write("empty\n");
                return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"), *pid,
                                QStringLiteral("--name"), QStringLiteral("Selection text"), QStringLiteral("windowactivate"),
                                QStringLiteral("--sync")})
                       && (QTest::qWait(200), true);
            },
            [program, lineStartingWith]() -> std::optional<QString> {
                QTest::qWait(150);
                program->write("report\n");
                return lineStartingWith(QStringLiteral("text:"));
            },
            [program] {
                program->closeWriteChannel();
                program->kill();
                program->waitForFinished(2000);
            }};
}

TEST(SnippetExpansionXTest, KeysTypedDuringAnExpansionComeAfterItInOrderAtAnySpeed) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed (scripts/install-deps installs it).");
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    ASSERT_TRUE(keys && pasteboard);
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Day"), {}, QStringLiteral("Today is fine ok"), QStringLiteral(";dd")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    ASSERT_EQ(expander.status(), SnippetExpander::Status::running);

    for (const std::function<Editor()>& make : {std::function<Editor()>(qtEditor), std::function<Editor()>(tkEditor),
                                                 std::function<Editor()>(xtermEditor)}) {
        for (const int delay : {20, 40, 60}) {
            Editor editor = make();
            SCOPED_TRACE(editor.name.toStdString() + " at " + std::to_string(delay) + " ms a key");
            if (!editor.start()) {
                editor.stop();
                TALVORN_SKIP_UNLESS_REQUIRED(editor.name.toStdString() + " could not be started (scripts/install-deps installs xterm and tk).");
            }
            QSignalSpy finished(&expander, &SnippetExpander::expansionFinished);
            // The keys after the abbreviation come while the expansion's paste is on its way.
            EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delay), QStringLiteral("A ;dd Bc")}));
            EXPECT_TRUE(finished.count() == 1 || finished.wait(5000)) << "the abbreviation was not expanded";
            EXPECT_EQ(editor.text(), QStringLiteral("A Today is fine ok Bc"));
            editor.stop();
        }
    }
}

} // namespace
} // namespace talvorn
