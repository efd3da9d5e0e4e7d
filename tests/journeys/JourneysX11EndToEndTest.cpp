// Journeys through the real program, as a new user walks them: the program in a home of its own on the
// suite's X server under openbox with a tray host, read as an assistive technology reads it, pressed
// with the pointer and the keys where a user presses, with real peers (xclip, xterm) copying and pasting
// from outside. Each step checks what the window tree, the clipboard or the disk shows, and leaves a
// screenshot of the desktop in the shots folder for the one who reads the run.

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/OtherXClient.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QUrl>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

// A user's copy or terminal is started from their desktop's shell, in a session of its own; the test
// program that starts it here is no application a user copies from.
void inSessionOfItsOwn(QProcess& process) {
    process.setChildProcessModifier([] { ::setsid(); });
}

class JourneysX11EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        if (!QFileInfo(launcherPath).isExecutable())
            TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
        for (const auto& [peer, package] : {std::pair{"xclip", "xclip"}, std::pair{"xterm", "xterm"},
                                            std::pair{"xdotool", "xdotool"}, std::pair{"tint2", "tint2"},
                                            std::pair{"bsdtar", "libarchive-tools"}}) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(peer));
            if (found.isEmpty())
                TALVORN_SKIP_UNLESS_REQUIRED(std::string(peer) + " is not installed, and the journeys use it as a user's "
                                             "peer; scripts/install-deps installs " + package + ".");
            peers.insert(QString::fromLatin1(peer), found);
        }
        startProgramSession(session, launcher, environment);
        if (HasFatalFailure() || IsSkipped())
            return;
        home = environment.value(QStringLiteral("HOME"));
        accessibility = std::make_unique<AccessibilityBus>(launcher->accessibilityAddress);
        ASSERT_TRUE(accessibility->isConnected());
        bus = QDBusConnection::connectToBus(launcher->accessibilityAddress, busName);
        // A desktop's panel with its tray, as the program meets it at a user's start.
        // In the session's home, so that what it writes there goes with the test's folders.
        tray.setProcessEnvironment(environment);
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start(peers.value(QStringLiteral("tint2")), {});
        ASSERT_TRUE(tray.waitForStarted(5'000));
    }

    void TearDown() override {
        if (HasFailure())
            shot(QStringLiteral("failed-") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        stop(program);
        stop(copier);
        stop(terminal);
        stop(tray);
        QDBusConnection::disconnectFromBus(busName);
    }

    // Settings as a user left them before this start, written where the program reads them.
    void saveSettings(const std::function<void(platform::Defaults&)>& write) {
        const QString folder = environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/TALVORN");
        ASSERT_TRUE(QDir().mkpath(folder));
        platform::DefaultsSqlite defaults(folder);
        write(defaults);
    }

    void start() {
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(TALVORN_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10'000));
    }

    // Quit as the desktop's log-out does, through the quit routine.
    void quit() {
        stop(program);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program quits through its quit routine";
    }

    // The desktop as it is now, for whoever reads the run afterwards.
    void shot(const QString& step) const {
        const QString folder = qEnvironmentVariable("TALVORN_SHOTS_DIR", QDir::tempPath());
        QDir().mkpath(folder + QStringLiteral("/journeys"));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     folder + QStringLiteral("/journeys/") + step + QStringLiteral(".png")});
    }

    // Whether AT-SPI reads the object as drawn on the screen now; hidden pages hold controls of the same
    // names as the page in front.
    bool showing(const Node& node) const { return hasState(node, 25); }
    bool selected(const Node& node) const { return hasState(node, 23); }
    // By AT-SPI's state numbers: 23 is selected, 25 showing.
    bool hasState(const Node& node, int state) const { return accessibility->states(node).contains(state); }

    std::optional<Node> named(const std::function<bool(const QString& name, const QString& role)>& wanted,
                              int milliseconds = 30'000) const {
        return waitFor<std::optional<Node>>([&]() -> std::optional<Node> {
            // The first match that is drawn: the walk goes on past matches on hidden pages.
            QList<Node> queue;
            for (const QString& service : bus.interface()->registeredServiceNames().value())
                if (service.startsWith(QLatin1Char(':')))
                    queue.append({service, rootPath});
            for (qsizetype index = 0; index < queue.size() && index < 20'000; ++index) {
                const Node node = queue[index];
                if (wanted(accessibility->name(node), accessibility->role(node)) && showing(node))
                    return node;
                queue.append(accessibility->children(node));
            }
            return std::nullopt;
        }, milliseconds);
    }
    std::optional<Node> text(const QString& shown, int milliseconds = 30'000) const {
        return named([&shown](const QString& name, const QString&) { return name.contains(shown); }, milliseconds);
    }
    std::optional<Node> button(const QString& title, int milliseconds = 30'000) const {
        return named([&title](const QString& name, const QString& role) {
            return name == title && role.contains(QStringLiteral("button"));
        }, milliseconds);
    }
    bool openPage(const QString& title) const {
        const std::optional<Node> row =
            named([&title](const QString& name, const QString& role) { return name == title && role == QStringLiteral("page tab"); });
        return row && accessibility->press(*row);
    }

    // Where an object is drawn on the screen, as AT-SPI's Component reads it.
    QRect extents(const Node& node) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
                                                              QStringLiteral("GetExtents"));
        message.setArguments({0u});
        return AccessibilityBus::extentsIn(bus.call(message, QDBus::Block, 5000));
    }

    // A click with the pointer at the middle of what the window tree names, as a user clicks it.
    bool click(const Node& node) const {
        const QRect box = extents(node);
        return !box.isEmpty() && clickAt(box.center());
    }
    bool clickAt(const QPoint& middle) const {
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}) == 0;
    }
    void key(const QStringList& arguments) const { QProcess::execute(peers.value(QStringLiteral("xdotool")), arguments); }
    bool rightClick(const Node& node) const {
        const QRect box = extents(node);
        if (box.isEmpty())
            return false;
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("mousemove"), QString::number(box.center().x()), QString::number(box.center().y()),
                                  QStringLiteral("click"), QStringLiteral("3")}) == 0;
    }
    bool clickButton(const QString& title) const {
        const std::optional<Node> found = button(title);
        return found && click(*found);
    }

    // Another program's copy: xclip keeps serving it until something else is copied. It reads what it
    // copies from a file: this program's event loop does not run while it waits, so bytes written to
    // xclip's input would never be flushed and xclip would wait for them without ever copying.
    void copyFromAnotherProgram(const QByteArray& value, const QString& type = QString()) {
        stop(copier);
        const QString path = home + QStringLiteral("/copy-") + QString::number(++copies);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(value) == value.size());
        file.close();
        inSessionOfItsOwn(copier);
        copier.setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")};
        if (!type.isEmpty())
            arguments << QStringLiteral("-t") << type;
        copier.start(peers.value(QStringLiteral("xclip")), arguments << QStringLiteral("-i") << path);
        ASSERT_TRUE(copier.waitForStarted(5'000));
        ASSERT_TRUE(waitFor<bool>([&] { return clipboardNow(type.isEmpty() ? QStringLiteral("UTF8_STRING") : type) == value; },
                                  10'000))
            << "xclip holds the clipboard";
    }

    // What the clipboard holds now, read by another program.
    QByteArray clipboardNow(const QString& type = QStringLiteral("UTF8_STRING")) const {
        QProcess reader;
        reader.start(peers.value(QStringLiteral("xclip")),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), type});
        if (!reader.waitForFinished(5'000)) {
            reader.kill();
            reader.waitForFinished(2'000);
            return {};
        }
        return reader.readAllStandardOutput();
    }

    QHash<QString, QString> peers;
    std::unique_ptr<PrivateSessionBus> session;
    std::unique_ptr<AccessibilityLauncher> launcher;
    std::unique_ptr<AccessibilityBus> accessibility;
    QString busName = QStringLiteral("journeys-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus{QString()};
    QProcessEnvironment environment;
    QString home;
    QProcess program;
    QProcess copier;
    int copies = 0;
    QProcess terminal;
    QProcess tray;
};

// A first start: the tour, history and the launcher turned on in it, a text and a picture copied in
// other programs, the text kept as a favorite and pasted into a terminal from the Clipboard page, then
// the launcher by the keys the tour named, for each kind of row. Then quit and start again: the page
// left open and the favorite are back, the rest went, as the page said before the quit.
TEST_F(JourneysX11EndToEnd, aFirstStartTakesTheTourCopiesFromOtherProgramsPinsPastesIntoATerminalAndKeepsOnlyWhatItSaid) {
    saveSettings([](platform::Defaults&) {});
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Documents")));
    QFile plan(home + QStringLiteral("/Documents/journey-plan.txt"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly) && plan.write("the plan\n") > 0);
    plan.close();
    start();

    // The tour opens by itself at the first start; its buttons are pressed with the pointer.
    ASSERT_TRUE(button(QStringLiteral("Get Started"), 60'000).has_value()) << "the tour opens at the first start";
    EXPECT_TRUE(text(QStringLiteral("Click TALVORN's icon in the desktop's panel"), 5'000).has_value())
        << "the tour points at the panel's icon, which is a logo and no letter";
    shot(QStringLiteral("a1-tour-welcome"));
    ASSERT_TRUE(clickButton(QStringLiteral("Get Started")));
    ASSERT_TRUE(text(QStringLiteral("What do you use this computer for?")).has_value()) << "Get Started leads to the sets";
    shot(QStringLiteral("a2-tour-sets"));
    ASSERT_TRUE(clickButton(QStringLiteral("Continue")));
    ASSERT_TRUE(text(QStringLiteral("The three most people turn on first.")).has_value());
    ASSERT_TRUE(clickButton(QStringLiteral("Turn On Clipboard History")));
    ASSERT_TRUE(text(QStringLiteral("Copy something, then press Ctrl+Super+V.")).has_value())
        << "the tour's switch turns history on and says how to reach it";
    shot(QStringLiteral("a3-tour-history-on"));
    ASSERT_TRUE(clickButton(QStringLiteral("Continue")));
    // Openbox holds Alt+Space for its window menu: the tour offers keys nobody holds, and keeps its word.
    const std::optional<Node> launcherSwitch = named([](const QString& name, const QString& role) {
        return name == QStringLiteral("Launcher") && role == QStringLiteral("check box");
    });
    ASSERT_TRUE(launcherSwitch.has_value()) << "the tour's More slide offers the launcher";
    ASSERT_TRUE(click(*launcherSwitch));
    const std::optional<Node> promise = text(QStringLiteral("opens apps, files, maths and emoji from anywhere."));
    ASSERT_TRUE(promise.has_value()) << "the tour's Launcher card says which keys open it";
    const QString promised = accessibility->name(*promise);
    EXPECT_TRUE(promised.startsWith(QStringLiteral("Ctrl+Alt+Space "))) << promised.toStdString();
    shot(QStringLiteral("d1-tour-launcher-keys"));
    ASSERT_TRUE(clickButton(QStringLiteral("Continue")));
    ASSERT_TRUE(text(QStringLiteral("You're all set.")).has_value());
    ASSERT_TRUE(clickButton(QStringLiteral("Start Using TALVORN"))) << "the tour's last slide";

    // A text and a picture copied in other programs are both listed on the Clipboard page.
    ASSERT_TRUE(openPage(QStringLiteral("Clipboard"))) << "the sidebar lists the Clipboard";
    const QByteArray copiedText = "journey copy from xclip 7f3a";
    copyFromAnotherProgram(copiedText);
    const std::optional<Node> textRow = button(QStringLiteral("Copy ") + QString::fromLatin1(copiedText));
    ASSERT_TRUE(textRow.has_value()) << "the text copied in xclip is listed";
    // Sixteen bits a channel, as photo and design programs copy a picture.
    QImage picture(64, 48, QImage::Format_RGBX64);
    picture.fill(QColor(30, 120, 200));
    const QString picturePath = home + QStringLiteral("/copied.png");
    ASSERT_TRUE(picture.save(picturePath));
    QFile pictureFile(picturePath);
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    copyFromAnotherProgram(pictureFile.readAll(), QStringLiteral("image/png"));
    ASSERT_TRUE(text(QStringLiteral("64 \u00D7 48")).has_value()) << "the 16-bit picture copied in xclip is listed";
    shot(QStringLiteral("a4-clipboard-text-and-picture"));

    // The text is kept with the star on its row (the stars stand in one column beside the rows), then
    // put back on the clipboard from its row.
    const std::optional<Node> aStar = button(QStringLiteral("Add to Favorites"));
    ASSERT_TRUE(aStar.has_value());
    const std::optional<Node> textRowNow = button(QStringLiteral("Copy ") + QString::fromLatin1(copiedText));
    ASSERT_TRUE(textRowNow.has_value());
    const QRect textBox = extents(*textRowNow);
    ASSERT_FALSE(textBox.isEmpty());
    ASSERT_TRUE(clickAt({extents(*aStar).center().x(), textBox.center().y()}));
    ASSERT_TRUE(button(QStringLiteral("Remove from Favorites"), 10'000).has_value()) << "the star keeps the text";
    shot(QStringLiteral("a5-text-pinned"));
    const std::optional<Node> pinnedRow = button(QStringLiteral("Copy ") + QString::fromLatin1(copiedText));
    ASSERT_TRUE(pinnedRow.has_value());
    ASSERT_TRUE(click(*pinnedRow));
    ASSERT_TRUE(waitFor<bool>([&] { return clipboardNow() == copiedText; }, 10'000))
        << "the row's click puts the text back on the clipboard";
    stop(copier);

    // Pasted into a terminal, with the keys a terminal's user pastes the clipboard with.
    const QString pasted = home + QStringLiteral("/pasted.txt");
    inSessionOfItsOwn(terminal);
    terminal.setStandardOutputFile(QProcess::nullDevice());
    terminal.start(peers.value(QStringLiteral("xterm")),
                   {QStringLiteral("-title"), QStringLiteral("journey terminal"), QStringLiteral("-xrm"),
                    QStringLiteral("XTerm*VT100.translations: #override Shift<Key>Insert: insert-selection(CLIPBOARD)"),
                    QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("stty -icanon; cat > \"$0\""), pasted});
    ASSERT_TRUE(terminal.waitForStarted(5'000));
    ASSERT_TRUE(waitFor<bool>([&] {
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("journey terminal"),
                                  QStringLiteral("windowactivate"), QStringLiteral("--sync")}) == 0;
    }, 20'000)) << "the terminal's window is shown";
    key({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("shift+Insert"),
         QStringLiteral("Return")});
    // The terminal's cat writes what it is given at once, without waiting for the end of the line.
    const auto pastedLines = [&pasted] {
        QFile file(pasted);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    EXPECT_TRUE(waitFor<bool>([&] { return pastedLines().value(0) == copiedText; }, 10'000))
        << "the terminal wrote what was pasted: " << pastedLines().value(0).toStdString();
    shot(QStringLiteral("a6-pasted-in-xterm"));

    // The launcher, by the keys the tour named, from the terminal's window: each kind of row acts.
    const auto frontWindowName = [this] {
        QProcess reader;
        reader.start(peers.value(QStringLiteral("xdotool")), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        reader.waitForFinished(5'000);
        return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    };
    const auto launch = [&](const QString& typed, const std::function<bool(const QString&)>& row) -> std::optional<Node> {
        // In front, where the keys typed next go: one press is enough.
        key({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        if (!waitFor<bool>([&] { return frontWindowName() == QStringLiteral("Launcher"); }, 10'000)) {
            QProcess visible;
            visible.start(peers.value(QStringLiteral("xdotool")),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^Launcher$")});
            visible.waitForFinished(5'000);
            ADD_FAILURE() << "the launcher did not come to the front for " << typed.toStdString()
                          << "; in front: " << frontWindowName().toStdString() << "; launcher windows shown: "
                          << visible.readAllStandardOutput().trimmed().toStdString();
            return std::nullopt;
        }
        const std::optional<Node> window = named([](const QString& name, const QString& role) {
            return name == QStringLiteral("Launcher") && role != QStringLiteral("page tab") && role != QStringLiteral("check box");
        }, 10'000);
        if (!window) {
            ADD_FAILURE() << "the launcher's window is not on the accessibility bus";
            return std::nullopt;
        }
        key({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), typed});
        std::optional<Node> found = waitFor<std::optional<Node>>([&] {
            return accessibility->find([&](const QString& name, const QString& role) {
                return role == QStringLiteral("list item") && row(name);
            }, *window);
        }, 15'000);
        if (!found) {
            QStringList rows;
            static_cast<void>(accessibility->find([&](const QString& name, const QString& role) {
                if (role == QStringLiteral("list item") || role == QStringLiteral("text"))
                    rows.append(role + QStringLiteral(": ") + name);
                return false;
            }, *window));
            ADD_FAILURE() << "no row for " << typed.toStdString() << " among: "
                          << rows.join(QStringLiteral(" | ")).toStdString();
        }
        return found;
    };
    const auto activateTerminal = [&] {
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("journey terminal"),
                                  QStringLiteral("windowactivate"), QStringLiteral("--sync")}) == 0;
    };

    // A calculation: its answer is copied.
    ASSERT_TRUE(launch(QStringLiteral("12*7"), [](const QString& name) { return name.contains(QStringLiteral("84")); }))
        << "the launcher opens by its keys and answers 12*7";
    shot(QStringLiteral("d2-launcher-calculation"));
    key({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitFor<bool>([&] { return clipboardNow().trimmed() == "84"; }, 10'000))
        << "the answer is on the clipboard: " << clipboardNow().toStdString();
    // A unit: the converted amount is copied.
    ASSERT_TRUE(activateTerminal());
    ASSERT_TRUE(launch(QStringLiteral("5 km in m"), [](const QString& name) {
        return name.contains(QStringLiteral("5,000")) || name.contains(QStringLiteral("5000"));
    })) << "the launcher converts 5 km to metres";
    shot(QStringLiteral("d3-launcher-unit"));
    key({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitFor<bool>([&] {
        const QByteArray now = clipboardNow();
        return now.contains("5000") || now.contains("5,000");
    }, 10'000)) << "the amount is on the clipboard: " << clipboardNow().toStdString();
    // A clipboard entry: pasted into the terminal the launcher opened over.
    ASSERT_TRUE(activateTerminal());
    ASSERT_TRUE(launch(QStringLiteral("journey copy"), [&](const QString& name) {
        return name.contains(QString::fromLatin1(copiedText));
    })) << "the launcher lists the clipboard's entry";
    shot(QStringLiteral("d4-launcher-clipboard-entry"));
    key({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitFor<bool>([&] { return pastedLines().value(1) == copiedText; }, 10'000))
        << "the entry was pasted into the terminal: " << pastedLines().value(1).toStdString();
    // A window: brought to the front from behind TALVORN's.
    ASSERT_EQ(QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Clipboard$"),
                                 QStringLiteral("windowactivate"), QStringLiteral("--sync")}), 0);
    ASSERT_TRUE(launch(QStringLiteral("journey terminal"), [](const QString& name) {
        return name.contains(QStringLiteral("journey terminal"));
    })) << "the launcher lists the terminal's window";
    shot(QStringLiteral("d5-launcher-window"));
    key({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitFor<bool>([&] { return frontWindowName() == QStringLiteral("journey terminal"); }, 10'000))
        << "the terminal is in front: " << frontWindowName().toStdString();
    // An application: started.
    ASSERT_TRUE(activateTerminal());
    ASSERT_TRUE(launch(QStringLiteral("XTerm"), [](const QString& name) { return name.startsWith(QStringLiteral("XTerm")); }))
        << "the launcher lists XTerm";
    shot(QStringLiteral("d7-launcher-application"));
    key({QStringLiteral("key"), QStringLiteral("Return")});
    QString started;
    EXPECT_TRUE(waitFor<bool>([&] {
        QProcess search;
        search.start(peers.value(QStringLiteral("xdotool")),
                     {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("XTerm"), QStringLiteral("getwindowpid"), QStringLiteral("%@")});
        search.waitForFinished(5'000);
        for (const QByteArray& pid : search.readAllStandardOutput().split('\n'))
            if (!pid.trimmed().isEmpty() && pid.trimmed().toLongLong() != terminal.processId())
                started = QString::fromLatin1(pid.trimmed());
        return !started.isEmpty();
    }, 20'000)) << "the launcher started XTerm";
    if (!started.isEmpty())
        ::kill(static_cast<pid_t>(started.toLongLong()), SIGTERM);
    // A file in the home folder: listed with where it is.
    ASSERT_TRUE(launch(QStringLiteral("journey-plan"), [](const QString& name) {
        return name.contains(QStringLiteral("journey-plan.txt"));
    })) << "the launcher finds the file in the home folder";
    shot(QStringLiteral("d6-launcher-file"));
    key({QStringLiteral("key"), QStringLiteral("Escape")});
    stop(terminal);

    // Quitting clears the history, and the page says so above it.
    ASSERT_TRUE(text(QStringLiteral("Quitting TALVORN clears this history; favorites stay.")).has_value());
    quit();
    start();
    // The page left open comes back, with the favorite and without the picture, as it said.
    EXPECT_TRUE(named([](const QString& name, const QString& role) {
        return name == QStringLiteral("Clipboard") && role == QStringLiteral("frame");
    }, 60'000).has_value()) << "the restart opens the Clipboard page left open";
    ASSERT_TRUE(button(QStringLiteral("Copy ") + QString::fromLatin1(copiedText), 60'000).has_value())
        << "the favorite is back on the Clipboard page left open";
    EXPECT_FALSE(text(QStringLiteral("64 \u00D7 48"), 2'000).has_value()) << "the picture went, as the page said";
    shot(QStringLiteral("e1-restart-favorite-kept"));
    quit();
}

// An area of the screen captured: its card hands the picture to the Shelf, the Shelf to Image Tools,
// which saves it as WebP, and to Read Text, which reads the words that were on the screen.
// A user who goes to another window and at once presses the launcher's keys gets the launcher, every
// time: thirty times in a row, each press made the moment the window manager has put the terminal in
// front, with nothing pressed twice, also right after the launcher was closed with its keys still down.
TEST_F(JourneysX11EndToEnd, theLaunchersKeysOpenItEveryTimeRightAfterAnotherWindowWasActivated) {
    saveSettings([](platform::Defaults& defaults) {
        defaults.setValue(QStringLiteral("talvorn.onboarding.v2"), QByteArray(R"({"finished":true,"seen":true,"version":2})"));
        defaults.setValue(QStringLiteral("talvorn.launcher.v1"),
                          QByteArray(R"({"shortcut":{"keyCode":49,"keyLabel":"Space","modifiers":6}})"));
    });
    start();
    // The keys are the program's once another client is refused them.
    OtherXClient other;
    ASSERT_TRUE(waitFor<bool>([&] {
        return other.probe(other.keycode(XK_space), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1) == OtherXClient::badAccess;
    }, 60'000)) << "the program took Ctrl+Alt+Space";
    inSessionOfItsOwn(terminal);
    terminal.setStandardOutputFile(QProcess::nullDevice());
    terminal.start(peers.value(QStringLiteral("xterm")), {QStringLiteral("-title"), QStringLiteral("journey terminal"),
                                                          QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                          QStringLiteral("cat > /dev/null")});
    ASSERT_TRUE(terminal.waitForStarted(5'000));
    const auto front = [this] {
        QProcess reader;
        reader.start(peers.value(QStringLiteral("xdotool")), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        reader.waitForFinished(5'000);
        return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    };
    const auto activateTerminal = [&] {
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("journey terminal"),
                                  QStringLiteral("windowactivate"), QStringLiteral("--sync")}) == 0;
    };
    ASSERT_TRUE(waitFor<bool>(activateTerminal, 20'000)) << "the terminal's window is shown";
    QStringList missed;
    for (int round = 1; round <= 30; ++round) {
        ASSERT_TRUE(waitFor<bool>(activateTerminal, 10'000)) << "round " << round << ": the terminal came to the front";
        key({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        if (!waitFor<bool>([&] { return front() == QStringLiteral("Launcher"); }, 10'000)) {
            missed.append(QStringLiteral("%1 (%2 in front)").arg(round).arg(front()));
            shot(QStringLiteral("k1-launcher-missed-%1").arg(round));
            continue;
        }
        key({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(waitFor<bool>([&] { return front() != QStringLiteral("Launcher"); }, 10'000))
            << "round " << round << ": Escape closed the launcher";
        if (round % 5 != 0)
            continue;
        // Now and then the user changes their mind with Space still down: the launcher closes before
        // its key is up, and the next round's press must open it all the same.
        ASSERT_TRUE(waitFor<bool>(activateTerminal, 10'000)) << "round " << round << ": the terminal came to the front";
        key({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("keydown"), QStringLiteral("alt"),
             QStringLiteral("keydown"), QStringLiteral("space")});
        const bool openedWhileDown = waitFor<bool>([&] { return front() == QStringLiteral("Launcher"); }, 10'000);
        key({QStringLiteral("keyup"), QStringLiteral("alt"), QStringLiteral("keyup"), QStringLiteral("ctrl"),
             QStringLiteral("key"), QStringLiteral("Escape")});
        const bool closedWhileDown = waitFor<bool>([&] { return front() != QStringLiteral("Launcher"); }, 10'000);
        key({QStringLiteral("keyup"), QStringLiteral("space")});
        ASSERT_TRUE(openedWhileDown && closedWhileDown) << "round " << round << ": the keys held down opened the launcher and Escape closed it";
    }
    EXPECT_TRUE(missed.isEmpty()) << "one press did not open the launcher in rounds " << missed.join(QStringLiteral(", ")).toStdString();
    stop(terminal);
}

TEST_F(JourneysX11EndToEnd, anAreaScreenshotGoesFromItsCardToTheShelfToWebPAndToReadText) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("tesseract is not installed, and the journey reads a capture's text with it; "
                                     "scripts/install-deps installs tesseract-ocr.");
    saveSettings([](platform::Defaults& defaults) {
        defaults.setValue(QStringLiteral("talvorn.enabledModules"),
                          QVariant(QStringList{QStringLiteral("SHOTS"), QStringLiteral("SHELF"), QStringLiteral("IMAGES"),
                                               QStringLiteral("OCR")}));
    });
    // Words on the screen, large and still, in another program's window.
    inSessionOfItsOwn(terminal);
    terminal.setStandardOutputFile(QProcess::nullDevice());
    terminal.start(peers.value(QStringLiteral("xterm")),
                   {QStringLiteral("-title"), QStringLiteral("journey words"), QStringLiteral("-geometry"), QStringLiteral("30x3+0+0"),
                    QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("28"),
                    QStringLiteral("-bg"), QStringLiteral("white"), QStringLiteral("-fg"), QStringLiteral("black"),
                    QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf 'HARBOUR LIGHTS'; sleep 600")});
    ASSERT_TRUE(terminal.waitForStarted(5'000));
    start();
    const std::optional<Node> skip = named([](const QString& name, const QString& role) {
        return name.startsWith(QStringLiteral("Skip")) && role.contains(QStringLiteral("button"));
    }, 60'000);
    ASSERT_TRUE(skip && click(*skip)) << "the tour opens at the first start";
    ASSERT_TRUE(waitFor<bool>([&] {
        return QProcess::execute(peers.value(QStringLiteral("xdotool")),
                                 {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("journey words"),
                                  QStringLiteral("windowactivate"), QStringLiteral("--sync")}) == 0;
    }, 20'000)) << "the words' window is shown";
    QRect words;
    {
        QProcess geometry;
        geometry.start(peers.value(QStringLiteral("xdotool")), {QStringLiteral("search"), QStringLiteral("--name"),
                       QStringLiteral("journey words"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")});
        ASSERT_TRUE(geometry.waitForFinished(5'000));
        QHash<QString, int> values;
        for (const QByteArray& line : geometry.readAllStandardOutput().split('\n'))
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                values.insert(QString::fromLatin1(line.left(equals)), line.mid(equals + 1).toInt());
        words = QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                      values.value(QStringLiteral("HEIGHT")));
    }
    ASSERT_FALSE(words.isEmpty());

    // The area, dragged over the words from the Capture page's Area.
    ASSERT_TRUE(openPage(QStringLiteral("Capture")));
    const std::optional<Node> area = named([](const QString& name, const QString& role) {
        return name.startsWith(QStringLiteral("Area")) && role.contains(QStringLiteral("button"));
    });
    ASSERT_TRUE(area && click(*area)) << "the Capture page offers an area";
    QThread::msleep(1'500);
    shot(QStringLiteral("b1-area-overlay"));
    // From just above the window's text to below it, in small steps as a hand drags.
    key({QStringLiteral("mousemove"), QString::number(words.left()), QString::number(words.top() - 12)});
    QThread::msleep(300);
    key({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step) {
        QThread::msleep(60);
        key({QStringLiteral("mousemove"), QString::number(words.left() + (words.width() - 2) * step / 5),
             QString::number(words.top() - 12 + (words.height() + 12) * step / 5)});
    }
    QThread::msleep(200);
    key({QStringLiteral("mouseup"), QStringLiteral("1")});
    const std::optional<Node> shelfTile = button(QStringLiteral("Shelf"));
    shot(QStringLiteral("b2-card"));
    ASSERT_TRUE(shelfTile.has_value()) << "the capture's card offers the Shelf";
    const QString captures = home + QStringLiteral("/Pictures/TALVORN Captures");
    const auto pngs = [&captures] { return QDir(captures).entryList({QStringLiteral("*.png")}, QDir::Files); };
    ASSERT_TRUE(waitFor<bool>([&] { return !pngs().isEmpty(); }, 10'000)) << "the capture is saved in Pictures";
    ASSERT_TRUE(click(*shelfTile));
    ASSERT_TRUE(button(QStringLiteral("Kept"), 10'000).has_value()) << "the card says the Shelf kept it";
    // The pointer rests on the card: it stays for the next step.
    QThread::msleep(6'000);
    EXPECT_TRUE(button(QStringLiteral("Kept"), 1'000).has_value()) << "the card stays while the pointer is on it";
    shot(QStringLiteral("b3-card-kept-on-shelf"));

    ASSERT_TRUE(openPage(QStringLiteral("Shelf")));
    const QString picture = pngs().first();
    const std::optional<Node> item = named([&picture](const QString& name, const QString&) { return name == picture; });
    ASSERT_TRUE(item.has_value()) << "the Shelf lists the capture";
    ASSERT_TRUE(click(*item));
    ASSERT_TRUE(clickButton(QStringLiteral("Open in Tool\u2026")));
    // The tools in the menu's order: Screenshots, then Image Tools.
    key({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"), QStringLiteral("Down"),
         QStringLiteral("Return")});
    ASSERT_TRUE(text(QStringLiteral("1 picture loaded")).has_value()) << "Image Tools took the capture from the Shelf";
    shot(QStringLiteral("b4-image-tools"));
    ASSERT_TRUE(clickButton(QStringLiteral("Open Image Tools")));
    const std::optional<Node> webp = named([](const QString& name, const QString& role) {
        return name == QStringLiteral("WebP") && !role.contains(QStringLiteral("menu"));
    });
    ASSERT_TRUE(webp && click(*webp)) << "Image Tools offers WebP";
    const std::optional<Node> save = button(QStringLiteral("Save Picture"));
    ASSERT_TRUE(save.has_value());
    // Pressed as a screen reader presses it: the save bar sits below the sheet's scrolled part. It takes
    // the press once the WebP preview is ready.
    ASSERT_TRUE(waitFor<bool>([&] { return accessibility->press(*save); }, 20'000)) << "Save Picture is offered";
    const auto webps = [this] {
        QStringList found;
        for (QDirIterator walk(home + QStringLiteral("/Pictures"), {QStringLiteral("*.webp")}, QDir::Files,
                               QDirIterator::Subdirectories);
             walk.hasNext();)
            found.append(walk.next());
        return found;
    };
    ASSERT_TRUE(waitFor<bool>([&] { return !webps().isEmpty(); }, 20'000)) << "the WebP is saved";
    QFile saved(webps().first());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray header = saved.read(12);
    EXPECT_TRUE(header.startsWith("RIFF") && header.mid(8, 4) == "WEBP") << "the file is a WebP picture";
    EXPECT_EQ(QFileInfo(saved).dir().dirName(), QStringLiteral("Converted Images"));
    ASSERT_TRUE(text(QStringLiteral("Saved 1 picture")).has_value());
    shot(QStringLiteral("b5-saved-as-webp"));
    // Show in File Manager asks the desktop's file manager, over the session bus, for the folder written to.
    if (const QString monitorProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")); !monitorProgram.isEmpty()) {
        QProcess monitor;
        monitor.setProcessChannelMode(QProcess::MergedChannels);
        monitor.start(monitorProgram, {QStringLiteral("--address"), session->address,
                                       QStringLiteral("type='method_call',interface='org.freedesktop.FileManager1'")});
        ASSERT_TRUE(monitor.waitForStarted(5'000));
        QByteArray heard;
        waitFor<bool>([&] { monitor.waitForReadyRead(100); heard += monitor.readAll(); return heard.contains("NameAcquired") || heard.contains("monitor"); }, 3'000);
        const std::optional<Node> show = button(QStringLiteral("Show in File Manager"));
        ASSERT_TRUE(show && accessibility->press(*show));
        EXPECT_TRUE(waitFor<bool>([&] {
            monitor.waitForReadyRead(100);
            heard += monitor.readAll();
            return heard.contains("ShowItems") && heard.contains("Converted%20Images");
        }, 10'000)) << "the file manager is asked to show the WebP in Converted Images: " << heard.right(400).toStdString();
        stop(monitor);
        // No file manager runs on this desktop's bus: that is said, and the user's OK leaves it.
        ASSERT_TRUE(text(QStringLiteral("Couldn't Open the File Manager"), 20'000).has_value())
            << "a file manager that does not answer is said";
        ASSERT_TRUE(clickButton(QStringLiteral("OK")));
    }
    ASSERT_TRUE(clickButton(QStringLiteral("Done")));
    ASSERT_TRUE(waitFor<bool>([&] { return !button(QStringLiteral("Save Picture"), 0).has_value(); }, 10'000))
        << "Done closes Image Tools";

    // Read Text from the Shelf: the Capture page opens at the picture and reads the words in it.
    ASSERT_TRUE(openPage(QStringLiteral("Shelf")));
    const std::optional<Node> again = named([&picture](const QString& name, const QString&) { return name == picture; });
    ASSERT_TRUE(again.has_value());
    // Still chosen from the hand-off before: a click on it would unchoose it.
    if (!selected(*again)) {
        ASSERT_TRUE(click(*again));
    }
    ASSERT_TRUE(clickButton(QStringLiteral("Open in Tool\u2026")));
    // Screenshots, Image Tools, Video Tools, PDF Tools, Archives, then Read Text.
    key({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"), QStringLiteral("Down"),
         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(text(QStringLiteral("Image loaded. Choose Read the Text to begin.")).has_value())
        << "Read Text opens at the capture";
    ASSERT_TRUE(clickButton(QStringLiteral("Read the Text")));
    EXPECT_TRUE(text(QStringLiteral("HARBOUR LIGHTS"), 60'000).has_value()) << "the words in the capture are read";
    shot(QStringLiteral("b6-read-text"));
    stop(terminal);
}

// A file copied in another program: kept in the history, put on the Shelf from its row, zipped from the
// Shelf next to the original without choosing a folder, and the ZIP opened again and extracted.
TEST_F(JourneysX11EndToEnd, aCopiedFileGoesFromTheHistoryToTheShelfIntoAZIPAndOutAgain) {
    saveSettings([](platform::Defaults& defaults) {
        defaults.setValue(QStringLiteral("talvorn.enabledModules"),
                          QVariant(QStringList{QStringLiteral("CLIP"), QStringLiteral("SHELF"), QStringLiteral("ZIP")}));
        defaults.setValue(ClipboardController::historyOnKey, true);
    });
    const QString folder = home + QStringLiteral("/Reports");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile report(folder + QStringLiteral("/quarter report.txt"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly) && report.write("figures of the quarter\n") > 0);
    report.close();
    start();
    // Its Skip button keeps the name it was made with whatever it reads on this slide.
    const std::optional<Node> skip = named([](const QString& name, const QString& role) {
        return name.startsWith(QStringLiteral("Skip")) && role.contains(QStringLiteral("button"));
    }, 60'000);
    ASSERT_TRUE(skip && click(*skip)) << "the tour opens at the first start";

    ASSERT_TRUE(openPage(QStringLiteral("Clipboard")));
    copyFromAnotherProgram(QUrl::fromLocalFile(report.fileName()).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
    const std::optional<Node> row = named([](const QString& name, const QString& role) {
        return name.startsWith(QStringLiteral("Copy ")) && name.contains(QStringLiteral("quarter report.txt")) &&
               role.contains(QStringLiteral("button"));
    });
    ASSERT_TRUE(row.has_value()) << "the copied file is listed in the history";
    shot(QStringLiteral("c1-copied-file-in-history"));
    ASSERT_TRUE(rightClick(*row));
    // Qt lists a row's popup menu on the accessibility bus only once it has been read before, so its
    // items are chosen with the keys: Copy, Preview, Add to Favorites, then Add to Shelf….
    key({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"), QStringLiteral("Down"),
         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    shot(QStringLiteral("c2-add-to-shelf"));
    ASSERT_TRUE(text(QStringLiteral("Add Clipboard Records to Shelf")).has_value()) << "the review opens";
    // The review pauses watching and resumes it after: the page behind it does not say history is off.
    EXPECT_FALSE(named([](const QString& name, const QString&) {
        return name.startsWith(QStringLiteral("History is off"));
    }, 1'000).has_value()) << "history is said to be off behind the review";
    ASSERT_TRUE(clickButton(QStringLiteral("Add to Shelf"))) << "the review asks where the file goes";

    // On the Shelf: chosen, and handed to Archives, which zips it next to the original at once.
    ASSERT_TRUE(openPage(QStringLiteral("Shelf")));
    const std::optional<Node> item = named([](const QString& name, const QString&) {
        return name == QStringLiteral("quarter report.txt");
    });
    ASSERT_TRUE(item.has_value()) << "the Shelf lists the file";
    ASSERT_TRUE(click(*item));
    ASSERT_TRUE(clickButton(QStringLiteral("Open in Tool\u2026")));
    shot(QStringLiteral("c3-shelf-open-in-tool"));
    // The tools in the menu's order: Screenshots, Image Tools, Video Tools, PDF Tools, then Archives.
    key({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"), QStringLiteral("Down"),
         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(text(QStringLiteral("1 file \u00B7 23 bytes")).has_value()) << "Archives took the file from the Shelf";
    shot(QStringLiteral("c4-archives"));
    ASSERT_TRUE(clickButton(QStringLiteral("Make ZIP")));
    const auto zips = [&folder] { return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files); };
    ASSERT_TRUE(waitFor<bool>([&] { return !zips().isEmpty(); }, 20'000)) << "the ZIP is made next to the original";
    shot(QStringLiteral("c5-zip-made"));
    const QString zip = folder + QLatin1Char('/') + zips().first();
    QProcess lister;
    lister.start(peers.value(QStringLiteral("bsdtar")), {QStringLiteral("-tf"), zip});
    ASSERT_TRUE(lister.waitForFinished(10'000));
    EXPECT_EQ(lister.readAllStandardOutput().trimmed(), QByteArray("quarter report.txt")) << "another program reads the ZIP";

    // Out again: the ZIP extracted by Archives.
    const std::optional<Node> extract = text(QStringLiteral("Extract"));
    ASSERT_TRUE(extract.has_value());
    ASSERT_TRUE(click(*extract));
    // The file dialog opens with its name field focused: the ZIP is named as a user types it.
    ASSERT_TRUE(text(QStringLiteral("a folder. The originals stay as they are.")).has_value()) << "Extract asks for the archive";
    key({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), zip});
    key({QStringLiteral("key"), QStringLiteral("Return")});
    shot(QStringLiteral("c6-extract"));
    const QString extracted = folder + QStringLiteral("/Archive/quarter report.txt");
    const auto extractedText = [&extracted] {
        QFile file(extracted);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (!waitFor<bool>([&] { return !extractedText().isEmpty(); }, 5'000)) {
        ASSERT_TRUE(clickButton(QStringLiteral("Extract"))) << "the archive is loaded and offers its extraction";
    }
    EXPECT_TRUE(waitFor<bool>([&] { return extractedText() == "figures of the quarter\n"; }, 20'000))
        << "the file comes out of the ZIP as it went in";
    shot(QStringLiteral("c7-extracted"));
}

} // namespace
} // namespace talvorn
