/*
 * Drives the text page as a whole against fakes for the settings, clipboard, keys and router.
 * `PageFixture` builds the page with the fake recipe book and a real `SnippetLibrary`, and the
 * tests then act through the page's methods or its child widgets. They read the outcome where it
 * lands: in the stored settings, on the clipboard, in the status line, in the saved rows or in the
 * title of the open sheet. Two messages expire on timers, so those tests wait in real time.
 */
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetSavedTexts.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2BigChoice.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/launcher/textpage/TextPageV2.h"
#include "TALVORN/launcher/textpage/TextWorkspace.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/appearance/Appearance.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/launcher/textpage/FakeTextRecipes.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// The router's navigation state, nothing more.
class FakeNavigation final : public Navigation {
public:
    // Fixed, and the setters for destination and section do nothing. Only the module and the
    // requested sheet can change.
    TalvornDestination destination() const override { return TalvornDestination::text; }
    std::optional<TalvornModule> module() const override { return m_module; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    void setModule(std::optional<TalvornModule> module) override {
        // Stored before the signal goes out, so a listener that asks for the module gets the new
        // one. The signal is sent even if the value is the same.
        m_module = module;
        emit moduleChanged();
    }
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString> sheet) override { m_sheet = std::move(sheet); }
    // Ignores the destination and passes the module on, so it announces the change just like
    // `setModule`.
    void showDestination(TalvornDestination, std::optional<TalvornModule> module) override { setModule(module); }
    void showSection(PageSection) override {}

private:
    std::optional<TalvornModule> m_module;
    std::optional<QString> m_sheet;
};

// Owns everything the page needs. The order of the members matters: the library is built from the
// fakes above it and the saved texts from the library, while the page comes last and is therefore
// destroyed first.
struct PageFixture {
    platform::FakeDefaults defaults;
    platform::FakeKeyListener listener;
    platform::FakeKeySender keys;
    platform::FakePasteboard pasteboard;
    testing::FakeTextRecipes recipes;
    SnippetLibrary library{defaults, SnippetExpander::Dependencies{listener, keys, pasteboard}};
    // The library as the shell hands it to the page.
    SnippetSavedTexts texts{library, pasteboard};
    FakeNavigation router;
    std::unique_ptr<TextPageV2> page;

    // `storedPins` without a value leaves the setting absent, which is different from storing a
    // list without ids. `savedTextsView` decides whether the page gets a function for making the
    // saved texts view.
    explicit PageFixture(std::optional<QString> storedPins = std::nullopt,
                         platform::ColorScheme scheme = platform::ColorScheme::light, bool savedTextsView = true) {
        library.setEnabled(true);
        // Stored before the page is built, so the page finds the pins from its first read.
        if (storedPins)
            (void)defaults.setValue(QString::fromLatin1(TextPageV2::pinnedKey), *storedPins);
        // Wired before the book is handed over, so the page gets a working clipboard write whether
        // it copies the book or refers to it.
        recipes.writeThrough([this](const QString& text) { return pasteboard.write(platform::Pasteboard::plainTextItem(text)); });
        page = std::make_unique<TextPageV2>(
            V3PageDestination{QStringLiteral("text"), QStringLiteral("Text"), QStringLiteral("textformat"), std::nullopt},
            TextPageV2::Dependencies{recipes.book, texts, pasteboard, defaults, &router, {},
                                     [] { return new QWidget; },
                                     savedTextsView ? std::function<QWidget*()>([this] {
                                         return new SnippetsView(library, pasteboard, defaults);
                                     })
                                                    : std::function<QWidget*()>()});
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(page.get(), appearance);
        page->resize(1000, 1600);
    }
    // The id must be one of the fake catalogue's, because the result of `find` is used without a
    // null test.
    const TextRecipeEntry& recipe(const QString& id) const { return *recipes.book.find(id); }
    // Reads the ids off the tiles' object names, in the order in which the tiles are children of
    // the grid, so it reports what is shown and not what is stored.
    QStringList gridIDs() const {
        QStringList ids;
        for (const V2BigChoice* choice : page->pinnedGrid()->findChildren<V2BigChoice*>())
            ids.append(choice->objectName());
        return ids;
    }
    // Gives an empty string both for a missing setting and for an empty one.
    QString stored() const {
        return defaults.value(QString::fromLatin1(TextPageV2::pinnedKey)).value_or(QVariant()).toString();
    }
    // A failed assertion leaves only this helper. The calling test goes on, so a missing row
    // further down may have its cause here.
    void add(const QString& title, const QString& text) {
        ASSERT_TRUE(library.save(TextSnippet{QUuid::createUuid(), title, {}, text, std::nullopt}, std::nullopt));
    }
    QList<V3Row*> savedRows() const {
        // V3Row has no meta-object of its own, so the rows are read off the list's layout.
        QList<V3Row*> rows;
        // Without the list, as when there are no saved texts, the result is simply empty.
        if (auto* list = page->findChild<V3List*>(QStringLiteral("textSavedList")))
            for (int index = 0; index < list->rowLayout()->count(); ++index)
                if (auto* row = dynamic_cast<V3Row*>(list->rowLayout()->itemAt(index)->widget()))
                    rows.append(row);
        return rows;
    }
    // Names the open sheet by its title; no value means that no sheet is open.
    std::optional<QString> openSheet() const {
        return page->page().sheet() ? std::optional(page->page().sheet()->title) : std::nullopt;
    }
};

// Unusable entries are left out when the list is read but stay in the setting until a pin changes.
// Here the empty piece and "nope" are gone from the grid at once and from the stored text after
// the first toggle.
TEST(TextPageV2Test, PinsComeFromTheStoredListAndAnyToggleRewritesItClean) {
    {
        PageFixture f;
        EXPECT_EQ(f.gridIDs(), f.recipes.book.standardSet) << "the standard set while nothing is stored";
    }
    PageFixture f(QStringLiteral("plain,,nope,title"));
    EXPECT_EQ(f.gridIDs(), (QStringList{"plain", "title"}));
    f.page->setPinned(f.recipe(QStringLiteral("upper")), true);
    EXPECT_EQ(f.stored(), QStringLiteral("plain,title,upper"));
    EXPECT_EQ(f.gridIDs(), (QStringList{"plain", "title", "upper"}));
    f.page->setPinned(f.recipe(QStringLiteral("plain")), false);
    EXPECT_EQ(f.stored(), QStringLiteral("title,upper"));

    // The menu's toggles show and change the same list.
    f.page->chooseMenu()->aboutToShow();
    QAction* lower = f.page->chooseMenu()->findChild<QAction*>(QStringLiteral("lower"));
    ASSERT_NE(lower, nullptr);
    EXPECT_FALSE(lower->isChecked());
    // `setChecked` emits `toggled` but not `triggered`, so this passes only if the page listens to
    // the former.
    lower->setChecked(true);
    EXPECT_EQ(f.stored(), QStringLiteral("title,upper,lower"));

    // A list stored without ids is a choice of its own: the grid stays empty and doesn't fall back
    // to the standard set until `resetPinned` is called.
    PageFixture empty(QString{});
    EXPECT_TRUE(empty.gridIDs().isEmpty());
    empty.page->resetPinned();
    EXPECT_EQ(empty.gridIDs(), empty.recipes.book.standardSet);
}

TEST(TextPageV2Test, TwelvePinsAtMostAndANewOneGoesLast) {
    // Exactly twelve different ids from the catalogue, so the page starts out full.
    PageFixture f(QStringLiteral("upper,lower,title,plain,trimSpaces,decompose,removeAll,json,double,fail,uuid,sha"));
    ASSERT_EQ(f.gridIDs().size(), 12);
    f.page->setPinned(f.recipe(QStringLiteral("extra1")), true);
    EXPECT_EQ(f.gridIDs().size(), 12);
    // A thirteenth pin is ignored: it pushes no other pin out and the recipe doesn't count as
    // pinned.
    EXPECT_FALSE(f.page->isPinned(f.recipe(QStringLiteral("extra1"))));
    f.page->setPinned(f.recipe(QStringLiteral("lower")), false);
    f.page->setPinned(f.recipe(QStringLiteral("extra1")), true);
    // The new pin goes to the end and doesn't take the place that `lower` left free.
    EXPECT_EQ(f.gridIDs().last(), QStringLiteral("extra1"));
}

// Follows the status line through its states: nothing to change, success, expiry, a failing recipe
// and a refused write.
TEST(TextPageV2Test, AClipboardChangeReportsItsOutcomeAndTheSuccessLineExpires) {
    PageFixture f;
    f.page->applyToClipboard(f.recipe(QStringLiteral("trimSpaces")));
    EXPECT_EQ(f.page->statusLine(), QStringLiteral("Copy some text first, then pick a change."));
    EXPECT_FALSE(f.pasteboard.string().has_value()) << "an empty clipboard is left alone";

    f.pasteboard.write(platform::Pasteboard::plainTextItem(QStringLiteral("  two   spaces ")));
    f.page->applyToClipboard(f.recipe(QStringLiteral("trimSpaces")));
    EXPECT_EQ(f.pasteboard.string(), QStringLiteral("two spaces"));
    EXPECT_EQ(f.page->statusLine(), QStringLiteral("Done. “Tidy spaces” is on the clipboard."));

    // The same title again keeps the first four seconds running.
    auto* expiry = f.page->findChildren<QTimer*>().first();
    // Waits until at least 150 ms have passed. A restart would then put the remaining time visibly
    // above `before`, whereas an untouched timer can only be at or below it.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return expiry->remainingTime() < TextPageV2::doneMilliseconds - 150; }, 2000))
        << "waited for the expiry to run down a little";
    const int before = expiry->remainingTime();
    f.page->applyToClipboard(f.recipe(QStringLiteral("trimSpaces")));
    EXPECT_LE(expiry->remainingTime(), before);
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !f.page->statusLine(); }, 6000)) << "waited for the line to go";

    // A failure replaces the line at once; the clipboard keeps its text.
    f.page->applyToClipboard(f.recipe(QStringLiteral("fail")));
    EXPECT_EQ(f.page->statusLine(), QStringLiteral("This isn't valid JSON."));
    // The recipe itself succeeds now and the write fails, so the line shows the message of the
    // clipboard callback and not one from a recipe.
    f.pasteboard.refuseWrites(true);
    f.page->applyToClipboard(f.recipe(QStringLiteral("upper")));
    EXPECT_EQ(f.page->statusLine(), QStringLiteral("The text could not be copied. The clipboard may have changed; try again."));
    f.pasteboard.refuseWrites(false);
    f.page->applyToClipboard(f.recipe(QStringLiteral("upper")));
    EXPECT_EQ(f.page->statusLine(), QStringLiteral("Done. “UPPER CASE” is on the clipboard."));
}

// Creates 25 texts, more than the list shows. The one with a blank is added last and falls outside
// the visible rows, so it is reached through `texts` further down.
TEST(TextPageV2Test, SavedTextsListTheFirstTwentyAndCopyOrOpenForTheirBlanks) {
    PageFixture f;
    EXPECT_NE(f.page->findChild<V2Empty*>(QStringLiteral("textSavedEmpty")), nullptr);
    for (int index = 1; index <= 24; ++index)
        f.add(QStringLiteral("Text %1").arg(index), QStringLiteral("Line one\nline two %1").arg(index));
    f.add(QStringLiteral("Greeting"), QStringLiteral("Hello {{input:name}}"));
    ASSERT_EQ(f.savedRows().size(), TextPageV2::savedTextRows);
    // The line break in the saved text is shown as a space, so the preview stays on one line.
    EXPECT_EQ(f.savedRows().first()->subtitleText()->text(), QStringLiteral("Line one line two 1"));

    const TextSnippet plain = f.library.snippets().first();
    // The pointer is kept to compare it after the copy. If the list were rebuilt, the row under
    // the pointer would be replaced and lose its hover state.
    V3Row* first = f.savedRows().first();
    first->setHovering(true);
    first->trailingWidget()->findChild<QAbstractButton*>(QStringLiteral("copy"))->click();
    // The clipboard gets the full text with its line break, unlike the preview in the row.
    EXPECT_EQ(f.pasteboard.string(), QStringLiteral("Line one\nline two 1"));
    EXPECT_EQ(f.page->copied(), plain.id);
    EXPECT_EQ(f.savedRows().first()->subtitleText()->text(), QStringLiteral("Copied. Paste it anywhere"));
    ASSERT_EQ(f.savedRows().first(), first) << "the row is changed in place";
    EXPECT_NE(first->trailingWidget()->findChild<QAbstractButton*>(QStringLiteral("edit")), nullptr)
        << "the row under the pointer keeps its edit button";
    EXPECT_EQ(static_cast<V3IconButton*>(first->trailingWidget()->findChild<QAbstractButton*>(QStringLiteral("copy")))->symbol(),
              QStringLiteral("checkmark"));
    // The copied mark goes away by itself, so the page has to be given time to run its timer.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return !f.page->copied(); }, 4000)) << "waited for the copied mark to go";

    const SavedTexts::Text withBlank = f.texts.texts().last();
    EXPECT_TRUE(withBlank.hasBlanks);
    EXPECT_FALSE(f.texts.texts().first().hasBlanks);
    // Puts a known text on the clipboard, to show that a text with a blank isn't copied. The page
    // opens the sheet instead and passes the id to the library, which tells the view which text to
    // show.
    f.pasteboard.write(platform::Pasteboard::plainTextItem(QStringLiteral("kept")));
    f.page->copySnippet(withBlank);
    EXPECT_EQ(f.pasteboard.string(), QStringLiteral("kept"));
    EXPECT_EQ(f.openSheet(), QStringLiteral("Saved Texts"));
    EXPECT_EQ(f.library.requestedSnippetID(), withBlank.id);
}

// The picker follows the switch: it can be used only while typing shortcuts are on.
TEST(TextPageV2Test, TheTypingShortcutsCardStoresOnlyRealChanges) {
    PageFixture f;
    auto* toggle = f.page->findChild<KitSwitch*>(QStringLiteral("typingShortcutsToggle"));
    auto* picker = f.page->findChild<KitPicker*>(QStringLiteral("typingWhen"));
    ASSERT_TRUE(toggle && picker);
    toggle->setChecked(true);
    EXPECT_TRUE(f.library.expansion().enabled);
    EXPECT_TRUE(picker->isEnabled());
    toggle->setChecked(false);
    EXPECT_FALSE(picker->isEnabled());
    // Compares the raw setting before and after, because the library's trigger would look the same
    // even if it had been written again.
    const std::optional<QVariant> before = f.defaults.value(QStringLiteral("talvorn.snippets.expansion.v1"));
    picker->activated(0);
    EXPECT_EQ(f.defaults.value(QStringLiteral("talvorn.snippets.expansion.v1")), before) << "the same trigger stores nothing";
    // The picker is disabled at this point, yet calling `activated` directly still reaches the
    // library, so the trigger can change while the shortcuts are off.
    picker->activated(1);
    EXPECT_EQ(f.library.expansion().trigger, SnippetExpansionTrigger::afterSpace);
}

// Each section that isn't inline must open a sheet when chosen. The second half reaches a sheet
// from the other side, by a change of the router's module.
TEST(TextPageV2Test, TheSectionMenuAndTheRouterOpenTheSheets) {
    PageFixture f;
    f.page->show();
    for (const V3SectionItem& item : f.page->page().sections())
        if (!item.isInline) {
            f.page->page().choose(item);
            EXPECT_TRUE(f.openSheet().has_value()) << item.title.toStdString();
            if (item.title == QStringLiteral("Manage texts")) {
                ASSERT_NE(f.page->page().sheetFrame(), nullptr);
                EXPECT_NE(f.page->page().sheetFrame()->findChild<SnippetsView*>(), nullptr)
                    << "the saved texts' sheet shows the view the shell makes";
            }
        }
    // Closes the sheet left by the loop, so that the one found below can only come from the
    // router.
    f.page->page().setSheet(std::nullopt);
    f.router.setModule(TalvornModule::textActions);
    EXPECT_EQ(f.openSheet(), QStringLiteral("Text in Any App"));
    // The page answers the signal by moving the router on to `snippets`. That sends
    // `moduleChanged` a second time from within the first, and the page has to keep its sheet open
    // through it.
    EXPECT_EQ(f.router.module(), TalvornModule::snippets);
}

// With an empty function for the view there is nothing to show in the sheet, so its section is
// missing and a text with a blank opens none. The id is still requested, for whoever shows the
// library.
TEST(TextPageV2Test, WithoutTheSavedTextsViewItsSheetIsLeftOut) {
    PageFixture f(std::nullopt, platform::ColorScheme::light, false);
    f.add(QStringLiteral("Greeting"), QStringLiteral("Hello {{input:name}}"));
    for (const V3SectionItem& item : f.page->page().sections())
        EXPECT_NE(item.title, QStringLiteral("Manage texts"));
    f.page->copySnippet(f.texts.texts().first());
    EXPECT_EQ(f.library.requestedSnippetID(), f.texts.texts().first().id) << "the request still reaches the library";
    EXPECT_EQ(f.openSheet(), std::nullopt);
}

// Writes one picture of the page for each colour scheme and compares nothing itself. Each pass
// builds a fresh fixture, so no state carries over from light to dark.
TEST(TextPageV2Test, TheShotsOfThePage) {
    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        PageFixture f(std::nullopt, scheme);
        f.add(QStringLiteral("Signature"), QStringLiteral("Best regards,\nAnna"));
        // One text with a blank and one without, so both kinds of row are in the picture.
        f.add(QStringLiteral("Address"), QStringLiteral("1 Main Street, {{input:city}}"));
        f.page->workspace().setText(QStringLiteral("Hello   world"));
        f.pasteboard.write(platform::Pasteboard::plainTextItem(QStringLiteral("copied text")));
        // Run just before the picture is taken, so the success line is still visible.
        f.page->applyToClipboard(f.recipe(QStringLiteral("upper")));
        f.page->show();
        testing::writeShot(*f.page, scheme == platform::ColorScheme::light ? QStringLiteral("text-page-light")
                                                                           : QStringLiteral("text-page-dark"));
    }
}

} // namespace
} // namespace talvorn
