/*
 * Drives the shortcut recorder in a real window with simulated clicks and keys. A click on the
 * record button hands focus and the keyboard grab to the capture view, where a key press is then
 * recorded, clears the shortcut, cancels, or beeps and lets recording go on. A result is only
 * reported; the owner answers by setting the new value. Losing focus, hiding and destruction end
 * recording as well, and each has to release the grab and report the end exactly once. The fixture
 * logs the reports in order, and the tests compare whole logs so that a doubled report fails too.
 */
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"

#include "TALVORN/shortcuts/ShortcutCaptureView.h"
#include "platform/keyboard/KeyPosition.h"
#include "tests/support/TestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace talvorn {
namespace {

constexpr quint64 command = ShortcutModifiers::command;
constexpr quint64 option = ShortcutModifiers::option;
constexpr quint64 control = ShortcutModifiers::control;
constexpr quint64 shift = ShortcutModifiers::shift;

KeyboardShortcut keys(quint32 keyCode, const QString& label, quint64 modifiers) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

// A shown window holding a recorder and a line edit to move the focus to, with a log of everything
// the recorder reported.
class ShortcutRecorderButtonTest : public ::testing::Test {
protected:
    ShortcutRecorderButtonTest() {
        // Adding the widgets to this layout makes them children of the window, which then deletes
        // them; the fixture's pointers own nothing.
        auto* layout = new QVBoxLayout(&window);
        recorder = new ShortcutRecorderButton(QStringLiteral("Left Half"));
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        QObject::connect(
            recorder, &ShortcutRecorderButton::changeRequested, &window,
            [this](const std::optional<KeyboardShortcut>& shortcut) { changes.append(shortcut); });
        QObject::connect(recorder, &ShortcutRecorderButton::recordingChanged, &window,
                         [this](bool recording) { reports.append(recording); });
        // Replaces the sound with a counter, so refused keys can be counted.
        recorder->captureView()->setBeep([this] { ++beeps; });
        window.show();
        window.activateWindow();
        // A widget has focus only while its window is active, so the focus checks would fail
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Sends to the capture view directly, whether or not it is recording, which lets tests reach
    // it after recording has ended. QTest offers the key to the window's shortcuts first, as
    // happens with a real key press.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(recorder->captureView(), Qt::Key(key), modifiers);
    }
    // Starts with a click, as a user would. The window must be visible, since a hidden recorder
    // refuses to start.
    void record() {
        QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
    }

    QWidget window;
    ShortcutRecorderButton* recorder = nullptr;
    QLineEdit* other = nullptr;
    // An entry of nullopt is a request to clear the shortcut; an empty list means that nothing was
    // requested.
    QList<std::optional<KeyboardShortcut>> changes;
    // True for each start and false for each end, so a finished recording leaves one pair.
    QList<bool> reports;
    int beeps = 0;
};

TEST_F(ShortcutRecorderButtonTest, RecordsAChordAndLetsGoOfTheKeyboard) {
    EXPECT_EQ(recorder->recordButton()->text(), "Record Shortcut");
    EXPECT_EQ(recorder->recordButton()->accessibleName(), "Record shortcut for Left Half");
    record();
    EXPECT_EQ(reports, QList<bool>{true});
    EXPECT_EQ(recorder->recordButton()->text(), "Press Shortcut…");
    EXPECT_EQ(recorder->recordButton()->accessibleName(), "Recording shortcut for Left Half");
    // The grab brings every key of the application to the capture view, so it must be gone again
    // once recording ends.
    EXPECT_EQ(QWidget::keyboardGrabber(), recorder->captureView());
    EXPECT_TRUE(recorder->captureView()->hasFocus());

    // Clicking again while recording does nothing.
    QTest::mouseClick(recorder->recordButton(), Qt::LeftButton);
    // Still one entry: the second click neither restarts nor ends the recording.
    EXPECT_EQ(reports, QList<bool>{true});
    EXPECT_TRUE(recorder->captureView()->hasFocus());

    // The keypad flag must not reach the record: what is stored is 4 + 2, control and option.
    press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.front(), keys(123, "←", control | option));
    EXPECT_EQ(reports, (QList<bool>{true, false}));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // Focus returns to the button, so a keyboard user carries on from where recording began.
    EXPECT_TRUE(recorder->recordButton()->hasFocus());

    // The owner answers with the new value; the button shows it as the desktop does.
    recorder->setShortcut(changes.front());
    EXPECT_EQ(recorder->recordButton()->text(), "Ctrl+Alt+←");
}

// Qt tries a window's shortcuts before it delivers the key to the widget. Unless the capture view
// claims the key first, Ctrl+F would run the shortcut and record nothing.
TEST_F(ShortcutRecorderButtonTest, TheWindowsOwnShortcutsAreRecordedNotTriggered) {
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window);
    int found = 0;
    QObject::connect(find, &QShortcut::activated, &window, [&found] { ++found; });
    record();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(changes, (QList<std::optional<KeyboardShortcut>>{keys(3, "F", control)}));

    // Once recording ended the shortcut is the window's again.
    press(Qt::Key_F, Qt::ControlModifier);
    // The same key sent to the same view now runs the shortcut, so the claim on keys must depend
    // on recording being active.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(changes.size(), 1);
}

// The four refused presses are Shift-A, F5, Tab and Shift-Tab; function keys get no exception from
// the modifier rule. The Control press is not counted, as otherwise each chord would beep while
// its modifiers go down.
TEST_F(ShortcutRecorderButtonTest, KeysWithoutCommandOptionOrControlBeepAndRecordingGoesOn) {
    record();
    press(Qt::Key_A, Qt::ShiftModifier);
    press(Qt::Key_F5);
    // Tab alone is an answer too, not a move to the next control.
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Control, Qt::ControlModifier); // a modifier on its way to a chord: silent
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(QWidget::keyboardGrabber(), recorder->captureView());

    // No new record() is needed: the recording that refused the earlier keys is still running and
    // takes this chord.
    press(Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(changes, (QList<std::optional<KeyboardShortcut>>{keys(0, "A", command | shift)}));
}

TEST_F(ShortcutRecorderButtonTest, NamedKeysRecordTheirSymbols) {
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyboardShortcut expected;
    };
    // Backspace and Delete are ordinary keys here because command or control is held; without
    // those they clear the shortcut. Backtab is stored as Tab's code 48 with shift in the
    // modifiers.
    const QList<Row> rows{
        {Qt::Key_Space, Qt::MetaModifier, keys(49, "Space", command)},
        {Qt::Key_Tab, Qt::AltModifier, keys(48, "⇥", option)},
        // Without Control or Alt, Qt's focus chain would take these before the recorder.
        {Qt::Key_Tab, Qt::MetaModifier, keys(48, "⇥", command)},
        {Qt::Key_Backtab, Qt::MetaModifier | Qt::ShiftModifier, keys(48, "⇥", command | shift)},
        {Qt::Key_Return, Qt::MetaModifier, keys(36, "↩", command)},
        {Qt::Key_Backspace, Qt::MetaModifier, keys(51, "⌫", command)},
        {Qt::Key_Delete, Qt::ControlModifier, keys(117, "⌦", control)},
        {Qt::Key_Enter, Qt::MetaModifier | Qt::KeypadModifier, keys(76, "⌤", command)},
        {Qt::Key_F5, Qt::MetaModifier, keys(96, "F5", command)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.keyLabel.toStdString());
        // Emptied for each row, so the comparison also proves that a chord is reported once and
        // not twice.
        changes.clear();
        // Each accepted chord ends the recording, so every row has to start a new one.
        record();
        press(row.key, row.modifiers);
        EXPECT_EQ(changes, QList<std::optional<KeyboardShortcut>>{row.expected});
    }
    EXPECT_EQ(beeps, 0);
}

// A typed Latin letter decides by itself; for other characters the position of the key decides. On
// the French layout keycode 24 types A and is stored as A (0), although a US layout has Q there.
// Keycode 10 types "&" on that layout and is stored as the 1 key (18).
TEST_F(ShortcutRecorderButtonTest, KeysAreRecordedByTheirPositionNotTheCharacterTheyType) {
    struct Row {
        const char* layout;
        quint32 keycode; // X keycode, as Qt reports it in nativeScanCode
        int typed;       // the Qt key the layout and modifiers produce
        Qt::KeyboardModifiers modifiers;
        KeyboardShortcut expected;
    };
    const Row rows[] = {
        // Shift makes the 1 key type "!"; the key is still 1.
        {"us", 10, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, keys(18, "1", control | shift)},
        // AZERTY's number row types "&", "é"… without Shift.
        {"fr", 10, Qt::Key_Ampersand, Qt::ControlModifier, keys(18, "1", control)},
        {"fr", 19, Qt::Key_Agrave, Qt::AltModifier | Qt::MetaModifier, keys(29, "0", command | option)},
        // A Latin letter keeps its own name where the layout puts it.
        {"fr", 24, Qt::Key_A, Qt::MetaModifier, keys(0, "A", command)},
        // A Cyrillic letter names the key it sits on.
        {"ru", 38, 0x0444, Qt::AltModifier, keys(0, "A", option)},
        {"ru", 54, 0x0441, Qt::MetaModifier | Qt::ShiftModifier, keys(8, "C", command | shift)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + row.expected.keyLabel.toStdString());
        auto keyboard = platform::KeyPosition::fromNames(QString::fromLatin1(row.layout));
        // The value is moved out on the next line, so a failed lookup has to stop the test here.
        ASSERT_OK(keyboard);
        const auto shared = std::make_shared<const platform::KeyPosition>(std::move(*keyboard));
        // The lambda holds its own reference, so the layout outlives this loop pass for as long as
        // the source is installed.
        recorder->captureView()->setKeyPositionSource([shared] { return shared; });
        changes.clear();
        record();
        // QTest::keyClick() cannot set a native scan code, so the event is built by hand with the
        // keycode in that place.
        QKeyEvent event(QEvent::KeyPress, row.typed, row.modifiers, row.keycode, 0, 0);
        QApplication::sendEvent(recorder->captureView(), &event);
        EXPECT_EQ(changes, QList<std::optional<KeyboardShortcut>>{row.expected});
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(ShortcutRecorderButtonTest, DeleteClearsAndEscapeCancels) {
    record();
    // Shift does not turn Backspace into a chord, so this clears just as the bare key would.
    press(Qt::Key_Backspace, Qt::ShiftModifier);
    EXPECT_EQ(changes, QList<std::optional<KeyboardShortcut>>{std::nullopt});
    EXPECT_EQ(reports, (QList<bool>{true, false}));

    changes.clear();
    record();
    press(Qt::Key_Delete);
    EXPECT_EQ(changes, QList<std::optional<KeyboardShortcut>>{std::nullopt});

    changes.clear();
    record();
    // Escape cancels even with Super held, a modifier that makes Backspace and Delete recordable.
    press(Qt::Key_Escape, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_TRUE(changes.isEmpty());
    // Three recordings leave three pairs: cancelling reports an end like the others, only without
    // a change.
    EXPECT_EQ(reports, (QList<bool>{true, false, true, false, true, false}));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(ShortcutRecorderButtonTest, StrayKeysAfterRecordingChangeNothing) {
    record();
    press(Qt::Key_Escape);
    // Drops the start and end logged so far, so that the empty list below speaks for the stray
    // keys alone.
    reports.clear();

    // The capture view may still be reached directly; it is no longer listening.
    press(Qt::Key_Backspace);
    // This chord would be accepted during a recording, so its absence shows that the view is idle.
    // No beep is expected either, since an idle view refuses nothing.
    press(Qt::Key_C, Qt::MetaModifier);
    press(Qt::Key_Escape);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(ShortcutRecorderButtonTest, MovingTheFocusEndsRecordingWithoutAChange) {
    record();
    // Setting the focus ends the recording before the call returns, as the checks run without
    // processing events in between.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(reports, (QList<bool>{true, false}));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // Unlike after a chord, focus must not jump back to the record button: it stays where the user
    // put it.
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(ShortcutRecorderButtonTest, HidingOrDestroyingTheControlEndsRecordingOnce) {
    record();
    window.hide();
    // Hiding also takes the focus away, so two causes for an end can meet; just one false may be
    // logged.
    EXPECT_EQ(reports, (QList<bool>{true, false}));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // Hidden, it does not start again.
    recorder->startRecording();
    EXPECT_FALSE(recorder->isRecording());

    window.show();
    record();
    // A deleted child leaves its parent, so the window will not delete it again. The pointer must
    // not be used from here on; the remaining checks read only the log and the global grabber.
    delete recorder;
    // The final false is sent while the recorder is being destroyed, so the end has to be reported
    // while its signals still work.
    EXPECT_EQ(reports, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(ShortcutRecorderButtonTest, ClearButtonAndConflictMarkFollowTheInputs) {
    // isHidden() asks about the widget's own state, so it does not depend on the window being
    // visible.
    EXPECT_TRUE(recorder->clearButton()->isHidden());
    EXPECT_TRUE(recorder->conflictMark()->isHidden());

    recorder->setShortcut(keys(8, "C", command | option | control));
    EXPECT_FALSE(recorder->clearButton()->isHidden());
    EXPECT_EQ(recorder->clearButton()->accessibleName(), "Clear shortcut for Left Half");
    EXPECT_EQ(recorder->clearButton()->toolTip(), "Clear Shortcut");
    QTest::mouseClick(recorder->clearButton(), Qt::LeftButton);
    EXPECT_EQ(changes, QList<std::optional<KeyboardShortcut>>{std::nullopt});
    // Clearing with the button goes straight to the request and never starts a recording.
    EXPECT_TRUE(reports.isEmpty());

    record();
    // While recording, the button stays in place but is disabled; Escape, which changes nothing,
    // enables it again.
    EXPECT_FALSE(recorder->clearButton()->isEnabled());
    press(Qt::Key_Escape);
    EXPECT_TRUE(recorder->clearButton()->isEnabled());

    // The mark follows the registration state alone: the shortcut stays the same while the mark
    // appears and, with the active state, goes away.
    recorder->setRegistrationState(GlobalHotKeyRegistrationState::conflict);
    EXPECT_FALSE(recorder->conflictMark()->isHidden());
    EXPECT_EQ(recorder->conflictMark()->toolTip(), "This shortcut is already in use.");
    EXPECT_EQ(recorder->conflictMark()->accessibleName(), "Left Half shortcut conflict");
    recorder->setRegistrationState(GlobalHotKeyRegistrationState::active);
    EXPECT_TRUE(recorder->conflictMark()->isHidden());
}

} // namespace
} // namespace talvorn
