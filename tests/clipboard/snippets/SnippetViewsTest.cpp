/*
 * Drives the saved-text widgets against a real SnippetLibrary that rests on fake defaults, keys
 * and pasteboard. SnippetEditor turns a draft into a library save, SnippetUseView collects values
 * and copies the finished text, and SnippetsView searches, selects, duplicates, deletes, imports
 * and exports. The tests mostly call the widgets' own methods and then compare what the widget
 * shows with what the library or the clipboard holds. Two of them send real key presses or clicks
 * instead, because focus and default buttons are what they check.
 */
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/clipboard/snippets/SnippetEditor.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetListRow.h"
#include "TALVORN/clipboard/snippets/SnippetUseView.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Every call makes a new id, so two texts with the same words are still different records. A test
// that later edits, selects or deletes a text has to keep the returned value.
TextSnippet snippet(const QString& title, const QString& text = QStringLiteral("Body"),
                    std::optional<QString> abbreviation = std::nullopt, const QString& collection = {}) {
    return TextSnippet{QUuid::createUuid(), title, collection, text, std::move(abbreviation)};
}

class SnippetViewsTest : public ::testing::Test {
protected:
    SnippetViewsTest() {
        // The library is switched on for each test; those that need it off turn it off themselves.
        library.setEnabled(true);
    }
    // No earlier version is passed, which saves the text as a new one. The assertion sits in a
    // helper, so a failure leaves only add() and the test goes on.
    void add(const TextSnippet& s) { ASSERT_TRUE(library.save(s, std::nullopt)); }
    // A pasteboard without text reads as an empty string, so a test can check that nothing was
    // copied.
    QString clipboard() const { return pasteboard.string().value_or(QString()); }

    platform::FakeDefaults defaults;
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    // Declared last because it is built from the fakes above: members are constructed in this
    // order and destroyed in reverse, so the fakes outlive the library.
    SnippetLibrary library{defaults, SnippetExpander::Dependencies{listener, keys, pasteboard}};
};

TEST_F(SnippetViewsTest, EditorExplainsTheAbbreviationAndEnablesSaveOnlyForAValidFreeDraft) {
    add(snippet(QStringLiteral("Signature"), QStringLiteral("Best"), QStringLiteral(";sig")));
    // No stored version and an empty draft: this is how the editor opens for a new text.
    SnippetEditor editor(library, std::nullopt, TextSnippet{QUuid::createUuid(), {}, {}, {}, std::nullopt});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Text"));
    EXPECT_FALSE(editor.canSave());
    EXPECT_TRUE(editor.abbreviationText()->isHidden());

    // The spaces around the name are there to be trimmed; the last check of this test finds the
    // title without them.
    editor.nameField()->setText(QStringLiteral("  Address  "));
    editor.textEditor()->setPlainText(QStringLiteral("1 Main Street"));
    EXPECT_TRUE(editor.saveButton()->isEnabled());

    // Three refusals and one success. Letters alone are refused. In the second row ;a would meet
    // the rule by itself, so the leading space is not quietly trimmed. ;sig belongs to the text
    // saved above, while ;Sig is free because abbreviations are compared with their letter case.
    const struct {
        QString abbreviation;
        QString text;
        bool warns;
    } lines[] = {
        {QStringLiteral("sig"), QStringLiteral("An abbreviation has 2–32 characters, no spaces, and at least one that isn't a letter, like ;sig or addr!, so ordinary words never turn into it."), true},
        {QStringLiteral(" ;a"), QStringLiteral("An abbreviation has 2–32 characters, no spaces, and at least one that isn't a letter, like ;sig or addr!, so ordinary words never turn into it."), true},
        {QStringLiteral(";sig"), QStringLiteral("Another saved text already uses ;sig."), true},
        {QStringLiteral(";Sig"), QStringLiteral("Type ;Sig in any app to insert this text, when typing shortcuts are on (Text › Saved texts)."), false},
    };
    for (const auto& line : lines) {
        editor.abbreviationField()->setText(line.abbreviation);
        EXPECT_EQ(editor.abbreviationText()->text(), line.text);
        EXPECT_EQ(editor.saveButton()->isEnabled(), !line.warns) << line.abbreviation.toStdString();
    }
    // The token lands after the existing text; the closing braces inserted further down rely on
    // the same behaviour. The field still holds ;Sig from the last row, so the text now has both
    // an abbreviation and an input, which may not go together.
    editor.insertToken(QStringLiteral("{{input:Name}}"));
    EXPECT_EQ(editor.draft().text, QStringLiteral("1 Main Street{{input:Name}}"));
    EXPECT_EQ(editor.abbreviationText()->text(), QStringLiteral("Texts that ask for a value can't be typed with an abbreviation."));
    EXPECT_FALSE(editor.canSave());
    editor.abbreviationField()->clear();
    // An empty field gives a draft with no abbreviation, not one with an empty abbreviation.
    EXPECT_FALSE(editor.draft().abbreviation);
    // The abbreviation was cleared first, so the unclosed placeholder alone keeps Save disabled
    // here.
    editor.textEditor()->setPlainText(QStringLiteral("Dear {{input:Name"));
    EXPECT_FALSE(editor.templateText()->isHidden());
    EXPECT_FALSE(editor.canSave());
    editor.insertToken(QStringLiteral("}}"));
    EXPECT_TRUE(editor.templateText()->isHidden());
    editor.show();
    testing::writeShot(editor, QStringLiteral("snippet-editor"));

    editor.save();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // A new text is added at the end of the library.
    EXPECT_EQ(library.snippets().last().title, QStringLiteral("Address"));
}

TEST_F(SnippetViewsTest, EditorKeepsTheDraftAndShowsTheLibrarysMessageWhenTheStoredTextChanged) {
    const TextSnippet stored = snippet(QStringLiteral("Reply"));
    add(stored);
    // The second argument is the version the editor started from, the third the draft being
    // edited. On saving, the library can compare the first of these with what it holds now.
    SnippetEditor editor(library, stored, stored);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Text"));
    TextSnippet elsewhere = stored;
    elsewhere.text = QStringLiteral("Changed elsewhere");
    // Saves past the open editor, so the version it started from is out of date.
    ASSERT_TRUE(library.save(elsewhere, stored));
    editor.nameField()->setText(QStringLiteral(" Reply 2 "));
    editor.save();
    // A refused save must not close the dialog, or the user's draft would be lost with it.
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.error(), SnippetError::changed().message);
    EXPECT_FALSE(editor.errorText()->isHidden());
    // The name was trimmed in the field although the save failed; otherwise the draft is kept.
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Reply 2"));
}

TEST_F(SnippetViewsTest, FillInViewAsksForInputsInOrderAndCopiesTheFinishedText) {
    // The view asks the callback for the time, so the preview can be compared with a fixed date.
    const QDateTime moment(QDate(2026, 5, 4), QTime(8, 15));
    SnippetUseView view(library, pasteboard,
                        snippet(QStringLiteral("Thanks"), QStringLiteral("Hi {{input:Name}}, {{input:Day}} {{date}} {{input:Name}}")),
                        [&] { return moment; });
    // Name is used twice but asked for once: three input placeholders make two fields.
    ASSERT_EQ(view.inputFields().size(), 2);
    EXPECT_EQ(view.inputFields().first()->placeholderText(), QStringLiteral("Name"));
    EXPECT_EQ(view.failureText()->text(), QStringLiteral("Enter a value for Name."));
    // The view is not on screen yet, so isVisible() would be false whatever its state.
    // isVisibleTo() asks whether the button would show along with the view.
    EXPECT_FALSE(view.copyButton()->isVisibleTo(&view));
    view.setInput(QStringLiteral("Name"), QStringLiteral("Ada"));
    EXPECT_EQ(view.failureText()->text(), QStringLiteral("Enter a value for Day."));
    view.setInput(QStringLiteral("Day"), QStringLiteral(" "));
    // A single space is a value, not a missing one. Between the comma and the date stand the
    // literal space, the value and another literal space, three in all.
    EXPECT_EQ(view.preview()->toPlainText(), QStringLiteral("Hi Ada,   2026-05-04 Ada"));
    // This text contains a date, which can go stale while the view is open. The plain text set
    // later has none, and the button is hidden.
    EXPECT_FALSE(view.refreshButton()->isHidden());
    view.show();
    testing::writeShot(view, QStringLiteral("snippet-fill-in"));

    view.copyRendered();
    EXPECT_EQ(clipboard(), QStringLiteral("Hi Ada,   2026-05-04 Ada"));
    EXPECT_EQ(view.feedback(), QStringLiteral("Text copied."));
    view.setInput(QStringLiteral("Day"), QStringLiteral("Monday"));
    // Changing a value withdraws the message, since the preview is no longer what was copied.
    EXPECT_FALSE(view.feedback());

    // A copy the clipboard refuses says so and leaves the clipboard as it was.
    pasteboard.refuseWrites(true);
    view.copyRendered();
    EXPECT_EQ(view.feedback(), SnippetError::copyFailed().message);
    EXPECT_EQ(clipboard(), QStringLiteral("Hi Ada,   2026-05-04 Ada"));

    // Another snippet starts afresh; with the module off Copy is disabled but the preview stays.
    view.setSnippet(snippet(QStringLiteral("Plain"), QStringLiteral("Just this")));
    // Ada and Monday belonged to the previous text and must not carry over.
    EXPECT_TRUE(view.inputs().isEmpty());
    EXPECT_TRUE(view.refreshButton()->isHidden());
    library.setEnabled(false);
    EXPECT_FALSE(view.copyButton()->isEnabled());
    EXPECT_EQ(view.preview()->toPlainText(), QStringLiteral("Just this"));
}

TEST_F(SnippetViewsTest, ReturnInAFillInFieldCopiesTheFinishedTextAndLeavesTheWindowOpen) {
    // A window with a default button, which a Return that reached it would press.
    QDialog window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new SnippetUseView(library, pasteboard, snippet(QStringLiteral("Thanks"), QStringLiteral("Hi {{input:Name}} on {{input:Day}}")));
    column->addWidget(view);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, &window, &QDialog::accept);
    column->addWidget(done);
    window.show();
    ASSERT_EQ(view->inputFields().size(), 2);
    KitTextField* name = view->inputFields().at(0);
    KitTextField* day = view->inputFields().at(1);
    // Key events are sent to a widget in a shown window, so Return can travel up to the dialog if
    // the field does not consume it.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Ada"));
    // Not complete yet: Return goes on to the next field and copies nothing.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    // Day is still empty, so there is no finished text to copy.
    EXPECT_EQ(clipboard(), QString());
    // Without an active window, as on some test platforms, the application has no focus widget at
    // all; the check then passes rather than fail for the platform's sake.
    EXPECT_TRUE(day->hasFocus() || !QApplication::focusWidget()) << "the next value asked for has the focus";
    QTest::keyClicks(day, QStringLiteral("Monday"));
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible()) << "Return never reaches the window's default button";
    EXPECT_EQ(clipboard(), QStringLiteral("Hi Ada on Monday"));
    EXPECT_EQ(view->feedback(), QStringLiteral("Text copied."));
    // Qt reports the keypad's Enter as a key of its own, and a dialog's default button reacts to
    // it as well, so it needs its own check.
    QTest::keyClick(day, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SnippetViewsTest, PageSearchesFiltersSortsAndSelects) {
    // Added in the order 10, 2, 1 so that the sorted result cannot come from the order of
    // insertion.
    add(snippet(QStringLiteral("Item 10"), QStringLiteral("x"), std::nullopt, QStringLiteral("beta")));
    add(snippet(QStringLiteral("item 2"), QStringLiteral("about the WEATHER"), std::nullopt, QStringLiteral("Alpha")));
    add(snippet(QStringLiteral("Item 1"), QStringLiteral("x"), QStringLiteral(";one"), QStringLiteral("alpha")));
    add(snippet(QStringLiteral("Résumé"), QStringLiteral("cv")));
    SnippetsView page(library, pasteboard, defaults);
    QStringList titles;
    for (const TextSnippet& s : page.visibleSnippets())
        titles.append(s.title);
    // Numbers inside titles compare by value and letter case is ignored: 1, 2, 10, where plain
    // text order would put 10 before 2.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Item 1"), QStringLiteral("item 2"), QStringLiteral("Item 10"), QStringLiteral("Résumé")}));
    // Collections that differ only in letter case stay separate, and texts without a collection
    // add no empty entry.
    EXPECT_EQ(SnippetsView::collectionsOf(library.snippets()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta")}));
    // Coming on screen with no selection picks the first of the list.
    EXPECT_EQ(page.selectedSnippet()->title, QStringLiteral("Item 1"));

    // The word appears only in a body, and in capitals, so the search covers the text and ignores
    // case.
    page.setQuery(QStringLiteral("weather"));
    EXPECT_EQ(page.visibleSnippets().size(), 1);
    EXPECT_EQ(page.detailPlaceholder(), QStringLiteral("No saved text matches."));
    // Accents are ignored as well: resume finds Résumé.
    page.setQuery(QStringLiteral("resume"));
    EXPECT_EQ(page.visibleSnippets().first().title, QStringLiteral("Résumé"));
    page.setQuery(QStringLiteral(";one"));
    // Abbreviations are not searched; ;one belongs to a text but finds nothing.
    EXPECT_TRUE(page.visibleSnippets().isEmpty());
    // The query is cleared first, so the next count shows the effect of the collection filter
    // alone.
    page.setQuery({});
    page.setCollection(QStringLiteral("Alpha"));
    // The filter respects letter case: the text filed under alpha is left out.
    EXPECT_EQ(page.visibleSnippets().size(), 1);
    page.setCollection({});
    page.resize(900, 640);
    page.show();
    testing::writeShot(page, QStringLiteral("snippets-page"));
}

TEST_F(SnippetViewsTest, ATitleOrTextWithLineBreaksShowsWholeOnItsListRow) {
    // The title holds all three common line endings and the body also a Unicode line separator. A
    // carriage return with its line feed must turn into one space, not two.
    add(snippet(QStringLiteral("Line\nbreak\r\nand\rmore"), QStringLiteral("first\u2028second\nthird")));
    SnippetsView page(library, pasteboard, defaults);
    ASSERT_EQ(page.list()->count(), 1);
    const QListWidgetItem* row = page.list()->item(0);
    EXPECT_EQ(row->text(), QStringLiteral("Line break and more"));
    EXPECT_EQ(row->data(SnippetListRow::previewRole).toString(), QStringLiteral("first second third"));
    // The stored title keeps its breaks.
    EXPECT_EQ(page.visibleSnippets().first().title, QStringLiteral("Line\nbreak\r\nand\rmore"));
}

// The detail of a text is built inside the page, before and after the page is on screen: a part shown
// as a window of its own for a moment is focused by the window manager.
TEST_F(SnippetViewsTest, ChoosingATextShowsNoWindowOfItsOwn) {
    const TextSnippet filed = snippet(QStringLiteral("Filed"), QStringLiteral("x"), std::nullopt, QStringLiteral("Work"));
    const TextSnippet loose = snippet(QStringLiteral("Loose"));
    const TextSnippet other = snippet(QStringLiteral("Other"), QStringLiteral("y"), std::nullopt, QStringLiteral("Home"));
    for (const TextSnippet& s : {filed, loose, other})
        add(s);
    // Starts recording before the page exists, so parts shown while it is being built are caught
    // too.
    testing::WindowsShown shown;
    SnippetsView page(library, pasteboard, defaults);
    page.resize(900, 640);
    page.show();
    // Goes from a text without a collection to one with, then between two collections, so the
    // detail is rebuilt in different shapes.
    for (const TextSnippet& s : {loose, other, filed, other}) {
        page.select(s.id);
        ASSERT_EQ(page.selectedSnippet()->id, s.id);
    }
    // The page is itself a window and was shown on purpose; any other class left in the list is a
    // part that appeared by itself.
    shown.classes.removeAll(QString::fromLatin1(page.metaObject()->className()));
    EXPECT_TRUE(shown.classes.isEmpty()) << "shown as windows: " << shown.classes.join(u' ').toStdString();
}

TEST_F(SnippetViewsTest, PageDuplicatesWithAFreeAbbreviationDeletesAfterAskingAndOpensRequests) {
    const TextSnippet signature = snippet(QStringLiteral("Signature"), QStringLiteral("Best"), QStringLiteral(";sig"));
    add(signature);
    SnippetsView page(library, pasteboard, defaults);
    page.duplicate(signature);
    ASSERT_EQ(library.snippets().size(), 2);
    EXPECT_EQ(page.selectedSnippet()->title, QStringLiteral("Signature Copy"));
    // Two texts cannot share an abbreviation, so the copy gets the first one with a number added:
    // ;sig becomes ;sig2.
    EXPECT_EQ(page.selectedSnippet()->abbreviation, QStringLiteral(";sig2"));
    EXPECT_FALSE(page.feedback());

    // Asking only opens the box. The library changes in confirmDelete(), which is why both texts
    // are still there after the cancel.
    page.askToDelete(signature);
    ASSERT_TRUE(page.confirmation());
    EXPECT_EQ(page.confirmation()->text(), QStringLiteral("Delete this saved text?"));
    page.cancelDelete();
    EXPECT_EQ(library.snippets().size(), 2);
    page.askToDelete(signature);
    page.confirmDelete();
    EXPECT_EQ(library.snippets().size(), 1);
    // Deleting leaves a recovery copy behind, which exportLibrary(true) can write out.
    EXPECT_TRUE(library.hasRecoveryCopy());

    // A request clears the filters and selects, also while the page is shown.
    page.setQuery(QStringLiteral("nothing"));
    page.show();
    library.requestSnippet(library.snippets().first().id);
    EXPECT_TRUE(page.query().isEmpty());
    EXPECT_EQ(page.selectedSnippet(), library.snippets().first());
}

TEST_F(SnippetViewsTest, PageShowsTheOffPanelTheEmptyStateAndWhetherTypingIsListenedTo) {
    SnippetsView page(library, pasteboard, defaults);
    // The states checked here are 1 for an empty library, 2 for one with texts and 0 for a library
    // that is switched off.
    EXPECT_EQ(page.shownState(), 1);
    EXPECT_TRUE(page.listeningStrip()->isHidden());
    SnippetExpansionPreferences typing;
    typing.enabled = true;
    library.setExpansion(typing);
    add(snippet(QStringLiteral("Sig"), QStringLiteral("Best"), QStringLiteral(";sig")));
    // Asserted first, so that a missing strip below points to the page and not to an expander that
    // never started.
    ASSERT_EQ(library.expansionStatus(), SnippetExpander::Status::running);
    EXPECT_FALSE(page.listeningStrip()->isHidden());
    EXPECT_EQ(page.shownState(), 2);
    library.setEnabled(false);
    EXPECT_EQ(page.shownState(), 0);
    // Switching the library off also ends the listening, although the typing preference is still
    // on.
    EXPECT_TRUE(library.expansionStatus() != SnippetExpander::Status::running);
}

TEST_F(SnippetViewsTest, ImportAsksFirstAndExportWritesTheLibraryOrItsRecoveryCopy) {
    const QString folder = testing::temporaryFolder();
    add(snippet(QStringLiteral("Kept")));
    SnippetsView page(library, pasteboard, defaults);
    QString importPath;
    QString exportPath;
    QString proposed;
    // The panels capture these strings by reference, so a test step picks the next file by
    // assigning a path, and the name the page proposed can be read afterwards.
    page.setFilePanels({[&](QWidget*) { return importPath; },
                        [&](QWidget*, const QString& name) {
                            proposed = name;
                            return exportPath;
                        }});

    exportPath = folder + QStringLiteral("/out.json");
    page.exportLibrary(false);
    EXPECT_EQ(proposed, QStringLiteral("TALVORN-Snippets.json"));
    EXPECT_EQ(page.feedback(), QStringLiteral("Library exported."));
    page.exportLibrary(true);
    EXPECT_EQ(proposed, QStringLiteral("TALVORN-Snippets-Recovery.json"));
    // Nothing has been deleted or imported yet, so there is no recovery copy to export. The
    // library's own message follows the page's prefix.
    EXPECT_EQ(page.feedback(), QStringLiteral("Export failed. ") + SnippetError::recoveryRequired().message);

    // The file is read asynchronously, so the wait must keep the event loop running. The assertion
    // leaves only this lambda, not the test.
    const auto settle = [](QFuture<void> future) { ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); })); };
    QFile archive(folder + QStringLiteral("/three.json"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(*SnippetArchive::encoded(1, {snippet(QStringLiteral("A")), snippet(QStringLiteral("B")), snippet(QStringLiteral("C"))}));
    archive.close();
    importPath = archive.fileName();
    settle(page.importFromFile());
    // Reading the file only prepares the import. It stays pending until confirmImport() or
    // cancelImport(), and the library is unchanged until then.
    ASSERT_TRUE(page.pendingImport());
    EXPECT_EQ(page.importTitle(), QStringLiteral("Import 3 saved texts?"));
    EXPECT_EQ(page.importMessage(), QStringLiteral("They're added to your library. A recovery copy is kept first."));
    page.cancelImport();
    EXPECT_EQ(library.snippets().size(), 1);
    settle(page.importFromFile());
    page.confirmImport();
    // The one text kept from before plus the three from the archive.
    EXPECT_EQ(library.snippets().size(), 4);
    EXPECT_EQ(page.feedback(), QStringLiteral("Imported."));

    QFile one(folder + QStringLiteral("/one.json"));
    ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    one.write(*SnippetArchive::encoded(1, {snippet(QStringLiteral("D"))}));
    one.close();
    importPath = one.fileName();
    settle(page.importFromFile());
    // One text has its own wording, in the title as well as in the message.
    EXPECT_EQ(page.importTitle(), QStringLiteral("Import 1 saved text?"));
    EXPECT_EQ(page.importMessage(), QStringLiteral("It's added to your library. A recovery copy is kept first."));
    page.cancelImport();

    QFile big(folder + QStringLiteral("/big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Three mebibytes of blanks are refused as an invalid archive, and no import is left pending
    // that could be confirmed by mistake.
    big.write(QByteArray(3 * 1024 * 1024, ' '));
    big.close();
    importPath = big.fileName();
    settle(page.importFromFile());
    EXPECT_EQ(page.feedback(), QStringLiteral("Import failed. ") + SnippetError::invalidArchive().message);
    EXPECT_FALSE(page.pendingImport());

    QFile empty(folder + QStringLiteral("/empty.json"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    importPath = empty.fileName();
    settle(page.importFromFile());
    EXPECT_TRUE(page.feedback()->startsWith(QStringLiteral("Import failed. ")));
    // An empty file also fails, but with a message of its own, so the two cases must not be merged
    // into one error.
    EXPECT_NE(*page.feedback(), QStringLiteral("Import failed. ") + SnippetError::invalidArchive().message);
}

// The buttons of the open box as the user reaches them: a click on the action, or Return.
TEST_F(SnippetViewsTest, TheConfirmationsActWhenTheirButtonIsClickedOrReturnPressed) {
    const QString folder = testing::temporaryFolder();
    const TextSnippet kept = snippet(QStringLiteral("Kept"));
    add(kept);
    SnippetsView page(library, pasteboard, defaults);
    page.show();
    QFile archive(folder + QStringLiteral("/two.json"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(*SnippetArchive::encoded(1, {snippet(QStringLiteral("A")), snippet(QStringLiteral("B"))}));
    archive.close();
    // The export panel stays empty because this test never exports.
    page.setFilePanels({[&](QWidget*) { return archive.fileName(); }, {}});
    const auto boxShown = [&page] {
        // The box may not exist yet or may not be on screen, so both are checked while events are
        // processed.
        return QTest::qWaitFor([&] { return page.confirmation() && page.confirmation()->isVisible(); }, 5000);
    };
    // Looks a button up by its label. It uses the confirmation without checking it, so call it
    // only after boxShown() has succeeded.
    const auto button = [&page](const QString& text) -> QAbstractButton* {
        for (QAbstractButton* candidate : page.confirmation()->buttons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    };

    const QFuture<void> reading = page.importFromFile();
    // Two separate waits: the read can be finished before the box is visible, and a key sent too
    // early would reach nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.isFinished(); }, 5000)) << "the archive was never read";
    ASSERT_TRUE(boxShown()) << "no box asked about the import";
    QTest::keyClick(page.confirmation(), Qt::Key_Return);
    // Kept plus A and B: Return pressed the import button, so that one is the box's default.
    EXPECT_EQ(library.snippets().size(), 3) << "Return left the import undone";
    EXPECT_EQ(page.feedback(), QStringLiteral("Imported."));

    page.askToDelete(kept);
    ASSERT_TRUE(boxShown()) << "no box asked about the deletion";
    // Cancel is a standard button and can be found by its role, whatever its label; Delete is
    // found by its text below.
    QAbstractButton* cancel = page.confirmation()->button(QMessageBox::Cancel);
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(library.snippets().size(), 3) << "Cancel deleted";
    // The cancelled question must not block a second one, so the same text is asked about again.
    page.askToDelete(kept);
    ASSERT_TRUE(boxShown());
    QAbstractButton* remove = button(QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(library.snippets().size(), 2) << "the Delete button left the text";
    EXPECT_FALSE(page.removing());
    // The message from the import would otherwise read as if it described the deletion.
    EXPECT_FALSE(page.feedback()) << "the import's word stayed after the deletion";
}

} // namespace
} // namespace talvorn
