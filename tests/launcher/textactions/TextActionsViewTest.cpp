/*
 * Tests the text actions view against a real controller, by clicks and keys as well as by direct
 * calls to the controller. Changes made on either side must show on the other: typing reaches the
 * controller's input, and a new input, result, waiting text or failure redraws buttons and cards.
 * The view gets the clipboard, the confirmation before clearing and the saved texts as
 * dependencies, which the tests replace. Widgets are found by object name or by title, so renaming
 * one in the view breaks the tests that look for it.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/LiteralInputTextView.h"
#include "TALVORN/kit/LiteralTextEditor.h"
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/textactions/TextActionsView.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The view refers to the controller and is declared after it, so it is destroyed first.
class TextActionsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = std::make_unique<TextActionsController>(
            TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }});
        controller->setEnabled(true);
        // The confirmation gets the clearing as a function to call. Counting the question and
        // calling that function are separate, so a test can play a user who is asked and says no.
        view = std::make_unique<TextActionsView>(TextActionsView::Dependencies{
            *controller, &pasteboard, [this](std::function<void()> confirmed) {
                ++confirmations;
                if (confirmsClear)
                    confirmed();
            }});
        view->resize(760, 900);
        view->show();
    }

    // Returns the first button whose title matches exactly, so "Clear…" needs the ellipsis
    // character. A missing one is recorded as a failure and gives null.
    KitBorderedButton* buttonTitled(const QString& title) const {
        for (KitBorderedButton* button : view->findChildren<KitBorderedButton*>()) {
            if (button->text() == title)
                return button;
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    // Gives null when there is no such child, which one test uses to show that a widget is gone
    // and not merely hidden.
    QWidget* named(const char* name) const { return view->findChild<QWidget*>(QString::fromLatin1(name)); }
    // A missing text reads as an empty string, so a check against a non-empty text fails without a
    // crash.
    QString textOf(const char* name) const {
        auto* text = view->findChild<KitText*>(QString::fromLatin1(name));
        return text ? text->text() : QString();
    }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    std::unique_ptr<TextActionsController> controller;
    std::unique_ptr<TextActionsView> view;
    int confirmations = 0;
    bool confirmsClear = true;
};

TEST_F(TextActionsViewTest, EmptyEditorOffersNothingToRun) {
    EXPECT_FALSE(buttonTitled(QStringLiteral("Show Result"))->isEnabled());
    EXPECT_FALSE(buttonTitled(QStringLiteral("Clear…"))->isEnabled());
    // isVisibleTo asks whether the card would show if the view did, so the answer does not depend
    // on the window being on screen.
    EXPECT_FALSE(named("resultCard")->isVisibleTo(view.get()));
    EXPECT_FALSE(named("pendingSelectionCard")->isVisibleTo(view.get()));
    testing::writeShot(*view, QStringLiteral("text-actions-empty"));
}

TEST_F(TextActionsViewTest, TypingAndShowResultDrawTheResultCard) {
    auto* editor = view->findChild<LiteralTextEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocusRequest(1);
    QApplication::setActiveWindow(view.get());
    // Keys typed before the text view has focus might not reach the input, and focus can arrive
    // late, so the test waits for it.
    ASSERT_TRUE(testing::waitUntil([editor] { return editor->textView()->hasFocus(); }, 2000))
        << "the input never took focus";
    QTest::keyClicks(editor->textView(), QStringLiteral("b a"));
    QTest::keyClick(editor->textView(), Qt::Key_Return);
    QTest::keyClicks(editor->textView(), QStringLiteral("c"));
    EXPECT_EQ(controller->input(), QStringLiteral("b a\nc"));
    // Five bytes: b, space, a, the line break from the Return key, and c.
    EXPECT_EQ(textOf("textActionsBytes"), TextActionsView::byteCount(5));
    controller->setTransform(TextTransform::joinLines);
    QTest::mouseClick(buttonTitled(QStringLiteral("Show Result")), Qt::LeftButton);
    ASSERT_TRUE(named("resultCard")->isVisibleTo(view.get()));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("resultText"))->text(), QStringLiteral("b a c"));
    EXPECT_TRUE(buttonTitled(QStringLiteral("Search the Web"))->isEnabled());
    EXPECT_EQ(buttonTitled(QStringLiteral("Search the Web"))->toolTip(),
              QStringLiteral("Opens DuckDuckGo in your browser with this text (up to 2 KB). Nothing is sent before you "
                             "click."));
    // The tooltip names the current source and has to change with it, with no new preview.
    controller->setSearchSource(TextSearchSource::google);
    EXPECT_TRUE(buttonTitled(QStringLiteral("Search the Web"))->toolTip().startsWith(QStringLiteral("Opens Google ")));
    QTest::mouseClick(buttonTitled(QStringLiteral("Copy Result")), Qt::LeftButton);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("b a c"));
    EXPECT_EQ(textOf("textActionsStatus"), QStringLiteral("Result copied as plain text."));
    testing::writeShot(*view, QStringLiteral("text-actions-result"));
}

TEST_F(TextActionsViewTest, ShowResultFollowsTheInputLimitAndEmptyResultsSaySo) {
    // Lines of ordinary length: one line of 256 KiB takes the text editor seconds to lay out.
    const QString line = QString(1023, QLatin1Char('a')) + QLatin1Char('\n');
    // Each line is 1023 letters and a line break, 1024 bytes, and 256 of them make 262144, the
    // limit itself. That is still allowed; the single letter added further down makes it one too
    // many and turns the button off.
    controller->setInput(line.repeated(256));
    EXPECT_EQ(textOf("textActionsBytes"),
              QLocale().toString(262144) + QStringLiteral(" / ") + QLocale().toString(262144) + QStringLiteral(" bytes"));
    EXPECT_TRUE(buttonTitled(QStringLiteral("Show Result"))->isEnabled());
    controller->setInput(line.repeated(256) + QLatin1Char('a'));
    EXPECT_FALSE(buttonTitled(QStringLiteral("Show Result"))->isEnabled());

    // Joining lines reduces the spaces to nothing. A result then exists but is empty, so the card
    // says so in words and there is nothing to search for.
    controller->setInput(QStringLiteral("   "));
    controller->setTransform(TextTransform::joinLines);
    controller->preview();
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("resultText"))->text(), QStringLiteral("Empty result"));
    EXPECT_FALSE(buttonTitled(QStringLiteral("Search the Web"))->isEnabled());
    // Characters are counted as a reader sees them, not as stored: the string in the next check
    // has ten UTF-16 units and counts as two.
    EXPECT_EQ(TextActionsView::characterCount(QString()), QStringLiteral("0 characters"));
    // A family emoji and e with a combining accent are one character each.
    EXPECT_EQ(TextActionsView::characterCount(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301")),
              QStringLiteral("2 characters"));
}

TEST_F(TextActionsViewTest, WaitingTextIsUsedOrKeptAway) {
    controller->setInput(QStringLiteral("draft"));
    // Longer than the card shows, and different from the draft, so it waits and its preview has to
    // be cut.
    ASSERT_TRUE(controller->receiveSelection(QString(500, QLatin1Char('x'))).has_value());
    ASSERT_TRUE(named("pendingSelectionCard")->isVisibleTo(view.get()));
    bool previewFound = false;
    // Looks through the card's texts for one of exactly 180 letters; an added ellipsis would not
    // match.
    for (KitText* text : named("pendingSelectionCard")->findChildren<KitText*>())
        previewFound = previewFound || text->text() == QString(180, QLatin1Char('x'));
    EXPECT_TRUE(previewFound) << "the card does not show the first 180 characters";
    testing::writeShot(*view, QStringLiteral("text-actions-pending"));
    QTest::mouseClick(buttonTitled(QStringLiteral("Keep What's Here")), Qt::LeftButton);
    EXPECT_FALSE(named("pendingSelectionCard")->isVisibleTo(view.get()));
    EXPECT_EQ(controller->input(), QStringLiteral("draft"));

    // Accepted only because the button above dropped the earlier waiting text; otherwise this one
    // would be refused.
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("other")).has_value());
    QTest::mouseClick(buttonTitled(QStringLiteral("Use It")), Qt::LeftButton);
    EXPECT_EQ(controller->input(), QStringLiteral("other"));
    // Using the waiting text also runs the preview, so the result is there without another click.
    EXPECT_EQ(controller->output(), QStringLiteral("other"));
}

TEST_F(TextActionsViewTest, ClearAsksFirstAndIsOfferedForAWaitingTextAlone) {
    controller->setInput(QStringLiteral("a"));
    ASSERT_TRUE(controller->receiveSelection(QStringLiteral("b")).has_value());
    // With the question answered by no, the click must ask once and change nothing.
    confirmsClear = false;
    QTest::mouseClick(buttonTitled(QStringLiteral("Clear…")), Qt::LeftButton);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(controller->input(), QStringLiteral("a"));
    // Emptying the input leaves "b" waiting, which is enough to keep the button on.
    controller->setInput(QString());
    EXPECT_TRUE(buttonTitled(QStringLiteral("Clear…"))->isEnabled()) << "a waiting text alone can be cleared";
    confirmsClear = true;
    QTest::mouseClick(buttonTitled(QStringLiteral("Clear…")), Qt::LeftButton);
    EXPECT_FALSE(controller->pendingSelection().has_value());
}

// Spaces count as content, so a line of three spaces is its own title. U+2028, U+0085 and U+000B
// count as line breaks, so a text made of them has no line to offer and gets the fixed title, as
// an empty text does.
TEST(TextActionsSavedTextTest, TitleIsTheFirstNonEmptyLineUpToEightyCharacters) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("\n\r\nSecond line\nthird"), QStringLiteral("Second line")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QString(100, QLatin1Char('x')), QString(80, QLatin1Char('x'))},
        {QStringLiteral("\u2028\u0085\u000B"), QStringLiteral("Selected Text")},
        {QString(), QStringLiteral("Selected Text")},
    };
    for (const auto& [result, title] : cases)
        EXPECT_EQ(TextActionsView::snippetTitle(result), title) << result.toStdString();
}

TEST(TextActionsSavedTextTest, KeepItOffersASavedTextOnlyWhenItCanBeOne) {
    platform::FakeDefaults defaults;
    TextActionsController controller(TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }});
    controller.setEnabled(true);
    bool available = true;
    // Receives the function the view hands over at construction. Calling it plays the part of the
    // saved texts announcing a change.
    std::function<void()> changed;
    QStringList opened;
    // No clipboard and no confirmation are given, since this test neither copies nor clears. The
    // captured locals are declared before the view and outlive it.
    TextActionsView view(TextActionsView::Dependencies{
        controller, nullptr, {},
        TextActionsView::Dependencies::SavedTexts{
            [&available] { return available; },
            [&opened](const QString& title, const QString& text, QWidget*) { opened << title << text; },
            [&changed](QObject*, std::function<void()> call) { changed = std::move(call); }}});
    QAction* item = nullptr;
    // The entry is a menu action and not a button, so it is looked up among the view's actions by
    // its text.
    for (QAction* action : view.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("As a Saved Text…"))
            item = action;
    }
    ASSERT_NE(item, nullptr);
    struct Case {
        QString result;
        bool enabled;
    };
    // The size limit for a saved text lies between 65536 and 65537 letters, far below the limit
    // for the input, so a valid result may still be too large to keep.
    const std::vector<Case> cases{
        {QStringLiteral("keep me"), true},
        {QStringLiteral("   "), true}, // spaces only still make a saved text, titled with them
        {QString(65536, QLatin1Char('a')), true},
        {QString(65537, QLatin1Char('a')), false},
    };
    for (const Case& each : cases) {
        controller.setInput(each.result);
        controller.preview();
        EXPECT_EQ(item->isEnabled(), each.enabled) << each.result.size();
    }
    controller.setInput(QStringLiteral("   "));
    // The same three spaces were accepted above under the plain transform. Joined, they become
    // empty, so it is the result that decides and not the input.
    controller.setTransform(TextTransform::joinLines);
    controller.preview();
    EXPECT_FALSE(item->isEnabled()) << "an empty result was offered as a saved text";

    controller.setTransform(TextTransform::plain);
    controller.setInput(QStringLiteral("\nTitle line\nbody"));
    controller.preview();
    // Changing the flag tells the view nothing; it asks again when the change is announced.
    available = false;
    // Calling an empty std::function would throw, so the test first makes sure that the view
    // registered one.
    ASSERT_TRUE(changed);
    changed();
    EXPECT_FALSE(item->isEnabled()) << "offered while the saved texts are off";
    available = true;
    changed();
    // QAction ignores a trigger while it is disabled, so the entry must be on again by now. The
    // title is the first line with content, but the text is handed over whole, with its leading
    // line break.
    item->trigger();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("Title line"), QStringLiteral("\nTitle line\nbody")}));
}

TEST_F(TextActionsViewTest, OffShowsTheNoticeAndTheFailureStripUntilDismissed) {
    // Switching off clears a stored failure, so the failure is set afterwards. It must show even
    // while Text Actions are off.
    controller->setEnabled(false);
    controller->setServiceError(QStringLiteral("The text could not be changed."));
    auto* notice = named("textActionsOff");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(view.get()));
    // The lookup gives a plain QWidget, so the cast relies on this name belonging to a status
    // strip. A null pointer stays null and is caught by the next check.
    auto* strip = static_cast<DSStatusStrip*>(named("serviceErrorStrip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(), QStringLiteral("The text could not be changed."));
    testing::writeShot(*view, QStringLiteral("text-actions-off"));
    QTest::mouseClick(buttonTitled(QStringLiteral("Dismiss")), Qt::LeftButton);
    EXPECT_FALSE(controller->serviceError().has_value());
    // After the dismissal the strip is no longer a child of the view at all, so pointers to it
    // must not be kept across a change of the failure.
    EXPECT_EQ(named("serviceErrorStrip"), nullptr);
    controller->setServiceError(QStringLiteral("Again."));
    testing::writeShot(*view, QStringLiteral("text-actions-failed"));
}

} // namespace
} // namespace talvorn
