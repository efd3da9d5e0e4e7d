// Our own card is taken off the screen for a screenshot: run on the X server, in a process of its own
// (this program's widgets are off screen).
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(CaptureCoordinatorX11Test, OurCardIsInNoShot) {
    TALVORN_REQUIRE_X_SERVER();
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), *talvorn::testing::xDisplay());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVORN_CAPTURE_CARD_SHOT), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("shot ")) && said.contains(QStringLiteral(", 0 pixels")))
        << said.toStdString();
}
