/*
 * Follows emoji typing from the state that reads single keys up to the panel on the screen. The
 * state, the catalogue search and the panel arithmetic are called directly, while the controller
 * runs against fakes and its own timers, so its tests turn the event loop between a key and what
 * they expect of it. Keys enter through the fake listener, matches come from the launcher's
 * catalogue by way of `catalogueSearch`, and results are read from the model, the panel, the
 * sender's log and the pasteboard. Where text is to be inserted, the window given to the listener
 * must equal the sender's focused window, 3 throughout.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/EmojiTypingModel.h"
#include "TALVORN/clipboard/snippets/EmojiTypingView.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/launcher/search/EmojiCatalog.h"
#include "CatalogueSearch.h"
#include "platform/testing/FakeCaretLocator.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Key = platform::ObservedKey::Key;

// Types `keys` one character each ("\b" deletes, "\n" presses Return, "\x1b" Escape, "\x01" clicks).
EmojiTypingState typed(const QString& keys) {
    EmojiTypingState state;
    for (const QChar c : keys) {
        // Return, Escape and a click all become the same `forget` call, so the state cannot tell
        // them apart; only Backspace and plain characters have calls of their own.
        if (c == u'\b')
            state.apply(TypingKey::backspace());
        else if (c == u'\x01' || c == u'\n' || c == u'\x1b')
            state.apply(TypingKey::forget());
        else
            state.apply(TypingKey::typed(QString(c)));
    }
    return state;
}

TEST(EmojiTypingState, ACaptureStartsWithAColonAfterABoundary) {
    // Deleting moves the boundary back too: in "a \b:sm" the space is gone, so the colon follows
    // the "a" and starts nothing, while in " :\b:s" the second colon follows the space again and
    // does. The two alphabet rows mark the limit: 24 name characters still capture, the 25th ends
    // it.
    const struct {
        const char* keys;
        bool capturing;
        const char* query;
    } cases[] = {
        {" :sm", true, "sm"},
        {"a:sm", false, ""},
        {"1:sm", false, ""},
        {"(:sm", true, "sm"},
        {"\":sm", true, "sm"},
        {"\n:sm", true, "sm"},
        {"\x01:sm", true, "sm"},
        {"a \b:sm", false, ""},
        {" :\b:s", true, "s"},
        {" :Smile_Cat", true, "smile_cat"},
        {" :sm:", false, ""},
        {" :sm.", false, ""},
        {" :abcdefghijklmnopqrstuvwxy", false, ""},
        {" :abcdefghijklmnopqrstuvwx", true, "abcdefghijklmnopqrstuvwx"},
    };
    for (const auto& c : cases) {
        const EmojiTypingState state = typed(QString::fromUtf8(c.keys));
        EXPECT_EQ(state.capturing, c.capturing) << c.keys;
        // A row that does not capture also expects an empty query, so ending a capture has to
        // clear the name typed so far. Names are folded to lower case on the way in.
        EXPECT_EQ(state.query, QString::fromUtf8(c.query)) << c.keys;
    }
}

TEST(EmojiCatalog, FindsNamesByTheirStartOrAWordFirst) {
    const auto found = EmojiCatalog::search(QStringLiteral("cat"), 6);
    ASSERT_FALSE(found.isEmpty());
    // A match on a later word is as good as one at the start of the name, hence the test for "
    // cat" with its leading space; a hit in the middle of a word would fail both halves.
    EXPECT_TRUE(found.first().name.startsWith(QStringLiteral("cat")) || found.first().name.contains(QStringLiteral(" cat")));
    EXPECT_LE(found.size(), 6);
    EXPECT_TRUE(EmojiCatalog::search(QStringLiteral("zzzzqx"), 6).isEmpty());
    // Only emoji shown as emoji by default: the plain heart (U+2764) is text by default.
    for (const auto& entry : EmojiCatalog::entries())
        EXPECT_NE(entry.emoji, QString(QChar(0x2764)));
}

// Holds a controller that is already switched on, wired to fakes which the tests set up and read
// directly. `type` and `press` send keys from window 3 and then let the event loop run.
class EmojiTypingControllerTest : public ::testing::Test {
protected:
    EmojiTypingControllerTest() {
        // Stored before the controller is built, which reads the setting as it starts; no test has
        // to call `setEnabled` to get it working.
        defaults.setValue(QString::fromLatin1(EmojiTypingController::key), true);
        controller = std::make_unique<EmojiTypingController>(
            EmojiTypingController::Dependencies{defaults, listener, keys, pasteboard, caret, {}, testing::catalogueSearch});
        // The first two delays shrink to 1 ms, so the waits of some tens of milliseconds in these
        // tests are long enough to span them.
        controller->replacement().setTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(1), 3, std::chrono::milliseconds(5000)});
        // Gives the pasteboard contents of the user's, so a test can tell whether an insertion
        // puts them back.
        pasteboard.copyTextElsewhere(QStringLiteral("before"));
    }
    void type(const QString& text) {
        listener.typeText(text, 3);
        QTest::qWait(10);
    }
    void press(Key key) {
        listener.press(key, 3);
        QTest::qWait(40);
    }

    // The fakes are declared before the controller because members are destroyed in reverse order:
    // the controller goes first, while what it works on still exists.
    platform::FakeDefaults defaults;
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    platform::FakeCaretLocator caret;
    std::unique_ptr<EmojiTypingController> controller;
};

TEST_F(EmojiTypingControllerTest, ShowsMatchesFromTheSecondNameCharacterAndTakesTheNavigationKeys) {
    keys.setFocusedWindow(3);
    ASSERT_EQ(controller->state(), EmojiTypingController::State::working);
    type(QStringLiteral(" :s"));
    // `panel()` may be null as long as nothing was shown, so it is tested before it is used. One
    // name character, the "s", is not enough to open it.
    EXPECT_FALSE(controller->panel() && controller->panel()->isVisible());
    type(QStringLiteral("mil"));
    ASSERT_TRUE(controller->panel() && controller->panel()->isVisible());
    EXPECT_TRUE(listener.isCapturing());
    EXPECT_FALSE(controller->model().matches().isEmpty());
    testing::writeShot(*controller->panel(), QStringLiteral("emoji-typing-panel"));
    // From the first row the selection goes 0, 1, 2 and back to 1; ending at 1 shows that both
    // keys are taken, each in its own direction.
    press(Key::down);
    press(Key::down);
    press(Key::up);
    EXPECT_EQ(controller->model().selected(), 1);
    press(Key::escape);
    // Escape has to undo three things together: the panel is hidden (yet still there to ask), the
    // listener gives the navigation keys back, and the typed name is forgotten.
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_FALSE(listener.isCapturing());
    EXPECT_FALSE(controller->typed().capturing);
}

TEST_F(EmojiTypingControllerTest, ReturnPutsTheChosenEmojiInPlaceOfTheColonAndTheName) {
    keys.setFocusedWindow(3);
    type(QStringLiteral(" :smile"));
    ASSERT_TRUE(listener.isCapturing());
    // Read before Return, while the matches are those the panel offers.
    const QString chosen = controller->model().matches().first().emoji;
    // The user still holds Shift from the colon: deletions wait until it is up.
    keys.setHeldModifiers(platform::KeyModifier::shift);
    // The fake reports Shift for one read and then as released, so the replacement has to ask
    // again rather than give up.
    keys.releaseModifiersAfterReads(1);
    press(Key::returnKey);
    // A loaded machine or a sanitizer build may take longer than the delays the replacement waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.sent().size() >= 2; }, 5000));
    // The wait ends at two or more keys; the exact count then shows that nothing else was sent,
    // and the indexing below depends on it.
    ASSERT_EQ(keys.sent().size(), 2);
    // ":smile" is one colon and five letters, so six deletions; the space before the colon stays.
    EXPECT_EQ(keys.sent().at(0).count, 6);
    EXPECT_EQ(keys.sent().at(0).mark, platform::InjectionMark::emojiTyping);
    // No modifier was down when the deletions went out. With Shift still held, the application
    // would have received another key combination.
    EXPECT_EQ(keys.sent().at(0).held, platform::KeyModifiers());
    EXPECT_EQ(keys.sent().at(1).mark, platform::InjectionMark::typingShortcut);
    EXPECT_EQ(pasteboard.string(), chosen);
    // Window 3 reads the pasteboard, as the paste makes it do; the earlier contents return on that
    // read and not before.
    pasteboard.fetchBy(3);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("before"));
    EXPECT_FALSE(listener.isCapturing());
}

TEST_F(EmojiTypingControllerTest, ReturnWithoutThePanelReachesTheApplicationAndSwitchingOffStopsListening) {
    // One name character opens no panel, so Return has nothing to choose: it ends the capture and
    // sends nothing.
    type(QStringLiteral(" :x"));
    press(Key::returnKey);
    EXPECT_TRUE(keys.sent().isEmpty());
    EXPECT_FALSE(controller->typed().capturing);
    controller->setEnabled(false);
    EXPECT_EQ(controller->state(), EmojiTypingController::State::off);
    // Switching off must let go of the listener as well as change the state, and the choice is
    // written to the defaults.
    EXPECT_EQ(listener.liveHandles(), 0);
    EXPECT_EQ(defaults.boolean(QString::fromLatin1(EmojiTypingController::key)), false);
}

TEST_F(EmojiTypingControllerTest, WaitsForAccessWhereKeysCannotBeSent) {
    // Switched off and on again because the fixture's controller started while keys could be sent;
    // access is looked at anew when it is enabled.
    controller->setEnabled(false);
    keys.setCanPostKeys(false);
    controller->setEnabled(true);
    EXPECT_EQ(controller->state(), EmojiTypingController::State::needsAccess);
    keys.setCanPostKeys(true);
    // Nothing calls the controller once access is there, so it has to notice by itself, within
    // three seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->state() == EmojiTypingController::State::working; }, 3000));
}

TEST(EmojiTypingPanel, SitsUnderTheCaretOrAboveItAndInsideTheScreen) {
    const QRect visible(0, 0, 1000, 800);
    const QSize panel(260, 200);
    // Six pixels separate panel and caret: 100 + 16 + 6 = 122. At 700 the panel would end at 922,
    // below the screen's 800, so it goes above: 700 - 6 - 200 = 494. The same margin holds at the
    // sides: 1000 - 260 - 6 = 734 on the right, 6 on the left.
    EXPECT_EQ(EmojiTypingController::panelPosition(QRect(100, 100, 1, 16), panel, visible), QPoint(100, 122));
    EXPECT_EQ(EmojiTypingController::panelPosition(QRect(100, 700, 1, 16), panel, visible), QPoint(100, 494));
    EXPECT_EQ(EmojiTypingController::panelPosition(QRect(990, 100, 1, 16), panel, visible), QPoint(734, 122));
    EXPECT_EQ(EmojiTypingController::panelPosition(QRect(0, 100, 1, 16), panel, visible), QPoint(6, 122));
}

// At the desktop's text size and at a larger one: the row widens with its text, so a name that shows
// whole at one still does at the other.
TEST(EmojiTypingViewTest, ALongNameIsCutWithAnEllipsisAndAShortOneShowsWhole) {
    EmojiTypingModel model;
    const QString longName = QStringLiteral("woman in motorized wheelchair facing right: medium-dark skin tone");
    const QStringList whole{QStringLiteral("grinning face"), QStringLiteral("smiling face with smiling eyes")};
    model.setMatches({{QStringLiteral("😀"), whole[0]}, {QStringLiteral("😊"), whole[1]}, {QStringLiteral("👩"), longName}});
    testing::DesktopTextSize textSize(10);
    for (const qreal points : {10.0, 15.0}) {
        SCOPED_TRACE(points);
        textSize.set(points);
        // Built anew for each size, after the size is set, so its rows are measured with that
        // text.
        EmojiTypingView view(model, [](int) {});
        view.show();
        QCoreApplication::processEvents();
        const QList<QPushButton*> rows = view.findChildren<QPushButton*>();
        ASSERT_EQ(rows.size(), 3);
        for (QPushButton* row : rows) {
            const QList<QLabel*> labels = row->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 2);
            QLabel* name = labels.last();
            // The size hint is the width the label's present text asks for; if it exceeded the
            // label, the text would be clipped without an ellipsis.
            EXPECT_LE(name->sizeHint().width(), name->width()) << "the shown text fits: " << name->text().toStdString();
            // The accessible name keeps the full name even when the shown text is cut, so it
            // identifies the row. Only a cut name gets a tooltip.
            if (row->accessibleName() == longName) {
                EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
                EXPECT_EQ(row->toolTip(), longName);
            } else {
                EXPECT_TRUE(whole.contains(name->text())) << name->text().toStdString();
                EXPECT_TRUE(row->toolTip().isEmpty());
            }
        }
        if (points > 10)
            testing::writeShot(view, QStringLiteral("emoji-typing-larger-text"));
    }
}

// With no caret published, the panel opens at the middle of the focused window, not at the pointer.
TEST(EmojiTypingPlacementTest, WithoutACaretThePanelOpensAtTheFocusedWindowsCentre) {
    platform::FakeDefaults defaults;
    defaults.setValue(QString::fromLatin1(EmojiTypingController::key), true);
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    platform::FakeCaretLocator caret;
    // Parks the pointer in a corner, far from the window's centre, so a panel opened at the
    // pointer fails the checks.
    QCursor::setPos(5, 5);
    // Within the offscreen screen, so the panel is not pushed back inside it.
    const QRect frame(100, 80, 400, 300);
    EmojiTypingController controller(
        EmojiTypingController::Dependencies{defaults, listener, keys, pasteboard, caret, [frame] { return std::optional(frame); },
                                            testing::catalogueSearch});
    keys.setFocusedWindow(3);
    listener.typeText(QStringLiteral(" :smil"), 3);
    QTest::qWait(20);
    ASSERT_TRUE(controller.panel() && controller.panel()->isVisible());
    const QRect placed = controller.panel()->geometry();
    // For this frame `center()` is (299, 229), so the left edge is 299 and the panel either starts
    // at 235 or ends at 223; which side it takes depends on the room below.
    EXPECT_EQ(placed.left(), frame.center().x());
    EXPECT_TRUE(placed.top() == frame.center().y() + 6 || placed.bottom() + 1 == frame.center().y() - 6) << placed.top();
    // A published caret still wins.
    listener.press(Key::escape, 3);
    // Escape ended the first capture, so the same text can start a second one and the panel is
    // placed afresh.
    QTest::qWait(40);
    caret.setCaret(QRect(120, 90, 1, 16));
    listener.typeText(QStringLiteral(" :smil"), 3);
    QTest::qWait(20);
    ASSERT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(controller.panel()->geometry().left(), 120);
}

} // namespace
} // namespace talvorn
