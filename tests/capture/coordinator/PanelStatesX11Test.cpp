// The capture bar's window states, its place and the focus it gives back, and the card's place, on the X
// server with its window manager:
// run in a process of its own (this program's widgets are off screen).
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(CapturePanelX11Test, BarIsAboveOutOfTaskbarAndPagerBottomCentreAndGivesTheFocusBackAndTheCardSitsInTheCorner) {
    TALVORN_REQUIRE_X_SERVER();
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), *talvorn::testing::xDisplay());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVORN_CAPTURE_PANEL_STATES), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("held"))) << said.toStdString();
}
