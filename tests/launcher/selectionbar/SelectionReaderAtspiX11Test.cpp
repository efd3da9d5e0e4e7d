// The accessible reader against a real Qt application on a private accessibility bus: at-spi2-core's
// bus launcher and registry on a session bus of the test's own, the application on the test's X server.

#include "platform/selection/SelectionReaderAtspi.h"

#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include "platform/testing/FakeSelectionReader.h"
#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

// The program's standard output, line by line, as it writes it.
std::optional<QString> lineStartingWith(QProcess& program, const QString& prefix, int milliseconds = 15'000) {
    std::optional<QString> found;
    testing::waitUntil(
        [&] {
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size());
                    return true;
                }
            }
            program.waitForReadyRead(50);
            return false;
        },
        milliseconds);
    return found;
}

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

} // namespace
} // namespace talvorn
