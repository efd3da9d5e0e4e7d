/*
 * Drives the Clean Paste page, its two list editors and its live preview against fake defaults,
 * pasteboard, keys and application names. The widgets and the tests share one controller: a click
 * on a widget changes the controller's options, which the tests then read back from the controller
 * or from the defaults, and options set on the controller show up in the widgets. Cleaning and
 * previews finish later, so tests wait for them before reading results.
 */
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/KitTextField.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteAppsList.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReplacementsEditor.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteTryIt.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Holds the fakes and the one controller that the page and the stand-alone editors work on. The US
// English locale is set for the life of each test, because the expected texts depend on it, such
// as "12,345" with a comma; the destructor puts the C locale in its place.
class CleanPastePageTest : public ::testing::Test {
protected:
    CleanPastePageTest() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~CleanPastePageTest() override { QLocale::setDefault(QLocale::c()); }

    // The chooser and the clock are lambdas over fixture members, so a test can change chosen
    // after the page exists. The page also refers to cleaner, defaults and identity, so it must be
    // gone before the fixture is.
    std::unique_ptr<CleanPastePageV2> makePage() {
        return std::make_unique<CleanPastePageV2>(
            V3PageDestination{QStringLiteral("cleanPaste"), QStringLiteral("Clean Paste"), QStringLiteral("wand.and.sparkles"), std::nullopt},
            CleanPastePageV2::Dependencies{cleaner, defaults, &identity, [this](QWidget*) { return chosen; },
                                           [this] { return now; }});
    }
    // Waits until the preview matches its current input. A failed assertion here ends just this
    // helper, not the calling test, so the checks after it still run.
    static void settle(CleanPasteTryIt& tryIt) { ASSERT_TRUE(QTest::qWaitFor([&] { return tryIt.isCurrent(); })); }

    platform::FakeDefaults defaults;
    platform::FakePasteboard pasteboard;
    platform::FakeKeySender keys;
    platform::FakeApplicationIdentity identity;
    // The automatic watch's looks ask `identity` on the global pool.
    testing::PooledWorkWait looksEnd;
    // Members are destroyed in reverse order: the controller first, then looksEnd, then identity
    // and the other fakes. Moving identity below looksEnd would let it die while a pooled look may
    // still be asking it.
    CleanPasteController cleaner{CleanPasteController::Dependencies{defaults, pasteboard, keys, &identity}};
    QString chosen;
    QDateTime now = QDateTime(QDate(2026, 2, 3), QTime(10, 0));
};

TEST_F(CleanPastePageTest, TheMainSwitchStoresAutomaticAndShowsKeepFormattingOnce) {
    auto page = makePage();
    EXPECT_EQ(page->titleText()->text(), QStringLiteral("Copies stay as they are"));
    EXPECT_TRUE(page->keepFormattingButton()->isHidden());
    EXPECT_FALSE(page->automaticSwitch()->isChecked());
    EXPECT_EQ(page->replacementsCardSubtitle(), QStringLiteral("None yet, e.g. “--” to “–”"));
    EXPECT_EQ(page->appsCardSubtitle(), QStringLiteral("LibreOffice Calc, Gnumeric"));

    // The controller is enabled before the switch is clicked, because the click is then expected
    // to store the option and start the watch.
    cleaner.setEnabled(true);
    page->automaticSwitch()->click();
    EXPECT_TRUE(cleaner.options().automatic);
    // Decodes the stored bytes as well, since the controller's own options could change without
    // reaching the defaults.
    EXPECT_TRUE(CleanPasteOptions::fromJson(*defaults.data(QString::fromLatin1(CleanPasteOptions::key)))->automatic);
    EXPECT_TRUE(cleaner.isWatching());
    EXPECT_EQ(page->titleText()->text(), QStringLiteral("Every copy is cleaned"));
    EXPECT_FALSE(page->keepFormattingButton()->isHidden());

    // The button is a toggle. The first click lets the next copy keep its formatting and changes
    // the label; the second takes that back and hides the message again.
    page->keepFormattingButton()->click();
    EXPECT_TRUE(cleaner.skipsNext());
    EXPECT_EQ(page->keepFormattingButton()->text(), QStringLiteral("Clean Next Copy Again"));
    EXPECT_EQ(page->messageText()->text(), QStringLiteral("The next copy keeps its formatting."));
    page->keepFormattingButton()->click();
    EXPECT_FALSE(cleaner.skipsNext());
    EXPECT_TRUE(page->messageText()->isHidden());
}

TEST_F(CleanPastePageTest, CleaningNowShowsTheMessageTotalsAndLastCopy) {
    auto page = makePage();
    pasteboard.copyTextElsewhere(QStringLiteral("Go https://example.org/?utm_source=a&utm_medium=b"));
    page->cleanNowButton()->click();
    // The click returns before the cleaning is done, so the texts are read once the controller has
    // a last report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleaner.last().has_value(); }));
    EXPECT_EQ(page->messageText()->text(), QStringLiteral("2 trackers removed."));
    EXPECT_EQ(page->lastText()->text(), QStringLiteral("Last copy: 2 trackers removed · now"));
    // One copy cleaned and two trackers removed, from utm_source and utm_medium; the other two
    // totals stay at zero.
    EXPECT_EQ(page->factValues(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(CleanPastePageV2::relativeTime(now.addDays(-1), now), QStringLiteral("yesterday"));
    EXPECT_EQ(CleanPastePageV2::relativeTime(now.addSecs(-120), now), QStringLiteral("2 minutes ago"));
    // The totals are stored before the second controller is built, so its page shows what a
    // restart would load. The first fact, 12345, is shown with the locale's thousands separator.
    defaults.setValue(QString::fromLatin1(CleanPasteStats::key), CleanPasteStats{12345, 0, 0, 0}.toJson());
    CleanPasteController restored{CleanPasteController::Dependencies{defaults, pasteboard, keys}};
    const auto other = std::make_unique<CleanPastePageV2>(V3PageDestination{}, CleanPastePageV2::Dependencies{restored, defaults, nullptr, {}});
    EXPECT_EQ(other->factValues().first(), QStringLiteral("12,345"));
}

TEST_F(CleanPastePageTest, SummariesMenuSheetsAndApplicationNames) {
    CleanPasteOptions options;
    options.replacements = {CleanPasteReplacement{}, CleanPasteReplacement{}, CleanPasteReplacement{}};
    // The summary counts rules that are on against all rules, so switching off one of three gives
    // "2 of 3 on", and switching off the rest still names the total.
    options.replacements[2].isOn = false;
    EXPECT_EQ(CleanPastePageV2::replacementsSummary(options), QStringLiteral("2 of 3 on"));
    for (auto& rule : options.replacements)
        rule.isOn = false;
    EXPECT_EQ(CleanPastePageV2::replacementsSummary(options), QStringLiteral("0 of 3 on"));

    identity.setApplicationName(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor"));
    // Five ids give three names followed by "and more". The first takes its name from the identity
    // fake, and x.y, which has no known name, is shown as its id.
    options.excludedApps = {QStringLiteral("org.gnome.gedit"), QStringLiteral("libreoffice-calc"), QStringLiteral("x.y"),
                            QStringLiteral("a"), QStringLiteral("b")};
    cleaner.setOptions(options);
    auto page = makePage();
    EXPECT_EQ(page->appsSummary(), QStringLiteral("Text Editor, LibreOffice Calc, x.y and more"));
    // The page already exists here, so this also checks that its summary follows options changed
    // behind its back. An empty list has its own sentence.
    options.excludedApps.clear();
    cleaner.setOptions(options);
    EXPECT_EQ(page->appsSummary(), QStringLiteral("Every app's copies are cleaned."));

    // Ties the fourth section to the second sheet by position, so reordering sections or sheets
    // means changing these indexes too. The "clean" section has no sheet.
    EXPECT_EQ(CleanPastePageV2::sheetFor(CleanPastePageV2::sections().at(3)), CleanPastePageV2::pageSheets().at(1));
    EXPECT_FALSE(CleanPastePageV2::sheetFor(V3SectionItem{QStringLiteral("clean"), {}, {}, false}));
    page->show();
    for (const PageSheet& sheet : CleanPastePageV2::pageSheets()) {
        // Choosing a section with a sheet's id must open that same sheet. The assertions stop the
        // test before a missing frame would be dereferenced for the picture.
        page->page().choose(V3SectionItem{sheet.id, {}, {}, false});
        ASSERT_EQ(page->page().sheet(), sheet);
        ASSERT_TRUE(page->page().sheetFrame());
        testing::writeShot(*page->page().sheetFrame(), QStringLiteral("clean-paste-sheet-") + sheet.id);
    }
    page->page().setSheet(std::nullopt);

    // The chooser adds a desktop entry's id once; anything else adds nothing.
    chosen = QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop");
    // The excluded list was emptied above, so the final list holds just what these calls add. The
    // stored id is the file name without its folder and its .desktop ending.
    page->addExcludedApp(chosen);
    page->addExcludedApp(chosen);
    page->addExcludedApp(QStringLiteral("/tmp/notes.txt"));
    page->addExcludedApp({});
    EXPECT_EQ(cleaner.options().excludedApps, QStringList{QStringLiteral("org.gnome.Calculator")});
}

TEST_F(CleanPastePageTest, AppsSheetRemovesEveryCopyOfAnIdAndOffersTheMissingSpreadsheets) {
    CleanPasteOptions options;
    options.excludedApps.clear();
    cleaner.setOptions(options);
    CleanPasteAppsList list(cleaner, [](const QString& id) { return id; }, [] {});
    // The button is there while at least one default spreadsheet id is missing from the list, and
    // it goes away once both are in.
    ASSERT_TRUE(list.spreadsheetButton());
    list.spreadsheetButton()->click();
    EXPECT_EQ(cleaner.options().excludedApps, CleanPasteOptions::defaultExcludedApps());
    EXPECT_FALSE(list.spreadsheetButton());

    // Gnumeric is listed twice on purpose. The button appends just the missing libreoffice-calc at
    // the end, and one click on remove then drops both Gnumeric entries, leaving x and
    // libreoffice-calc.
    options.excludedApps = {QStringLiteral("org.gnome.Gnumeric"), QStringLiteral("x"), QStringLiteral("org.gnome.Gnumeric")};
    cleaner.setOptions(options);
    ASSERT_TRUE(list.spreadsheetButton());
    list.spreadsheetButton()->click();
    EXPECT_EQ(cleaner.options().excludedApps.last(), QStringLiteral("libreoffice-calc"));
    list.removeButton(QStringLiteral("org.gnome.Gnumeric"))->click();
    EXPECT_EQ(cleaner.options().excludedApps, (QStringList{QStringLiteral("x"), QStringLiteral("libreoffice-calc")}));
    // Removing an id that is not listed must not write the options again, so the write count stays
    // the same.
    const int writes = defaults.writeCount();
    CleanPastePageV2::removeExcludedApp(cleaner, QStringLiteral("not-listed"));
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST_F(CleanPastePageTest, ReplacementRowsStoreEveryEditAndStopAtFifty) {
    CleanPasteReplacementsEditor editor(cleaner);
    EXPECT_TRUE(editor.showsEmptyRow());
    editor.addButton()->click();
    ASSERT_EQ(editor.rows().size(), 1);
    const CleanPasteReplacement added = cleaner.options().replacements.first();
    EXPECT_TRUE(added.find.isEmpty());
    EXPECT_TRUE(added.isOn);
    EXPECT_FALSE(added.isPattern);
    EXPECT_FALSE(editor.showsEmptyRow());

    KitTextField* find = editor.rows().first().find;
    const int writes = defaults.writeCount();
    // Three keystrokes make three writes: each edit is stored at once, without waiting for the
    // field to lose focus. The leading space must survive, because it is part of the text to find.
    QTest::keyClicks(find, QStringLiteral(" --"));
    EXPECT_EQ(defaults.writeCount(), writes + 3);
    EXPECT_EQ(cleaner.options().replacements.first().find, QStringLiteral(" --"));
    // The row survives its own edits, so typing goes on in the same field.
    EXPECT_EQ(editor.rows().first().find, find);
    editor.rows().first().isPattern->click();
    EXPECT_TRUE(cleaner.options().replacements.first().isPattern);

    CleanPasteOptions options = cleaner.options();
    // Fills the list up to the limit through the controller rather than by clicks. At the limit
    // the add button is disabled, and removing one row enables it again.
    while (options.replacements.size() < CleanPastePageV2::maximumReplacements)
        options.replacements.append(CleanPasteReplacement{});
    cleaner.setOptions(options);
    EXPECT_FALSE(editor.addButton()->isEnabled());
    editor.rows().last().remove->click();
    EXPECT_TRUE(editor.addButton()->isEnabled());
    EXPECT_EQ(cleaner.options().replacements.size(), CleanPastePageV2::maximumReplacements - 1);
}

TEST_F(CleanPastePageTest, TryItCleansTheSampleLiveWithTheCurrentOptions) {
    auto page = makePage();
    CleanPasteTryIt& tryIt = page->tryIt();
    // The preview works out its result after the page is built, so each change of options or text
    // is followed by another wait before the result is read.
    settle(tryIt);
    EXPECT_EQ(tryIt.summary(), QStringLiteral("3 trackers removed · 2 hidden characters removed."));
    EXPECT_TRUE(tryIt.pasted().startsWith(QStringLiteral("Read the full story: https://news.example.net/story?id=42\nIt\u2019s")));
    page->resize(1100, 900);
    page->show();
    testing::writeShot(*page, QStringLiteral("clean-paste-page"));

    // With this option off the two hidden characters are no longer counted, and the zero-width
    // space U+200B stays in the pasted text. The three trackers are still removed.
    CleanPastePageV2::setOption(cleaner, &CleanPasteOptions::removesInvisible, false);
    settle(tryIt);
    EXPECT_EQ(tryIt.summary(), QStringLiteral("3 trackers removed."));
    EXPECT_TRUE(tryIt.pasted().contains(QChar(0x200B)));

    // An empty sample shows a single space as the pasted text, not an empty string.
    tryIt.setTrial({});
    settle(tryIt);
    EXPECT_EQ(tryIt.pasted(), QStringLiteral(" "));
    EXPECT_EQ(tryIt.summary(), QStringLiteral("Nothing to clean in this text."));
    // Trailing spaces change the text without adding to a count, so the summary falls back to the
    // general wording.
    tryIt.setTrial(QStringLiteral("trailing   "));
    settle(tryIt);
    EXPECT_EQ(tryIt.summary(), QStringLiteral("Text tidied."));
    // None of the preview runs above may add to the totals of real cleanings.
    EXPECT_EQ(cleaner.stats(), CleanPasteStats{});
}

} // namespace
} // namespace talvorn
