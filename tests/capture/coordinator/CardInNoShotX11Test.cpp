// Our own card is taken off the screen for a screenshot: run on the X server, in a process of its own
// (this program's widgets are off screen).
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the helper with `arguments` on the test's X server; what it printed, once it ended.
QString runHelper(const QStringList& arguments, int* exitCode) {
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), *talvorn::testing::xDisplay());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALVORN_CAPTURE_CARD_SHOT), arguments);
    if (!program.waitForStarted(5000) || !program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(5000);
        *exitCode = -1;
        return QStringLiteral("the helper did not end within 30 s");
    }
    *exitCode = program.exitCode();
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(CaptureCoordinatorX11Test, OurCardIsInNoShot) {
    TALVORN_REQUIRE_X_SERVER();
    int exitCode = 0;
    const QString said = runHelper({}, &exitCode);
    EXPECT_EQ(exitCode, 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("shot ")) && said.contains(QStringLiteral(", 0 pixels")))
        << said.toStdString();
}

// An area dragged on the selection overlay over the card's place: the picture holds neither the overlay
// (its dimming, the dragged frame) nor the card, only the window beneath.
TEST(CaptureCoordinatorX11Test, AnAreaPictureHoldsNeitherTheOverlayNorTheCard) {
    TALVORN_REQUIRE_X_SERVER();
    for (int run = 0; run < 3; ++run) {
        int exitCode = 0;
        const QString said = runHelper({QStringLiteral("area")}, &exitCode);
        EXPECT_EQ(exitCode, 0) << "run " << run << ": " << said.toStdString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("area ")) && said.contains(QStringLiteral(", 0 pixels")))
            << said.toStdString();
    }
}

// A window of another tool marked to be left out of captures (the teleprompter's strip) is taken off
// the screen for a real screenshot and comes back after it.
TEST(CaptureCoordinatorX11Test, AWindowMarkedToBeLeftOutIsInNoShotAndShowsAgainAfterIt) {
    TALVORN_REQUIRE_X_SERVER();
    int exitCode = 0;
    const QString said = runHelper({QStringLiteral("marked")}, &exitCode);
    EXPECT_EQ(exitCode, 0) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("marked ")) && said.contains(QStringLiteral(", 0 pixels"))) << said.toStdString();
}
