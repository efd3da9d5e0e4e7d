// A pin dragged on the X server lets go on release: run in a process of its own, since this program's
// widgets are off screen.
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(CapturePinsX11Test, ADraggedPinStaysWhereReleasedAndTheKeysWorkAtOnce) {
    TALVORN_REQUIRE_X_SERVER();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's pointer.");
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), *talvorn::testing::xDisplay());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVORN_CAPTURE_PIN_DRAG), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForFinished(60000)) << "the drag program did not end within a minute";
    const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString() << program.readAllStandardError().toStdString();
}
