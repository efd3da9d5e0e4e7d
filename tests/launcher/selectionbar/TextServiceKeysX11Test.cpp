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

TEST(TextServiceKeysX11Test, UppercaseOfAWordSelectedInXtermTypesNothingIntoTheShell) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm or xdotool is not installed (scripts/install-deps installs both).");
    Services s;
    ASSERT_TRUE(s.ready());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath(QStringLiteral("line"));
    const QString ready = folder.filePath(QStringLiteral("ready"));
    // "bravo" on the first row; whatever reaches the shell ends up in the file once Return is typed.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-geometry"), QStringLiteral("40x4+0+0"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("printf 'bravo\\n'; touch '%1'; IFS= read -r line; printf %s \"$line\" > '%2.tmp'; mv '%2.tmp' '%2'")
                     .arg(ready, out)});
    ASSERT_TRUE(xterm.waitForStarted(5000));
    const std::optional<QString> window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(xterm.processId()), QStringLiteral("--class"), QStringLiteral("XTerm")});
    ASSERT_TRUE(window && !window->isEmpty()) << "the xterm window never appeared";
    const QString id = window->split(u'\n').first();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000)) << "the shell never started";
    // A double click on the word selects it, as the user would.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("12"), QStringLiteral("8"),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("80"), QStringLiteral("1")}));
    const std::optional<quint32> front = activeWindow();
    ASSERT_TRUE(front);

    EXPECT_EQ(s.run(*front, QStringLiteral("uppercase")), false);
    EXPECT_EQ(s.controller.serviceError(), errorMessage(TextActionError::terminalSelection))
        << (s.controller.serviceError() ? s.controller.serviceError()->toStdString() : "no error");
    // What the shell reads next is only what the user types.
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("x")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000)) << "the shell never read a line";
    QFile line(out);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(line.readAll()), QStringLiteral("x"));
    xterm.kill();
    xterm.waitForFinished(2000);
}

} // namespace
} // namespace talvorn
