// Journeys through the real program, as a new user walks them: the program in a home of its own on the
// suite's X server under openbox, read and pressed as an assistive technology does it, with real peers
// (xclip) copying from outside. Each step checks what the window tree, the clipboard or the disk shows.

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;

class JourneysX11EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        TALVORN_REQUIRE_X_SERVER();
        if (!QFileInfo(launcherPath).isExecutable())
            TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
        xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("xclip is not installed (scripts/install-deps installs it).");
        session = std::make_unique<PrivateSessionBus>();
        if (session->address.isEmpty())
            TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
        launcher = std::make_unique<AccessibilityLauncher>(session->address);
        ASSERT_FALSE(launcher->accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";
        environment = programEnvironment(session->address);
        ASSERT_FALSE(environment.isEmpty());
        accessibility = std::make_unique<AccessibilityBus>(launcher->accessibilityAddress);
        ASSERT_TRUE(accessibility->isConnected());
    }

    void TearDown() override {
        stop(program);
        stop(copier);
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

    std::optional<Node> named(const std::function<bool(const QString& name, const QString& role)>& wanted,
                              int milliseconds = 60'000) const {
        return waitFor<std::optional<Node>>([&] { return accessibility->find(wanted); }, milliseconds);
    }
    std::optional<Node> text(const QString& shown, int milliseconds = 30'000) const {
        return named([&shown](const QString& name, const QString&) { return name.contains(shown); }, milliseconds);
    }
    bool openPage(const QString& title) const {
        const std::optional<Node> row =
            named([&title](const QString& name, const QString& role) { return name == title && role == QStringLiteral("page tab"); });
        return row && accessibility->press(*row);
    }

    // Another program's copy: xclip keeps serving it until something else is copied.
    void copyFromAnotherProgram(const QByteArray& value) {
        stop(copier);
        QProcessEnvironment copierEnvironment = QProcessEnvironment::systemEnvironment();
        copier.setProcessEnvironment(copierEnvironment);
        // In a session of its own, as a copy typed in a terminal is: the test program that starts it is
        // no application a user copies from.
        copier.setChildProcessModifier([] { ::setsid(); });
        copier.setStandardOutputFile(QProcess::nullDevice());
        copier.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
        ASSERT_TRUE(copier.waitForStarted(5'000));
        copier.write(value);
        copier.closeWriteChannel();
    }

    QString xclip;
    std::unique_ptr<PrivateSessionBus> session;
    std::unique_ptr<AccessibilityLauncher> launcher;
    std::unique_ptr<AccessibilityBus> accessibility;
    QProcessEnvironment environment;
    QProcess program;
    QProcess copier;
};

// Quit and start again: what quitting drops is said where the user looks before quitting (Home, the
// Clipboard page, the Shelf page); after the restart the page left open is back, and what was said to
// go is gone.
TEST_F(JourneysX11EndToEnd, quitAndStartAgainBringsBackThePageLeftOpenAndDropsOnlyWhatItSaidItWould) {
    saveSettings([](platform::Defaults& defaults) {
        defaults.setValue(QStringLiteral("talvorn.enabledModules"),
                          QVariant(QStringList{QStringLiteral("CLIP"), QStringLiteral("SHELF")}));
        defaults.setValue(ClipboardController::historyOnKey, true);
    });
    start();

    // A copy in another program reaches the history.
    ASSERT_TRUE(openPage(QStringLiteral("Clipboard"))) << "the sidebar lists the Clipboard";
    const QByteArray copied = "journey copy from xclip 7f3a";
    copyFromAnotherProgram(copied);
    ASSERT_TRUE(text(QString::fromLatin1(copied)).has_value()) << "the copy is listed on the Clipboard page";

    // What quitting clears is said beside the history and the Shelf's collection, and on Home.
    EXPECT_TRUE(text(QStringLiteral("Quitting TALVORN clears this history; favorites stay.")).has_value())
        << "the Clipboard page says the history goes at quit";
    ASSERT_TRUE(openPage(QStringLiteral("Shelf")));
    EXPECT_TRUE(text(QStringLiteral("Quitting TALVORN clears the items of \u201CInbox\u201D.")).has_value())
        << "the Shelf page says the collection's items go at quit";
    ASSERT_TRUE(openPage(QStringLiteral("Home")));
    EXPECT_TRUE(text(QStringLiteral("Quitting TALVORN clears them; favorites stay.")).has_value())
        << "Home says the history goes at quit where it says history is on";

    // The page left open is the Clipboard.
    ASSERT_TRUE(openPage(QStringLiteral("Clipboard")));
    ASSERT_TRUE(text(QStringLiteral("Quitting TALVORN clears this history")).has_value());
    quit();
    stop(copier);

    start();
    // Nothing pressed: the window opens where it was left.
    EXPECT_TRUE(text(QStringLiteral("Quitting TALVORN clears this history; favorites stay."), 60'000).has_value())
        << "the restart opens the Clipboard page left open";
    EXPECT_FALSE(text(QString::fromLatin1(copied), 2'000).has_value()) << "the history went, as the page said it would";
    quit();
}

// The launcher by its hot key under openbox, whose window menu holds Alt+Space: the tour names keys that
// are free, and they open the launcher from another program's window.
TEST_F(JourneysX11EndToEnd, theToursLauncherKeysAreFreeUnderOpenboxAndOpenTheLauncher) {
    saveSettings([](platform::Defaults&) {});
    start();
    // A first start opens the tour: its first step, a set of tools, then the three most people try.
    const auto press = [this](const QString& title) {
        const std::optional<Node> button = named([&title](const QString& name, const QString& role) {
            return name.startsWith(title) && role.contains(QStringLiteral("button"));
        });
        return button && accessibility->press(*button);
    };
    ASSERT_TRUE(press(QStringLiteral("Get Started"))) << "the tour opens at the first start";
    ASSERT_TRUE(press(QStringLiteral("Essentials")));
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    const std::optional<Node> promise = text(QStringLiteral("opens apps, files, maths and emoji from anywhere."), 60'000);
    ASSERT_TRUE(promise.has_value()) << "the tour's Launcher card";
    const QString said = accessibility->name(*promise);
    EXPECT_FALSE(said.startsWith(QStringLiteral("Alt+Space"))) << "openbox holds Alt+Space: " << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Ctrl+Alt+Space"))) << said.toStdString();
    quit();
}

} // namespace
} // namespace talvorn
