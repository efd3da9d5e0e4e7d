// The bar over a real Tk program through the X selection: Tk takes PRIMARY once for every selection
// made in its window and clears it at each press, so the server never tells of a new selection there.
// xterm, which takes PRIMARY anew each time, in the same table.

#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/selection/SelectionReaderXcb.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeFileManager.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeWindowSystem.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/ProcessLines.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xtest.h>

namespace talvorn {
namespace {

using testing::lineStartingWith;

// An entry with text and a slider, or only a label; it tells where they are and, when asked, what it
// has selected.
constexpr const char* tkProgram = R"tcl(
wm geometry . [expr {$argv eq "label" ? "+520+120" : "+40+120"}]
if {$argv eq "label"} {
    label .l -text "nothing to select here" -width 30; pack .l
} else {
    entry .e -width 30; .e insert 0 "alpha beta gamma delta"; pack .e
    scale .s -orient horizontal -length 200; pack .s
}
tkwait visibility .
after 300
update
foreach w [winfo children .] { puts "at:$w [winfo rootx $w] [winfo rooty $w] [winfo width $w] [winfo height $w]" }
puts "pid:[pid]"
flush stdout
fileevent stdin readable {
    if {[gets stdin line] < 0} { exit }
    if {$line eq "selected"} {
        if {[catch {selection get} text]} { set text "" }
        puts "selected:$text"; flush stdout
    }
}
)tcl";

// One running Tk program. The keys of widgets are Tk's own path names, such as ".e" for the entry,
// and the rectangles are in root window coordinates, so pointer events can be aimed with them
// directly. pid stays 0 until the program has reported it.
struct TkWindow {
    QProcess program;
    qint64 pid = 0;
    QHash<QString, QRect> widgets;
};

// Starts the script and reads its output line by line until the "pid:" line. The script prints
// that line after all its "at:" lines, so on true the widgets are complete. False means that wish
// did not start or that the lines ended before a pid came.
bool startTk(TkWindow& tk, const QString& script, const QStringList& arguments) {
    tk.program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tk.program.start(QStringLiteral("wish"), QStringList{script} + arguments);
    if (!tk.program.waitForStarted(10'000))
        return false;
    // An empty prefix accepts whatever line comes next, so both kinds of line pass through this
    // one loop in the order they were printed.
    while (const std::optional<QString> line = lineStartingWith(tk.program, QString())) {
        if (line->startsWith(QStringLiteral("pid:"))) {
            tk.pid = line->mid(4).toLongLong();
            return true;
        }
        // Dropping "at:" leaves five fields: "at:.e 42 122 244 21" becomes ".e", 42, 122, 244 and
        // 21. The split comes before the prefix is checked, but a line of another kind fails the
        // next condition and is ignored.
        const QStringList parts = line->mid(3).split(QLatin1Char(' '));
        if (line->startsWith(QStringLiteral("at:")) && parts.size() == 5)
            tk.widgets.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
    }
    return false;
}

// An xterm showing one line; where its text area is on screen, from the window it names.
std::optional<QRect> startXterm(QProcess& xterm, const QString& folder, qint64& pid) {
    // The shell writes the window number to a .part file and then renames it, so once this name
    // exists the number in it is complete.
    const QString named = folder + QStringLiteral("/xterm-window");
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-geometry"), QStringLiteral("40x4+40+320"), QStringLiteral("-e"), QStringLiteral("sh"),
                 QStringLiteral("-c"), QStringLiteral("printf 'hello from xterm'; echo $WINDOWID > %1.part; mv %1.part %1; exec sleep 600").arg(named)});
    if (!xterm.waitForStarted(10'000) || !testing::waitUntil([&] { return QFile::exists(named); }, 15'000))
        return std::nullopt;
    QFile file(named);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The number is decimal and ends in a newline, hence the trim. Text that is not a number gives
    // 0, for which the server returns no geometry, and the function then returns nothing.
    const xcb_window_t window = file.readAll().trimmed().toUInt();
    // The process of xterm itself, not of the shell inside it. The test later gives it to the
    // window that stands for the terminal.
    pid = xterm.processId();
    testing::OtherXClient client;
    xcb_connection_t* c = client.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // A window's geometry gives its position relative to its parent, which need not be the root.
    // Translating its own corner (0, 0) to the root gives the place on screen; only width and
    // height are taken from the geometry.
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
    std::optional<QRect> area;
    if (geometry && at)
        area = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    // XCB replies are allocated with malloc and belong to the caller. Either may be null after a
    // failed request, which free accepts.
    std::free(geometry);
    std::free(at);
    return area;
}

// Real programs, a real pointer watcher and a real X selection reader work together here; which
// window is in front comes from a fake. Each row of the table makes one gesture, then checks
// either that the bar holds the selected text or that it stays away once reading has ended. The
// rows run in order on the same windows, so each begins with the selection left by the one before.
TEST(SelectionBarTkX11Test, EachSelectionInATkWindowShowsTheBarAndAGestureThatSelectsNothingDoesNot) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("wish")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("wish (tk) is not installed; scripts/install-deps installs it");
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("selection.tcl"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(tkProgram));
    }
    // Closing the input makes the script's gets return -1, at which it exits by itself. A program
    // still running after two seconds is killed.
    const auto stopAll = [](TkWindow* tk) {
        tk->program.closeWriteChannel();
        if (!tk->program.waitForFinished(2000)) {
            tk->program.kill();
            tk->program.waitForFinished(2000);
        }
    };
    TkWindow editor;
    TkWindow other;
    // The guards own no memory: the windows live on the stack and only the deleter matters.
    // Declared after the windows, they run before the QProcess objects are destroyed, also when an
    // ASSERT leaves the test early.
    const std::unique_ptr<TkWindow, decltype(stopAll)> stopEditor(&editor, stopAll);
    const std::unique_ptr<TkWindow, decltype(stopAll)> stopOther(&other, stopAll);
    ASSERT_TRUE(startTk(editor, script, {QStringLiteral("entry")})) << "the Tk program never showed its window";
    ASSERT_TRUE(startTk(other, script, {QStringLiteral("label")})) << "the second Tk program never showed its window";
    ASSERT_TRUE(editor.widgets.contains(QStringLiteral(".e")) && editor.widgets.contains(QStringLiteral(".s")));
    ASSERT_TRUE(other.widgets.contains(QStringLiteral(".l")));
    // An owner that takes PRIMARY anew at each selection, beside.
    QProcess xterm;
    // A shared_ptr calls its deleter even for a null pointer, which a unique_ptr would not do, so
    // this works as a plain scope guard.
    const std::shared_ptr<void> stopXterm(nullptr, [&xterm](void*) {
        xterm.kill();
        xterm.waitForFinished(2000);
    });
    qint64 xtermProcess = 0;
    const std::optional<QRect> terminal = startXterm(xterm, folder.path(), xtermProcess);
    ASSERT_TRUE(terminal.has_value()) << "xterm never showed its window";
    // Its first line, from its first column.
    const QRect line(terminal->left() + 2, terminal->top() + 2, terminal->width() - 4, 8);

    auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    platform::GlobalInputXcb input(*x);
    ASSERT_TRUE(input.canMonitor());
    platform::FakeWindowSystem windows;
    // The ids are made up and need only match those in the table below. The pid is what ties each
    // window to its real process. The application id is distinct for each: 0x700001 becomes
    // "wish-7340033".
    for (const auto& [id, pid] : {std::pair<quint32, qint64>{0x700001, editor.pid}, {0x700002, other.pid}, {0x700003, xtermProcess}}) {
        platform::WindowDescription window;
        window.id = id;
        window.pid = pid;
        window.applicationId = QStringLiteral("wish-%1").arg(id);
        windows.addWindow(window);
    }
    platform::FakeDefaults defaults;
    platform::FakeApplicationIdentity identity;
    platform::FakePasteboard clipboard;
    platform::FakeFileManager files;
    auto reader = std::make_shared<platform::SelectionReaderXcb>(*testing::xDisplay());
    SelectionBarController bar(SelectionBarController::Dependencies{
        defaults, &input, reader, &windows, &identity, &clipboard, &files, [](const QUrl&) { return true; },
        [](const QString&) { return false; }, {}});

    testing::OtherXClient client;
    // Sends one XTest event and waits for the server to take it, so the pauses between events are
    // real ones. For a motion, detail 0 means absolute coordinates; for a button it is the
    // button's number.
    const auto fake = [&client](quint8 type, quint8 detail, int px = 0, int py = 0) {
        xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, qint16(px), qint16(py), 0);
        client.sync();
    };
    // A person's drag and clicks: the press held, the pointer moved in steps.
    const auto drag = [&](const QRect& over, int from, int to) {
        const int y = over.center().y();
        fake(XCB_MOTION_NOTIFY, 0, over.left() + from, y);
        fake(XCB_BUTTON_PRESS, 1);
        QTest::qWait(60);
        // Multiplying before dividing makes the last step land exactly on the end: from 4 to 40
        // the pointer passes 13, 22, 31 and 40.
        for (int step = 1; step <= 4; ++step) {
            fake(XCB_MOTION_NOTIFY, 0, over.left() + from + (to - from) * step / 4, y);
            QTest::qWait(20);
        }
        fake(XCB_BUTTON_RELEASE, 1);
    };
    // Presses within one call are about 100 ms apart, so a count of 2 makes a double click.
    const auto clicks = [&](const QRect& over, int at, int count) {
        fake(XCB_MOTION_NOTIFY, 0, over.left() + at, over.center().y());
        for (int click = 0; click < count; ++click) {
            fake(XCB_BUTTON_PRESS, 1);
            QTest::qWait(40);
            fake(XCB_BUTTON_RELEASE, 1);
            QTest::qWait(60);
        }
    };
    const QRect entry = editor.widgets.value(QStringLiteral(".e"));
    const QRect slider = editor.widgets.value(QStringLiteral(".s"));
    const QRect label = other.widgets.value(QStringLiteral(".l"));

    // Tk holds PRIMARY from a selection made before the bar was switched on.
    windows.setActiveWindow(0x700001);
    // Made while the bar is still off. The first row repeats this very drag, so it covers a
    // selection whose owner had PRIMARY before watching began.
    drag(entry, 4, 40);
    bar.change([](SelectionPreferences& p) {
        p.enabled = true;
        p.readsPrimarySelection = true;
    });
    bar.refreshMonitoring();
    ASSERT_TRUE(bar.isWatching());

    // One gesture and its expected outcome. An empty text means the expected value is asked of the
    // Tk program; xterm cannot be asked, so its rows carry their text.
    struct Row {
        const char* name;
        quint32 window;
        std::function<void()> gesture;
        // What the bar shows: the Tk program's own selection, or this text.
        bool shows;
        QString text = {};
    };
    // The order matters: the slider row needs the text selected by the row before it, and the
    // "again" rows need the same selection made just before. Offsets are pixels from the left edge
    // of the widget or line.
    const std::vector<Row> rows{
        {"the first drag after the bar is switched on", 0x700001, [&] { drag(entry, 4, 40); }, true},
        {"the same text selected again", 0x700001, [&] { drag(entry, 4, 40); }, true},
        {"a click with no drag", 0x700001, [&] { clicks(entry, 60, 1); }, false},
        {"other words", 0x700001, [&] { drag(entry, 45, 110); }, true},
        {"the slider dragged, the text left selected", 0x700001, [&] { drag(slider, 20, 120); }, false},
        {"a word double-clicked", 0x700001, [&] { clicks(entry, 50, 2); }, true},
        {"the same word double-clicked again", 0x700001, [&] { clicks(entry, 50, 2); }, true},
        {"a drag in another program's window", 0x700002, [&] { drag(label, 10, 80); }, false},
        {"xterm: its line selected", 0x700003, [&] { drag(line, 0, line.width()); }, true, QStringLiteral("hello from xterm")},
        {"xterm: the same line again", 0x700003, [&] { drag(line, 0, line.width()); }, true, QStringLiteral("hello from xterm")},
        {"xterm: a click with no drag", 0x700003, [&] { clicks(line, 20, 1); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Apart from the last gesture by more than a double-click's time, for Tk and for the bar.
        QTest::qWait(700);
        windows.setActiveWindow(row.window);
        row.gesture();
        if (row.shows) {
            ASSERT_TRUE(testing::waitUntil([&] { return bar.snapshot().has_value(); }, 3000)) << "no bar";
            if (!row.text.isEmpty()) {
                // Trimmed, because a drag over the full width may take white space after the
                // words.
                EXPECT_EQ(bar.snapshot()->text.trimmed().toStdString(), row.text.toStdString());
                bar.hide();
                continue;
            }
            // The program answers with what PRIMARY holds at this moment, so the expected text
            // does not depend on the font or on which letters the pixels hit.
            editor.program.write("selected\n");
            const std::optional<QString> selected = lineStartingWith(editor.program, QStringLiteral("selected:"));
            ASSERT_TRUE(selected.has_value());
            // The script answers with an empty text when it finds no selection; without this
            // check, an empty bar text would count as a match.
            EXPECT_FALSE(selected->isEmpty());
            EXPECT_EQ(bar.snapshot()->text.toStdString(), selected->toStdString());
        } else {
            // Waits past the read delay first, then for the read to end. Checked sooner, the
            // snapshot could be empty only because reading had not yet begun.
            QTest::qWait(SelectionBarController::readDelayMilliseconds + 50);
            ASSERT_TRUE(testing::waitUntil([&] { return !bar.isReading(); }, 3000)) << "the read never ended";
            // The text after << is evaluated only when the check fails, that is, when there is a
            // snapshot to take it from.
            EXPECT_FALSE(bar.snapshot().has_value()) << bar.snapshot()->text.toStdString();
        }
        // The next row must start without a snapshot, or its wait would be satisfied by this one.
        bar.hide();
    }
}

} // namespace
} // namespace talvorn
