/*
 * Drives a LiteralTextEditor with key events, clipboard data and setter calls, then reads back its
 * text, cursor, undo state and focus. The typing and pasting tests share a fixture that shows the
 * editor and focuses its inner text view. The focus and read-only tests build their own window,
 * since they need a second focusable widget or a host for pictures. A spy on textEdited separates
 * the user's edits from values the owner sets.
 */
#include "TALVORN/kit/LiteralTextEditor.h"

#include "TALVORN/kit/LiteralInputTextView.h"
#include "tests/kit/KitShots.h"
#include "tests/support/DesktopTextSize.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

// An editor shown in its own window with the keyboard focus, as a user would type into it.
struct TypingFixture {
    TypingFixture() {
        editor.resize(360, 160);
        editor.show();
        editor.activateWindow();
        // The inner text view takes the focus, because the tests send their keys to it and not to
        // the editor around it.
        editor.textView()->setFocus();
    }
    // Starts empty with focus request 0. The last argument becomes the text view's accessible
    // name.
    LiteralTextEditor editor{QString(), 0, "Input"};
};

} // namespace

TEST(LiteralTextEditorTest, KeepsExactlyWhatIsTyped) {
    TypingFixture fixture;
    QSignalSpy edits(&fixture.editor, &LiteralTextEditor::textEdited);
    // Straight quotes, a double hyphen, an apostrophe, a web address and a misspelling are all
    // things that automatic substitution or correction would alter.
    const QString typed = "\"quoted\" -- it's https://example.com teh";
    QTest::keyClicks(fixture.editor.textView(), typed);
    EXPECT_EQ(fixture.editor.text(), typed);
    ASSERT_FALSE(edits.isEmpty());
    // The signal carries the whole text so far, not the last character typed.
    EXPECT_EQ(edits.last().first().toString(), typed);
    EXPECT_EQ(fixture.editor.textView()->font().family(), LiteralInputTextView::literalFont().family());
    EXPECT_EQ(fixture.editor.textView()->document()->documentMargin(), 8);
}

TEST(LiteralTextEditorTest, ItsFixedWidthTextGrowsWithTheDesktopsTextSize) {
    talvorn::testing::DesktopTextSize desktop(10);
    QList<int> pixels;
    for (const qreal points : {10.0, 15.0}) {
        desktop.set(points);
        pixels.append(LiteralInputTextView::literalFont().pixelSize());
    }
    // The factor is 1.4 and not 1.5 because pixel sizes are whole numbers. At 96 dpi, 10 pt is
    // 13.3 px and 15 pt is 20 px; if the first were rounded up to 14, a factor of 1.5 would ask
    // for 21, while 1.4 asks for 19.6.
    EXPECT_GE(pixels[1], pixels[0] * 1.4) << pixels[0] << " px at 10 pt, " << pixels[1] << " px at 15 pt";
}

TEST(LiteralTextEditorTest, PastingStyledTextKeepsOnlyItsCharacters) {
    TypingFixture fixture;
    auto* styled = new QMimeData;
    styled->setHtml("<b>bold</b> <a href=\"https://example.com\">link</a>");
    styled->setText("bold link");
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QApplication::clipboard()->setMimeData(styled);
    fixture.editor.textView()->paste();
    EXPECT_EQ(fixture.editor.text(), "bold link");
    // Plain text cannot show leftover formatting, so the document's HTML is searched for the link
    // and the bold weight.
    const QString stored = fixture.editor.textView()->document()->toHtml();
    EXPECT_FALSE(stored.contains("href"));
    EXPECT_FALSE(stored.contains("font-weight:700"));
}

TEST(LiteralTextEditorTest, ANewValueReplacesTheTextClearsUndoAndKeepsTheInsertionPoint) {
    TypingFixture fixture;
    QTest::keyClicks(fixture.editor.textView(), "hello world");
    // textCursor() returns a copy, so the moved cursor has to be set back on the view.
    QTextCursor cursor = fixture.editor.textView()->textCursor();
    cursor.setPosition(5);
    fixture.editor.textView()->setTextCursor(cursor);

    // The spy is created after the typing, so it can record nothing but signals caused by setText.
    QSignalSpy edits(&fixture.editor, &LiteralTextEditor::textEdited);
    fixture.editor.setText("goodbye world");
    EXPECT_EQ(fixture.editor.text(), "goodbye world");
    EXPECT_EQ(fixture.editor.textView()->textCursor().position(), 5);
    EXPECT_FALSE(fixture.editor.textView()->document()->isUndoAvailable());
    EXPECT_TRUE(edits.isEmpty()) << "the owner's own value is not echoed";

    // The insertion point was at 5, but "bye" has 3 characters, so it is clamped to the end.
    fixture.editor.setText("bye");
    EXPECT_EQ(fixture.editor.textView()->textCursor().position(), 3);
    EXPECT_TRUE(fixture.editor.textView()->textCursor().selectedText().isEmpty());
}

TEST(LiteralTextEditorTest, RaisingTheFocusRequestTakesFocusOnceLater) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* editor = new LiteralTextEditor("text", 3, "Notes", &window);
    editor->move(0, 40);
    window.resize(300, 240);
    window.show();
    window.activateWindow();
    other->setFocus();
    // Running the event loop here would let a focus request queued by the constructor take effect
    // and be noticed.
    QApplication::processEvents();
    EXPECT_FALSE(editor->textView()->hasFocus()) << "the value given at creation takes no focus";

    // The value equals the one given at creation, so it does not count as a new request.
    editor->setFocusRequest(3);
    QApplication::processEvents();
    EXPECT_FALSE(editor->textView()->hasFocus());

    editor->setFocusRequest(4);
    EXPECT_FALSE(editor->textView()->hasFocus()) << "not at once";
    QApplication::processEvents();
    EXPECT_TRUE(editor->textView()->hasFocus());
    EXPECT_EQ(editor->textView()->accessibleName(), "Notes");
}

TEST(LiteralTextEditorTest, ShiftSpaceAndSpaceInsertASpaceInPlaceOfTheSelection) {
    TypingFixture fixture;
    QTest::keyClick(fixture.editor.textView(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(fixture.editor.text(), " ");
    QTest::keyClicks(fixture.editor.textView(), "ab");
    // The selection covers all three characters, \" ab\", so a single remaining space proves that
    // they were replaced.
    fixture.editor.textView()->selectAll();
    QTest::keyClick(fixture.editor.textView(), Qt::Key_Space);
    EXPECT_EQ(fixture.editor.text(), " ") << "the space replaces the selection";
}

TEST(LiteralTextEditorTest, WithEditingOffTheTextCanBeSelectedButNotChanged) {
    auto* editor = new LiteralTextEditor("{\n  \"key\": \"value\"\n}", 0, "JSON");
    auto host = shotHost(editor, 360);
    shootBothAppearances(*host, "literal-text-editor");
    editor->setEditable(false);
    editor->textView()->setFocus();
    editor->textView()->selectAll();
    EXPECT_FALSE(editor->textView()->textCursor().selectedText().isEmpty());
    // Everything is still selected, so a key that got through would replace the whole text with
    // "x".
    QTest::keyClicks(editor->textView(), "x");
    EXPECT_EQ(editor->text(), "{\n  \"key\": \"value\"\n}");
    EXPECT_FALSE(editor->isEditable());
}
