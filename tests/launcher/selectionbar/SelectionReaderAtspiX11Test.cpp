// The accessible reader against a real Qt application on a private accessibility bus: at-spi2-core's
// bus launcher and registry on a session bus of the test's own, the application on the test's X server.

#include "platform/selection/SelectionReaderAtspi.h"

#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeFileManager.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeWindowSystem.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/support/ProcessLines.h"
#include "tests/support/OtherXClient.h"

#include "platform/testing/FakeSelectionReader.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <xcb/xtest.h>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

using testing::lineStartingWith;

TEST(SelectionReaderAtspiX11Test, TheFocusedFieldIsReadWithItsBoundsReplacedInPlaceAndAPasswordIsNeverRead) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";

    // The X selection behind it, with a text of its own so a fallback is told from an accessible read.
    auto primary = std::make_shared<platform::FakeSelectionReader>();
    primary->setSelection(platform::SelectedText{QStringLiteral("from the X selection"), std::nullopt, 1, std::nullopt});
    std::atomic<qint64> active{0};
    platform::SelectionReaderAtspi reader(primary, [&active]() -> std::optional<qint64> { return active.load(); },
                                          session.address);
    ASSERT_TRUE(testing::waitUntil([&] { return reader.isListening(); }, 10'000)) << "the accessibility bus was not joined";

    QProcess program;
    program.setProcessEnvironment(testing::programEnvironment(session.address));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) {
        program.closeWriteChannel();
        testing::stop(program);
    });
    const std::optional<QString> pid = lineStartingWith(program, QStringLiteral("ready:"));
    ASSERT_TRUE(pid.has_value()) << "the test application never showed its window";
    active = pid->toLongLong();

    platform::SelectionReader::Request request;
    request.ownProcess = QCoreApplication::applicationPid();
    request.primaryFallback = true;
    std::optional<platform::SelectedText> read;
    program.write("plain\n");
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            read = reader.read(request);
            return read && read->text == QStringLiteral("hello world");
        },
        10'000))
        << "the selected line edit was never read; last: " << (read ? read->text.toStdString() : "none");
    EXPECT_TRUE(reader.readsAccessibleText());
    EXPECT_EQ(read->ownerProcess, active.load());
    ASSERT_TRUE(read->bounds.has_value()) << "the application gave no place for the selection";
    EXPECT_GT(read->bounds->width(), 0);
    EXPECT_GT(read->bounds->height(), 0);
    ASSERT_TRUE(read->place.has_value());
    EXPECT_TRUE(read->place->editable);
    EXPECT_EQ(read->place->start, 0);
    EXPECT_EQ(read->place->end, 11);

    // A selection longer than asked for gives nothing, and the X selection does not stand in for it.
    platform::SelectionReader::Request shortest = request;
    shortest.longest = 5;
    const int primaryReads = primary->reads();
    EXPECT_FALSE(reader.read(shortest).has_value());
    EXPECT_EQ(primary->reads(), primaryReads);

    // Another application in front: the focus heard of is not its, so only the X selection may speak.
    active = active.load() + 100000;
    const auto elsewhere = reader.read(request);
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->text, QStringLiteral("from the X selection"));
    active = pid->toLongLong();

    // The uppercase service under its key changes the field in place, in the same range.
    platform::FakeDefaults defaults;
    platform::FakePasteboard clipboard;
    TextActionsController controller{TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }}};
    controller.setEnabled(true);
    TextActionServices services{controller, &clipboard};
    const std::shared_ptr<platform::SelectionReader> shared(&reader, [](platform::SelectionReader*) {});
    TextServiceKeys keys(TextServiceKeys::Dependencies{defaults, nullptr, shared, services, nullptr, nullptr, nullptr});
    QSignalSpy finished(&keys, &TextServiceKeys::finished);
    keys.run(QStringLiteral("uppercase"));
    ASSERT_TRUE(testing::waitUntil([&] { return !finished.isEmpty(); }, 5000));
    EXPECT_TRUE(finished.first().at(1).toBool()) << "the service did not write its result back";
    EXPECT_FALSE(clipboard.string().has_value()) << "the clipboard took no part";
    program.write("report\n");
    EXPECT_EQ(lineStartingWith(program, QStringLiteral("text:")), QStringLiteral("HELLO WORLD"));
    // The same read again no longer matches the field's selection: nothing is written twice.
    EXPECT_FALSE(reader.replace(*read, QStringLiteral("again")));

    // The password field: refused on its role before any text is asked for, and the X selection is
    // not asked either.
    program.write("password\n");
    std::optional<platform::SelectedText> secret;
    int readsBefore = 0;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            readsBefore = primary->reads();
            secret = reader.read(request);
            return !secret.has_value();
        },
        10'000))
        << "the password field's focus was never refused; last: " << (secret ? secret->text.toStdString() : "none");
    EXPECT_EQ(primary->reads(), readsBefore) << "the X selection stood in for a password field";
    request.primaryFallback = false;
    EXPECT_FALSE(reader.read(request).has_value());
}

// Whether the accessibility registry lists an application of the process `pid`. A Qt application
// joins the bus on its own time after its window shows (its embedding in the registry is an
// asynchronous call), and on a busy machine that can come well after its first field has focus: only
// an application that has joined can be found, by us or by a screen reader.
bool registryLists(const QString& address, qint64 pid) {
    const QString name = QStringLiteral("registry-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool listed = false;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        const testing::AccessibilityBus tree(address);
        for (const testing::Node& application :
             tree.children({QStringLiteral("org.a11y.atspi.Registry"), testing::rootPath}))
            listed = listed || bus.interface()->servicePid(application.service).value() == uint(pid);
    }
    QDBusConnection::disconnectFromBus(name);
    return listed;
}

// An application that had its focus before we listened announced it to nobody: the reader finds the
// focused field of the application in front by itself, without waiting for the focus to move.
TEST(SelectionReaderAtspiX11Test, AFocusGivenBeforeWeListenedIsFoundInTheApplicationInFront) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty()) << "at-spi-bus-launcher gave no accessibility bus";

    QProcess program;
    program.setProcessEnvironment(testing::programEnvironment(session.address));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) {
        program.closeWriteChannel();
        testing::stop(program);
    });
    const std::optional<QString> pid = lineStartingWith(program, QStringLiteral("ready:"));
    ASSERT_TRUE(pid.has_value()) << "the test application never showed its window";
    program.write("plain\nwhere\n");
    ASSERT_TRUE(lineStartingWith(program, QStringLiteral("field:")).has_value());
    ASSERT_TRUE(testing::waitUntil([&] { return registryLists(launcher.accessibilityAddress, pid->toLongLong()); }, 20'000))
        << "the test application never joined the accessibility bus";

    auto primary = std::make_shared<platform::FakeSelectionReader>();
    const qint64 active = pid->toLongLong();
    platform::SelectionReaderAtspi reader(primary, [active]() -> std::optional<qint64> { return active; }, session.address);
    ASSERT_TRUE(testing::waitUntil([&] { return reader.isListening(); }, 10'000)) << "the accessibility bus was not joined";

    platform::SelectionReader::Request request;
    request.ownProcess = QCoreApplication::applicationPid();
    request.primaryFallback = false;
    // Once, not in a loop: nothing moves the focus after we joined, so no event could help.
    const std::optional<platform::SelectedText> read = reader.read(request);
    ASSERT_TRUE(read.has_value()) << "the field focused before we listened was not found";
    EXPECT_EQ(read->text, QStringLiteral("hello world"));
    EXPECT_EQ(read->ownerProcess, active);
    EXPECT_EQ(primary->reads(), 0);

    // The field found is kept as the focus: writing back in place works through it.
    ASSERT_TRUE(reader.replace(*read, QStringLiteral("found")));
    program.write("report\n");
    EXPECT_EQ(lineStartingWith(program, QStringLiteral("text:")), QStringLiteral("found"));
}

// The bar itself over the test application: the real pointer watcher, the real accessible reader, and
// drags made with XTest on the application's line edit.
TEST(SelectionReaderAtspiX11Test, TheBarFollowsRealDragsOverTheApplicationAndKeepsAwayWhenItMust) {
    TALVORN_REQUIRE_X_SERVER();
    if (!QFileInfo(testing::launcherPath).isExecutable())
        TALVORN_SKIP_UNLESS_REQUIRED("at-spi-bus-launcher is not installed; scripts/install-deps installs at-spi2-core.");
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed or did not start; scripts/install-deps installs it.");
    testing::AccessibilityLauncher launcher(session.address);
    ASSERT_FALSE(launcher.accessibilityAddress.isEmpty());

    // Listening before the application starts, as the program is when the user's applications open.
    auto primary = std::make_shared<platform::FakeSelectionReader>();
    primary->setSelection(std::nullopt);
    std::atomic<qint64> active{0};
    auto reader = std::make_shared<platform::SelectionReaderAtspi>(
        primary, [&active]() -> std::optional<qint64> { return active.load(); }, session.address);
    ASSERT_TRUE(testing::waitUntil([&] { return reader->isListening(); }, 10'000));

    QProcess program;
    program.setProcessEnvironment(testing::programEnvironment(session.address));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TALVORN_SELECTION_TEXT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) {
        program.closeWriteChannel();
        testing::stop(program);
    });
    const std::optional<QString> pid = lineStartingWith(program, QStringLiteral("ready:"));
    ASSERT_TRUE(pid.has_value());

    const qint64 appProcess = pid->toLongLong();
    active = appProcess;
    auto x = platform::XcbEventDispatcher::open(*testing::xDisplay());
    ASSERT_TRUE(x.has_value());
    platform::GlobalInputXcb input(*x);
    ASSERT_TRUE(input.canMonitor());
    platform::FakeWindowSystem windows;
    platform::WindowDescription window;
    window.id = 0x600001;
    window.pid = appProcess;
    window.ownerName = QStringLiteral("Selection text");
    window.applicationId = QStringLiteral("selection-text");
    windows.addWindow(window);
    windows.setActiveWindow(window.id);
    platform::FakeDefaults defaults;
    platform::FakeApplicationIdentity identity;
    platform::FakePasteboard clipboard;
    platform::FakeFileManager files;
    SelectionBarController bar(SelectionBarController::Dependencies{
        defaults, &input, reader, &windows, &identity, &clipboard, &files, [](const QUrl&) { return true; },
        [](const QString&) { return false; }, {}});
    bar.change([](SelectionPreferences& p) { p.enabled = true; });
    bar.refreshMonitoring();
    ASSERT_TRUE(bar.isWatching());

    // The focus event the reader follows comes with the field's focus; then where the field is.
    program.write("plain\n");
    program.write("where\n");
    const std::optional<QString> where = lineStartingWith(program, QStringLiteral("field:"));
    ASSERT_TRUE(where.has_value());
    const QStringList frame = where->split(QLatin1Char(','));
    ASSERT_EQ(frame.size(), 4);
    const int left = frame.at(0).toInt() + 4;
    const int middle = frame.at(1).toInt() + frame.at(3).toInt() / 2;

    testing::OtherXClient client;
    const auto fake = [&client](quint8 type, quint8 detail, qint16 px = 0, qint16 py = 0) {
        xcb_test_fake_input(client.connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, px, py, 0);
        client.sync();
    };
    const auto drag = [&](int distance) {
        fake(XCB_MOTION_NOTIFY, 0, qint16(left), qint16(middle));
        fake(XCB_BUTTON_PRESS, 1);
        QTest::qWait(30);
        fake(XCB_MOTION_NOTIFY, 0, qint16(left + distance / 2), qint16(middle));
        fake(XCB_MOTION_NOTIFY, 0, qint16(left + distance), qint16(middle));
        QTest::qWait(30);
        fake(XCB_BUTTON_RELEASE, 1);
    };
    const auto settled = [&] {
        QTest::qWait(SelectionBarController::readDelayMilliseconds + 50);
        return testing::waitUntil([&] { return !bar.isReading(); }, 3000);
    };

    drag(6);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bar.snapshot().has_value()) << "a drag of 6 px read something";

    drag(40);
    const bool appeared = testing::waitUntil([&] { return bar.snapshot().has_value(); }, 3000);
    ASSERT_TRUE(appeared) << "a drag of 40 px showed no bar";
    const std::optional<QRect> bounds = bar.snapshot()->bounds;
    ASSERT_TRUE(bounds.has_value());
    EXPECT_TRUE(QString(QStringLiteral("hello world")).startsWith(bar.snapshot()->text)) << bar.snapshot()->text.toStdString();
    ASSERT_TRUE(bar.panel());
    const QRect shown = bar.panel()->geometry();
    // Its lower edge 8 px above the selection the application reported.
    EXPECT_EQ(shown.y() + shown.height(), bounds->top() - SelectionBarController::gap);
    testing::writeShot(*bar.panel(), QStringLiteral("selection-bar-atspi"));

    // A key hides it.
    fake(XCB_KEY_PRESS, client.keycode(0x61));
    fake(XCB_KEY_RELEASE, client.keycode(0x61));
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.snapshot().has_value(); }, 2000)) << "a key left the bar";

    // A locked session, then an excluded application: nothing shows.
    primary->setLocked(true);
    drag(40);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bar.snapshot().has_value()) << "the bar showed over a locked session";
    primary->setLocked(false);
    bar.exclude(QStringLiteral("selection-text"));
    drag(40);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bar.snapshot().has_value()) << "the bar showed in an excluded application";
}

} // namespace
} // namespace talvorn
