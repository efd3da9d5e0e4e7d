/*
 * Two tests act as parent and child around one environment variable. The first passes that
 * variable's name and a test filter to a helper that runs the second on the xcb platform. The
 * second shows a recorder beside a line edit, has xdotool press Tab chords and checks what
 * changeRequested delivered. Each test skips itself in the other's run, so a plain run of the
 * program does the recording work only in the child.
 */
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include "TALVORN/shortcuts/ShortcutCaptureView.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace talvorn;

// Keys typed on the X server reach the recorder as the window system delivers them, with the
// modifiers and key codes Qt's xcb platform reports. The test program runs offscreen, so the recorder
// runs in a child process on the xcb platform.

namespace {

constexpr const char* childMarker = "TALVORN_RECORDER_X11_CHILD";

} // namespace

TEST(ShortcutRecorderX11Test, SuperTabTypedOnTheXServerIsRecorded) {
    TALVORN_REQUIRE_X_SERVER();
    // With the marker set this process already is the child, and going on would start a further
    // child from inside it.
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's keys.");
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("ShortcutRecorderX11Child.*"));
}

TEST(ShortcutRecorderX11Child, TabChordsAreRecordedNotTakenByTheFocusChain) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of ShortcutRecorderX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* recorder = new ShortcutRecorderButton(QStringLiteral("Window Switcher"));
    // Somewhere for the focus chain to send Tab to.
    auto* next = new QLineEdit;
    layout->addWidget(recorder);
    layout->addWidget(next);
    QList<std::optional<KeyboardShortcut>> changes;
    QObject::connect(recorder, &ShortcutRecorderButton::changeRequested, &window,
                     [&changes](const std::optional<KeyboardShortcut>& shortcut) { changes.append(shortcut); });
    int beeps = 0;
    recorder->captureView()->setBeep([&beeps] { ++beeps; });
    window.show();
    window.activateWindow();
    // xdotool sends its keys to whichever window has the focus, so the window must be active
    // before the first chord is typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Row {
        const char* keys;
        ShortcutModifiers modifiers;
    };
    const Row rows[] = {
        {"super+Tab", ShortcutModifiers(ShortcutModifiers::command)},
        {"super+shift+Tab", ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::shift)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        changes.clear();
        // A finished recording ends recording mode, so each row has to click the button again.
        QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(row.keys)});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        // xdotool exiting means only that the keys were sent. The event loop still has to deliver
        // them to the recorder.
        EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !changes.isEmpty(); }, 10000));
        ASSERT_EQ(changes.size(), 1);
        ASSERT_TRUE(changes.front().has_value());
        // Qt reports Shift+Tab as Key_Backtab rather than Key_Tab, yet both rows expect the same
        // key code and label and differ only in their modifiers.
        EXPECT_EQ(changes.front()->keyCode, 48u);
        EXPECT_EQ(changes.front()->keyLabel, QStringLiteral("⇥"));
        EXPECT_EQ(changes.front()->modifiers, row.modifiers);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_FALSE(next->hasFocus());
    }
    EXPECT_EQ(beeps, 0);
}
