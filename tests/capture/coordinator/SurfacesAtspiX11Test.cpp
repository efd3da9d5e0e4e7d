// The surfaces that float over other windows (the capture bar, the capture card, the opened island, the
// radial menu) as
// a screen reader finds them on a private accessibility bus: at-spi2-core's bus launcher on a session
// bus of the test's own, each surface in a program of its own on the test's X server.

#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProcessLines.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <expected>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using testing::lineStartingWith;
using testing::Node;

// Positions of these states in AT-SPI's own state list, matched against the numbers bus.states()
// gives for a node. The protocol fixes them, so they can't be renumbered here.
constexpr int checkedState = 4;
constexpr int focusableState = 11;
constexpr int focusedState = 12;

// What one node read as at the moment of the walk. The texts and states don't follow later
// changes, so a test that expects a change walks the tree again; the node itself stays usable for
// a press.
struct Seen {
    Node node;
    QString name;
    QString role;
    QList<int> states;
};

// Everything under `top`, as a reader walking the tree reads it.
QList<Seen> below(const testing::AccessibilityBus& bus, const Node& top) {
    // The walk is breadth first and leaves `top` itself out, so a window's own name and role never
    // count among its contents.
    QList<Seen> seen;
    QList<Node> queue = bus.children(top);
    // The queue grows while it is read, which is why the loop goes by index: appending may move
    // the list's storage and would break iterators. The limit of 2000 nodes ends the walk even if
    // the tree keeps growing or leads back into itself.
    for (qsizetype i = 0; i < queue.size() && i < 2000; ++i) {
        seen.append({queue[i], bus.name(queue[i]), bus.role(queue[i]), bus.states(queue[i])});
        queue.append(bus.children(queue[i]));
    }
    return seen;
}

// The roles counted as something a user operates. Labels, panels and the radial menu's "menu item"
// entries are not among them, so a control that reads with another role drops out of the checks
// and shows up as a count that is too low.
bool isControl(const QString& role) {
    return role == QStringLiteral("push button") || role == QStringLiteral("radio button") || role == QStringLiteral("check box") ||
           role == QStringLiteral("toggle button") || role == QStringLiteral("page tab");
}

// One surface's program on the bus, and the bus as a reader sees it.
struct Surface {
    // The order of these members matters: the launcher is started on the session's address and the
    // bus on the launcher's. Members are destroyed in reverse, so the session bus goes last, after
    // what was built on it.
    testing::PrivateSessionBus session;
    std::unique_ptr<testing::AccessibilityLauncher> launcher;
    std::unique_ptr<testing::AccessibilityBus> bus;
    QProcess program;

    // The program showing `surface`, and its window named `title` as a reader finds it; otherwise what
    // went wrong.
    std::expected<Node, QString> start(const QString& surface, const QString& title) {
        // An empty address means the step before failed. Checking here gives the test a reason to
        // print instead of a long wait for a window that can't be found.
        if (session.address.isEmpty())
            return std::unexpected(QStringLiteral("no session bus"));
        launcher = std::make_unique<testing::AccessibilityLauncher>(session.address);
        if (launcher->accessibilityAddress.isEmpty())
            return std::unexpected(QStringLiteral("at-spi-bus-launcher gave no accessibility bus"));
        bus = std::make_unique<testing::AccessibilityBus>(launcher->accessibilityAddress);
        // The program gets the private session bus through its environment, which QProcess reads
        // when it starts, so this has to come before start(). Otherwise the program could end up
        // on the desktop's own bus, where this test doesn't look.
        program.setProcessEnvironment(testing::programEnvironment(session.address));
        // Errors go straight to the test's output, while standard output stays a channel of its
        // own for the "ready:", "asked:" and "told:" lines the tests read.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(TALVORN_SURFACES_ATSPI), {surface});
        // The program prints "ready:" after it has shown its surface. If it reports "failed:" or a
        // usage line instead, no such line comes and the start counts as failed.
        if (!program.waitForStarted(10'000) || !lineStartingWith(program, QStringLiteral("ready:")))
            return std::unexpected(QStringLiteral("the program never showed its surface"));
        // A window that is shown may take a moment to appear on the accessibility bus, so the
        // search is repeated. The name must match exactly, and the role may be any of three
        // because the surfaces are different kinds of window.
        const std::optional<Node> window = testing::waitFor<std::optional<Node>>([&] {
            return bus->find([&](const QString& name, const QString& role) {
                return name == title && (role == QStringLiteral("frame") || role == QStringLiteral("dialog") ||
                                         role == QStringLiteral("window"));
            });
        });
        if (!window)
            return std::unexpected(QStringLiteral("no window is named ") + title);
        return *window;
    }
    // Runs on every way out of a test, a failed ASSERT included, and ends the program while the
    // buses it is connected to still exist.
    ~Surface() { testing::stop(program); }
};

// A macro and not a function, because a return inside a helper would leave the helper and let the
// test body run on.
#define TALVORN_REQUIRE_ATSPI()                                                                                             \
    TALVORN_REQUIRE_X_SERVER();                                                                                             \
    if (!QFileInfo(testing::launcherPath).isExecutable())                                                                   \
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.")

TEST(SurfacesAtspiX11Test, TheCaptureBarIsANamedWindowOfFocusableNamedControlsWithItsModeChecked) {
    TALVORN_REQUIRE_ATSPI();
    Surface surface;
    const std::expected<Node, QString> bar = surface.start(QStringLiteral("bar"), QStringLiteral("TALVORN capture bar"));
    ASSERT_TRUE(bar.has_value()) << bar.error().toStdString();
    QList<Seen> controls;
    for (const Seen& seen : below(*surface.bus, *bar))
        if (isControl(seen.role))
            controls.append(seen);
    // Three modes, four targets and three single controls make 10, and more are allowed. The count
    // also keeps the loop below from passing on an empty tree.
    ASSERT_GE(controls.size(), 10) << "three modes, four targets, the timer, options and close";
    std::optional<Node> windowTarget;
    for (const Seen& control : controls) {
        EXPECT_FALSE(control.name.trimmed().isEmpty()) << "a " << control.role.toStdString() << " without a name";
        EXPECT_TRUE(control.states.contains(focusableState)) << control.name.toStdString() << " takes no focus";
        if (control.role == QStringLiteral("radio button")) {
            // Compares two yes-or-no values, so it fails both when Screenshot is unchecked and
            // when another mode is checked. The program opened the bar in screenshot mode, which
            // is why that name is the expected one.
            EXPECT_EQ(control.states.contains(checkedState), control.name == QStringLiteral("Screenshot"))
                << control.name.toStdString() << ": only the chosen mode reads checked";
        }
        if (control.name == QStringLiteral("Window"))
            windowTarget = control.node;
    }
    EXPECT_EQ(std::ranges::count_if(controls, [](const Seen& c) { return c.role == QStringLiteral("radio button"); }), 3)
        << "the modes read as radio buttons";
    ASSERT_TRUE(windowTarget.has_value());
    ASSERT_TRUE(surface.bus->press(*windowTarget));
    // The press travels over the bus into the program, where a timer looks every 50 ms for newly
    // recorded targets and prints them. Any target but the window would arrive as "other".
    EXPECT_EQ(lineStartingWith(surface.program, QStringLiteral("asked:")), QStringLiteral("window"))
        << "a reader's press starts the capture as a click does";
}

TEST(SurfacesAtspiX11Test, EveryControlOfTheOpenedIslandIsNamedAndTakesTheFocus) {
    TALVORN_REQUIRE_ATSPI();
    Surface surface;
    const std::expected<Node, QString> island = surface.start(QStringLiteral("island"), QStringLiteral("TALVORN island"));
    ASSERT_TRUE(island.has_value()) << island.error().toStdString();
    // Counted so that an island whose content never reached the bus fails at the end, instead of
    // passing because there was nothing to check.
    int controls = 0;
    for (const Seen& seen : below(*surface.bus, *island)) {
        if (!isControl(seen.role))
            continue;
        ++controls;
        EXPECT_FALSE(seen.name.trimmed().isEmpty()) << "a " << seen.role.toStdString() << " without a name";
        EXPECT_TRUE(seen.states.contains(focusableState)) << seen.name.toStdString() << " needs the pointer";
    }
    EXPECT_GE(controls, 5) << "the tabs, the quick actions, settings and open";
}

TEST(SurfacesAtspiX11Test, TheRadialMenuIsAMenuOfItsNamedSlicesEachPressedAsAClick) {
    TALVORN_REQUIRE_ATSPI();
    Surface surface;
    const std::expected<Node, QString> window = surface.start(QStringLiteral("radial"), QStringLiteral("TALVORN radial menu"));
    ASSERT_TRUE(window.has_value()) << window.error().toStdString();
    // The search starts at the surface's window, so the menu has to lie inside it and not merely
    // somewhere on the bus.
    const std::optional<Node> menu = surface.bus->find(
        [](const QString& name, const QString&) { return name == QStringLiteral("Radial menu"); }, *window);
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(surface.bus->role(*menu), QStringLiteral("popup menu"));
    const QList<Node> spots = surface.bus->children(*menu);
    // An ASSERT, because the lines below take the last name and index spot 1, which needs the list
    // to have its four entries.
    ASSERT_EQ(spots.size(), 4) << "three slices and the centre";
    QStringList names;
    for (const Node& spot : spots) {
        names.append(surface.bus->name(spot));
        EXPECT_EQ(surface.bus->role(spot), QStringLiteral("menu item"));
    }
    EXPECT_EQ(names.last(), QStringLiteral("Close"));
    for (const QString& name : names)
        EXPECT_FALSE(name.trimmed().isEmpty());
    // Spots follow the ring's order from zero, with the centre last. Spot 1 is therefore the
    // second slice and must print "chosen:1"; the centre would print "middle" instead.
    ASSERT_TRUE(surface.bus->press(spots[1]));
    EXPECT_EQ(lineStartingWith(surface.program, QStringLiteral("chosen:")), QStringLiteral("1"));
}

// What xdotool printed, trimmed; nothing when it failed.
std::optional<QString> xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // A tool that never started, hung, crashed or returned an error all end as nothing. A search
    // without a match is such an error too, so callers can simply ask again.
    if (!tool.waitForFinished(10'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The two promises of the card, read by a reader and by the window manager: it arrives without taking
// the keyboard from the window that was captured, and the capture bar's shortcut pressed again gives
// it the keyboard, on its first tile, with every tile a stop of Tab and the arrows, until Escape gives
// the keyboard back.
TEST(SurfacesAtspiX11Test, TheCardLeavesTheKeysWithTheCapturedWindowUntilTheCaptureShortcutGivesThemToItsTiles) {
    TALVORN_REQUIRE_ATSPI();
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xterm and xdotool are needed; scripts/install-deps installs them.");
    // The process number in the title keeps a second run on the same X server from finding this
    // run's xterm.
    const QString title = QStringLiteral("captured-xterm-") + QString::number(QCoreApplication::applicationPid());
    // If an ASSERT leaves the test early, the stop at its end is not reached; QProcess then kills
    // the xterm as it is destroyed.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-title"), title, QStringLiteral("-e"), QStringLiteral("sleep 300")});
    ASSERT_TRUE(xterm.waitForStarted(10'000));
    QString terminal;
    testing::waitUntil([&] {
        // xdotool reads the name as a pattern, so the anchors demand the whole title. If several
        // windows match, the first line's id is taken.
        terminal = xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")})
                       .value_or(QString())
                       .section(QLatin1Char('\n'), 0, 0);
        return !terminal.isEmpty();
    }, 30'000);
    ASSERT_FALSE(terminal.isEmpty()) << "the xterm's window never appeared";
    const auto activeWindow = [] { return xdotool({QStringLiteral("getactivewindow")}).value_or(QString()); };
    // The xterm must hold the keyboard before the card appears, or the check that the card leaves
    // it there would prove nothing. The result is judged by the wait that follows.
    xdotool({QStringLiteral("windowactivate"), terminal});
    ASSERT_TRUE(testing::waitUntil([&] { return activeWindow() == terminal; }, 10'000))
        << "the window manager never focused the xterm";

    Surface surface;
    const std::expected<Node, QString> card = surface.start(QStringLiteral("card"), QStringLiteral("Screenshot saved"));
    ASSERT_TRUE(card.has_value()) << card.error().toStdString();
    // Walks the card afresh at each call, since focus and names change between steps. An empty
    // answer means no control reads focused.
    const auto focused = [&]() -> QString {
        for (const Seen& seen : below(*surface.bus, *card))
            if (isControl(seen.role) && seen.states.contains(focusedState))
                return seen.name;
        return {};
    };
    EXPECT_EQ(lineStartingWith(surface.program, QStringLiteral("told:")).value_or(QString()).toStdString(),
              "Screenshot saved. Press Alt+Shift+Super+5 to act on it.")
        << "the card's arrival names the key that reaches it";

    struct Step {
        const char* keys;
        // The card's focused tile; empty: none, and the keyboard is with the xterm.
        const char* focus;
    };
    // Each row starts where the row before left the focus, so their order matters. Seven Tabs from
    // Copy pass the other six tiles and wrap round to Copy; Left from there wraps to Delete, and
    // Right comes back.
    const Step steps[] = {
        {"", ""},
        {"super+alt+shift+5", "Copy"},
        {"Tab", "Edit"},
        {"Tab", "Pin"},
        {"Tab", "Text"},
        {"Tab", "Shelf"},
        {"Tab", "Show"},
        {"Tab", "Delete"},
        {"Tab", "Copy"},
        {"Left", "Delete"},
        {"Right", "Copy"},
        {"Right", "Edit"},
        {"Left", "Copy"},
    };
    for (const Step& step : steps) {
        const QString keys = QString::fromLatin1(step.keys);
        const QString wanted = QString::fromLatin1(step.focus);
        if (!keys.isEmpty()) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}).has_value()) << "xdotool could not press " << step.keys;
        }
        // A row without a wanted tile asks the window manager instead of the accessibility tree.
        // The xterm must be active, and on arrival no tile may claim the focus either.
        if (wanted.isEmpty()) {
            EXPECT_TRUE(testing::waitUntil([&] { return activeWindow() == terminal; }, 10'000))
                << "after \"" << step.keys << "\" the keyboard is not with the captured xterm but "
                << activeWindow().toStdString();
            if (keys.isEmpty()) {
                EXPECT_EQ(focused(), QString()) << "a tile of the card reads focused as it arrives";
            }
            continue;
        }
        // An ASSERT, because once one key misses its tile the expectations of the later rows no
        // longer mean anything.
        ASSERT_TRUE(testing::waitUntil([&] { return focused() == wanted; }, 10'000))
            << "after \"" << step.keys << "\" the focus is not on " << step.focus << " but on \""
            << focused().toStdString() << "\"";
    }

    // A copy is told once. On its tile, the reader hears the tile's new name, and neither the card's
    // notification nor its window tells it again.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return focused() == QStringLiteral("Copied"); }, 10'000))
        << "the focused tile never read Copied, but \"" << focused().toStdString() << "\"";
    // Waits a second and a half for a line that must not come, so running out of time is the pass
    // here.
    EXPECT_EQ(lineStartingWith(surface.program, QStringLiteral("told:"), 1500), std::nullopt)
        << "the card's notification told the copy a second time";
    EXPECT_EQ(surface.bus->name(*card), QStringLiteral("Screenshot saved")) << "the window took the copy as its name";
    // Away from the tile (the user went back to the xterm; a reader's press is no focus), the
    // notification tells it.
    xdotool({QStringLiteral("windowactivate"), terminal});
    // Both sides are awaited: the window manager names the xterm, and the tiles have dropped their
    // focused state. A press made before that could still count as one on a focused tile.
    ASSERT_TRUE(testing::waitUntil([&] { return activeWindow() == terminal && focused().isEmpty(); }, 10'000))
        << "the card kept the keys on \"" << focused().toStdString() << "\"";
    std::optional<Node> copyTile;
    for (const Seen& seen : below(*surface.bus, *card))
        if (isControl(seen.role) && seen.name == QStringLiteral("Copied"))
            copyTile = seen.node;
    ASSERT_TRUE(copyTile.has_value());
    // The same tile pressed over the bus, now without focus, has to be told by the notification,
    // so this time the "told:" line must come.
    ASSERT_TRUE(surface.bus->press(*copyTile));
    EXPECT_EQ(lineStartingWith(surface.program, QStringLiteral("told:")), QStringLiteral("Copied"));

    // The card takes the keys again, and Escape gives them back to the xterm.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+shift+5")}).has_value());
    // The first tile still reads "Copied" from the press before, so that is the name to expect
    // where the table above had "Copy".
    ASSERT_TRUE(testing::waitUntil([&] { return focused() == QStringLiteral("Copied"); }, 10'000))
        << "the shortcut again gave the focus to \"" << focused().toStdString() << "\"";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}).has_value());
    EXPECT_TRUE(testing::waitUntil([&] { return activeWindow() == terminal; }, 10'000))
        << "after Escape the keyboard is not with the captured xterm but " << activeWindow().toStdString();
    testing::stop(xterm);
}

} // namespace
} // namespace talvorn
