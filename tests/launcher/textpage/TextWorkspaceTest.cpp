/*
 * Drives a text workspace, both through its methods and by clicking its chips and buttons, against
 * a fake recipe book and a fake clipboard. Text enters by setText or paste, a recipe from the book
 * changes it through apply, and the checks then read the text, the undo stack and the message
 * line. Those three move together: a change that succeeds pushes the former text and reports
 * itself, while a refused one only reports. Suggestions and search are derived from the current
 * text, query and group, so the tests set these first and read the lists afterwards.
 */
#include "TALVORN/kit/DSChip.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/LiteralInputTextView.h"
#include "TALVORN/kit/LiteralTextEditor.h"
#include "TALVORN/launcher/textpage/TextWorkspace.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/launcher/textpage/FakeTextRecipes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct WorkspaceFixture {
    // The workspace is built from the book and the pasteboard, so both must be declared before it.
    // Members are constructed in this order and destroyed in reverse, which keeps the two fakes
    // alive for as long as the workspace.
    testing::FakeTextRecipes recipes;
    platform::FakePasteboard pasteboard;
    TextWorkspace workspace{recipes.book, pasteboard};

    // The result of find is dereferenced without a check, so the ID has to be one that the fake
    // book holds.
    const TextRecipeEntry& recipe(const QString& id) const { return *recipes.book.find(id); }
    // A chip carries its recipe's ID as object name, so comparing names checks both which chips
    // are there and their order.
    QStringList chipIDs(const QList<DSChip*>& chips) const {
        QStringList ids;
        for (const DSChip* chip : chips)
            ids.append(chip->objectName());
        return ids;
    }
    QStringList enabledRecipeChips() const {
        QStringList ids;
        for (const DSChip* chip : workspace.recipeChips())
            if (chip->isEnabled())
                ids.append(chip->objectName());
        return ids;
    }
    // Writes to the same fake pasteboard that the workspace was given, so the next paste() sees
    // this text.
    void copyToClipboard(const QString& text) { pasteboard.write(platform::Pasteboard::plainTextItem(text)); }
};

TEST(TextWorkspaceTest, ANewWorkspaceOpensOnCaseWithEverythingButTheEditorWaitingForText) {
    WorkspaceFixture f;
    EXPECT_EQ(f.workspace.editor()->textView()->placeholderText(),
              QStringLiteral("Paste or type here: JSON, a link, a list, an email…"));
    EXPECT_FALSE(f.workspace.undoButton()->isEnabled());
    EXPECT_FALSE(f.workspace.clearButton()->isEnabled());
    EXPECT_FALSE(f.workspace.copyButton()->isEnabled());
    EXPECT_EQ(f.workspace.group(), QStringLiteral("casing"));
    EXPECT_EQ(f.chipIDs(f.workspace.recipeChips()), (QStringList{"upper", "lower", "title"}));
    EXPECT_TRUE(f.enabledRecipeChips().isEmpty());
    EXPECT_TRUE(f.workspace.suggestions().isEmpty());
    EXPECT_TRUE(f.workspace.messageLine().isEmpty());
    EXPECT_EQ(f.workspace.countText()->text(), QStringLiteral("0 characters · 0 words · 0 lines"));
    // An assertion rather than an expectation, because the next line indexes the list. Chip 0
    // stands for no group and chip 1 for "casing", the group a new workspace opens on.
    ASSERT_EQ(f.workspace.groupChips().size(), 8);
    EXPECT_TRUE(f.workspace.groupChips()[1]->isSelected());
}

// The Text page builds its workspace at start-up, often behind the program the user types in.
TEST(TextWorkspaceTest, BuildingTheWorkspaceShowsNoWindowOfItsOwn) {
    // The recorder has to exist before the fixture, or a window shown while the workspace is being
    // built would go unnoticed.
    testing::WindowsShown shown;
    WorkspaceFixture f;
    EXPECT_TRUE(shown.classes.isEmpty()) << "shown as windows: " << shown.classes.join(u' ').toStdString();
}

TEST(TextWorkspaceTest, TheCountLineCountsCharactersWordsAndLines) {
    // Lines are newlines plus one: "one two\n" has 7 characters and a newline, giving 8 characters
    // and 2 lines, and "\n\n" gives 3 lines without a single word. Wholly empty text is the
    // exception, counted as 0 lines in the test of a new workspace.
    const struct {
        QString text;
        QString summary;
    } cases[] = {
        {QStringLiteral("one"), QStringLiteral("3 characters · 1 word · 1 line")},
        {QStringLiteral("one two\n"), QStringLiteral("8 characters · 2 words · 2 lines")},
        // A letter with a combining accent is one character; a line separator parts words but not lines.
        {QStringLiteral("e\u0301t\u00e9"), QStringLiteral("3 characters · 1 word · 1 line")},
        {QStringLiteral("a\u2028b\tc"), QStringLiteral("5 characters · 3 words · 1 line")},
        {QStringLiteral("\n\n"), QStringLiteral("2 characters · 0 words · 3 lines")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextWorkspace::countSummary(c.text), c.summary) << c.text.toStdString();
}

TEST(TextWorkspaceTest, OnAnEmptyWorkspaceOnlyNewUUIDRunsAndUndoTakesItBack) {
    WorkspaceFixture f;
    // The first chip clears the group, so recipes of all groups are listed and the enabled ones
    // can be picked out from the whole book.
    f.workspace.groupChips()[0]->click();
    EXPECT_EQ(f.workspace.group(), std::nullopt);
    EXPECT_EQ(f.enabledRecipeChips(), QStringList{"uuid"});
    // Clicks the chip instead of calling apply, so the link from chip to recipe is tested as well.
    for (DSChip* chip : f.workspace.recipeChips())
        if (chip->objectName() == QLatin1String("uuid"))
            chip->click();
    EXPECT_EQ(f.workspace.text(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // The stack holds the text from before the change, which here is the empty string. One empty
    // entry is therefore a real step to go back to, not an empty stack.
    EXPECT_EQ(f.workspace.undoStack(), QStringList{QString()});
    EXPECT_TRUE(f.workspace.undoButton()->isEnabled());
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("“New UUID” done. Undo goes back."));
    f.workspace.undoLast();
    EXPECT_TRUE(f.workspace.text().isEmpty());
    EXPECT_TRUE(f.workspace.messageLine().isEmpty());
    // Clicking the selected chip again keeps it.
    f.workspace.groupChips()[0]->click();
    EXPECT_EQ(f.workspace.group(), std::nullopt);
}

TEST(TextWorkspaceTest, ApplyChangesTheTextOrSaysWhyNotAndLeavesTextAndUndoAlone) {
    WorkspaceFixture f;
    f.workspace.setText(QStringLiteral("caf\u00e9"));
    f.workspace.apply(f.recipe(QStringLiteral("upper")));
    EXPECT_EQ(f.workspace.text(), QStringLiteral("CAF\u00c9"));
    EXPECT_EQ(f.workspace.last(), QStringLiteral("UPPER CASE"));

    // A decomposed copy of the same text is the same text: nothing changes and the done line goes.
    f.workspace.apply(f.recipe(QStringLiteral("decompose")));
    EXPECT_EQ(f.workspace.text(), QStringLiteral("CAF\u00c9"));
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("“Decompose” changes nothing here."));
    // A recipe that changes nothing still clears last(), so the earlier "UPPER CASE" is no longer
    // reported as done. Its undo step stays, which is why the stack still has one entry.
    EXPECT_EQ(f.workspace.last(), std::nullopt);
    EXPECT_EQ(f.workspace.undoStack().size(), 1);

    f.workspace.apply(f.recipe(QStringLiteral("fail")));
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("This isn't valid JSON."));
    EXPECT_EQ(f.workspace.undoStack().size(), 1);

    // 256 KB is 262144 bytes, and this ASCII text is one byte longer. setText takes it all the
    // same; the limit belongs to apply, which must leave the whole text in place.
    f.workspace.setText(QString(262145, QLatin1Char('a')));
    f.workspace.apply(f.recipe(QStringLiteral("upper")));
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("Text Actions accepts up to 256 KB of text at a time. Choose a smaller selection."));
    EXPECT_EQ(f.workspace.text().size(), 262145);

    // 250000 bytes is below the input limit of 262144, so the recipe gets to run and the refusal
    // concerns the size of its result.
    f.workspace.setText(QString(250000, QLatin1Char('b')));
    f.workspace.apply(f.recipe(QStringLiteral("double")));
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("The result exceeds 1 MB. Choose a smaller input."));

    // An empty output is a change like any other.
    f.workspace.setText(QStringLiteral("x"));
    f.workspace.apply(f.recipe(QStringLiteral("removeAll")));
    EXPECT_TRUE(f.workspace.text().isEmpty());
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("“Remove all” done. Undo goes back."));
    f.workspace.undoLast();
    EXPECT_EQ(f.workspace.text(), QStringLiteral("x"));
}

TEST(TextWorkspaceTest, ApplyKeepsFortyUndoStepsWhilePasteAndClearKeepEvery) {
    WorkspaceFixture f;
    f.workspace.setText(QStringLiteral("start"));
    // Click n pushes the text from before it: "start", "start1", "start11" and so on. The 41st
    // push exceeds 40 entries and drops the oldest, so "start1" becomes the first.
    for (int click = 0; click < 41; ++click)
        f.workspace.apply(f.recipe(QStringLiteral("extra1")));
    ASSERT_EQ(f.workspace.undoStack().size(), 40);
    EXPECT_NE(f.workspace.undoStack().first(), QStringLiteral("start")) << "the text before the first click is gone";
    EXPECT_EQ(f.workspace.undoStack().first(), QStringLiteral("start1"));

    WorkspaceFixture g;
    // The number makes each pasted text differ from the one before, so each paste is a change. The
    // first pushes the empty starting text, and 45 pastes leave 45 entries because paste applies
    // no cap.
    for (int paste = 0; paste < 45; ++paste) {
        g.copyToClipboard(QStringLiteral("text %1").arg(paste));
        g.workspace.paste();
    }
    EXPECT_EQ(g.workspace.undoStack().size(), 45);
    EXPECT_EQ(g.workspace.undoStack().first(), QString()) << "the empty text is pushed too";
    // On a stack already above 40, apply pushes one entry and drops one, so the size stays at 45.
    // It does not cut the stack down to 40.
    g.workspace.apply(g.recipe(QStringLiteral("upper")));
    EXPECT_EQ(g.workspace.undoStack().size(), 45);
}

TEST(TextWorkspaceTest, PasteClearUndoAndCopyFollowTheirMessageRules) {
    WorkspaceFixture f;
    f.workspace.setText(QStringLiteral("hello"));
    f.workspace.apply(f.recipe(QStringLiteral("upper")));
    // Nothing has been written to the fake pasteboard yet. The paste leaves the text alone but
    // replaces the done line of the recipe before it.
    f.workspace.paste();
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("The clipboard has no text."));
    EXPECT_EQ(f.workspace.text(), QStringLiteral("HELLO"));

    f.copyToClipboard(QStringLiteral("pasted"));
    f.workspace.paste();
    EXPECT_EQ(f.workspace.text(), QStringLiteral("pasted"));
    EXPECT_TRUE(f.workspace.messageLine().isEmpty());

    f.workspace.apply(f.recipe(QStringLiteral("upper")));
    f.workspace.clear();
    EXPECT_TRUE(f.workspace.text().isEmpty());
    EXPECT_EQ(f.workspace.messageLine(), QStringLiteral("“UPPER CASE” done. Undo goes back.")) << "Clear keeps the done line";
    // Undo takes back the clear alone and returns to "PASTED", not to the "pasted" of one step
    // earlier. Unlike clear, it also empties the message line.
    f.workspace.undoLast();
    EXPECT_EQ(f.workspace.text(), QStringLiteral("PASTED"));
    EXPECT_TRUE(f.workspace.messageLine().isEmpty());

    f.workspace.copyButton()->click();
    EXPECT_EQ(f.pasteboard.string(), QStringLiteral("PASTED"));
    EXPECT_EQ(f.workspace.copyButton()->text(), QStringLiteral("Copied"));
    // Any difference between the text and what was copied makes "Copied" untrue, so changing the
    // text has to reset the button.
    f.workspace.setText(QStringLiteral("PASTED!"));
    EXPECT_EQ(f.workspace.copyButton()->text(), QStringLiteral("Copy"));

    // The copied state must follow the result of the write: when the pasteboard refuses, nothing
    // may claim that the text was copied.
    f.pasteboard.refuseWrites(true);
    f.workspace.copy();
    EXPECT_FALSE(f.workspace.isCopied());
}

TEST(TextWorkspaceTest, SuggestionsAreTriedUpToTwentyThousandBytesAndListedUntriedAbove) {
    WorkspaceFixture f;
    // "gone" names no recipe; "fail" fails its trial and stays; "trimSpaces" changes nothing on a tidy text.
    f.workspace.setText(QString(20000, QLatin1Char('a')));
    // 20000 bytes is still within the trial limit. Each suggested recipe is run on the text, and
    // one whose output equals its input is left out, as happens to "trimSpaces".
    EXPECT_EQ(f.workspace.suggestions(), (QStringList{"upper", "fail"}));
    EXPECT_EQ(f.chipIDs(f.workspace.suggestionChips()), (QStringList{"upper", "fail"}));
    // One byte more and the trials stop, so "trimSpaces" is listed although it would change
    // nothing. "gone" is still missing, since leaving it out needs only a lookup.
    f.workspace.setText(QString(20001, QLatin1Char('a')));
    EXPECT_EQ(f.workspace.suggestions(), (QStringList{"trimSpaces", "upper", "fail"}));
    // The counter is reset here because the trials at 20000 bytes have already raised it. Only the
    // next call is measured.
    f.recipes.runsAsked = 0;
    (void)f.workspace.suggestions();
    EXPECT_EQ(f.recipes.runsAsked, 0) << "nothing is tried above the limit";
}

TEST(TextWorkspaceTest, SearchMatchesTitlesGroupsAndKeywordsWithinTheChosenGroup) {
    WorkspaceFixture f;
    f.workspace.setGroup(std::nullopt);
    // The words of a query must all match the same recipe, though not in the same place: "json
    // csv" finds one, while "json upper" finds none because its words belong to two recipes.
    // "capitals" does not occur in the title "UPPER CASE", so that match has to come from the
    // other searched texts.
    const struct {
        QString query;
        QStringList visible;
    } cases[] = {
        {QStringLiteral("JSON"), {"json"}},
        {QStringLiteral("json csv"), {"json"}},
        {QStringLiteral("json upper"), {}},
        {QStringLiteral("hash"), {"sha"}},
        {QStringLiteral("capitals"), {"upper"}},
    };
    for (const auto& c : cases) {
        f.workspace.setQuery(c.query);
        EXPECT_EQ(f.workspace.visibleRecipes(), c.visible) << c.query.toStdString();
    }
    // A query of spaces alone counts as no query and must not filter out anything.
    f.workspace.setQuery(QStringLiteral("   "));
    EXPECT_EQ(f.workspace.visibleRecipes().size(), f.recipes.book.recipes.size());

    // The group narrows the search: "json" found a recipe with no group chosen, but that recipe is
    // outside "casing", so no chip remains.
    f.workspace.setGroup(QStringLiteral("casing"));
    f.workspace.setQuery(QStringLiteral("json"));
    EXPECT_TRUE(f.workspace.recipeChips().isEmpty());
    bool noMatchShown = false;
    // The workspace is never shown in this test, so isVisible() would be false for all its
    // children. isHidden() tells whether the label itself was hidden.
    for (const KitText* text : f.workspace.findChildren<KitText*>())
        noMatchShown |= text->text() == QStringLiteral("No change matches “json”.") && !text->isHidden();
    EXPECT_TRUE(noMatchShown);
}

// Makes a picture instead of checking values. Applying a recipe first gives the workspace an undo
// step and a done line to draw, and clearing the group lists the whole book.
TEST(TextWorkspaceTest, TheShotOfTheWorkspace) {
    WorkspaceFixture f;
    platform::AppearanceState appearance;
    KitEnvironment::setAppearance(&f.workspace, appearance);
    f.workspace.setText(QStringLiteral("  Dear Anna,   the  meeting is at 9.  "));
    f.workspace.apply(f.recipe(QStringLiteral("upper")));
    f.workspace.setGroup(std::nullopt);
    f.workspace.resize(900, 640);
    f.workspace.show();
    testing::writeShot(f.workspace, QStringLiteral("text-workspace"));
}

} // namespace
} // namespace talvorn
