/*
 * Checks the module pages against a model from makeModel: the table that gives modules their
 * content, the column that holds this content, and the switches on the saved texts page. The first
 * test walks the row table and then the full module list, so that the table and the pages can't
 * drift apart. The later tests show a real view and let the event loop run before they measure or
 * click. What a click changed is read back from the library, the emoji controller and the settings
 * store, not from the view alone.
 */
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/clipboard/snippets/SnippetsView.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/modules/ModuleContentView.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "platform/appearance/Appearance.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QLayout>
#include <QScrollArea>
#include <QTest>

namespace talvorn::testing {
namespace {

using ModuleDetailViewTest = AppModelTest;

TEST_F(ModuleDetailViewTest, theContentTableHasOneWorkingRowPerModuleInModuleOrder) {
    const auto model = makeModel();
    std::optional<TalvornModule> previous;
    for (const ModuleContentView::Row& row : ModuleContentView::rows()) {
        // The first row has nothing before it, so the check starts with the second. Strictly less
        // also rules out two rows for one module.
        if (previous) {
            EXPECT_LT(static_cast<int>(*previous), static_cast<int>(row.module));
        }
        previous = row.module;
        ModuleContentView view(*model, row.module);
        EXPECT_NE(view.content(), nullptr) << moduleCode(row.module).toStdString();
        // A module that is off gets the same tool view as one that is on.
        model->setModuleEnabled(row.module, !model->moduleState(row.module)->isEnabled);
        ModuleContentView again(*model, row.module);
        ASSERT_NE(again.content(), nullptr);
        // Equal meta objects mean that both contents are of the same class; the widgets themselves
        // are separate.
        EXPECT_EQ(again.content()->metaObject(), view.content()->metaObject());
    }
    for (const TalvornModule module : allModules()) {
        // Tasks is the exception: it has no page, whatever the content table says. For the other
        // modules a page and a content row must come together.
        EXPECT_EQ(ModuleDetailView::hasPage(module),
                  module != TalvornModule::tasks && ModuleContentView::hasContent(module));
        if (!ModuleContentView::hasContent(module)) {
            EXPECT_EQ(ModuleContentView(*model, module).content(), nullptr);
        }
    }
    EXPECT_FALSE(ModuleDetailView::hasPage(TalvornModule::tasks));
}

TEST_F(ModuleDetailViewTest, theColumnFillsNarrowWindowsAndStandsCentredInWideOnes) {
    const auto model = makeModel();
    ModuleDetailView view(*model, TalvornModule::textActions);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Text Actions"));
    EXPECT_EQ(view.content()->module(), TalvornModule::textActions);

    view.resize(1500, 600);
    view.show();
    // Resizing and showing leave layout work in the event queue. Without this pass the widths
    // below could still be the old ones.
    QCoreApplication::processEvents();
    const int wide = view.scrollArea()->viewport()->width();
    EXPECT_EQ(view.column()->width(), ModuleDetailView::maximumColumnWidth);
    const int left = view.column()->x();
    // QRect::right() is x + width - 1, so one more is taken off to get the real gap. A 900 wide
    // column at x 300 in a 1500 wide viewport has right() 1199, and 1500 - 1199 - 1 = 300.
    const int right = wide - view.column()->geometry().right() - 1;
    // An odd rest can't be split evenly, so the sides may differ by one pixel.
    EXPECT_LE(std::abs(left - right), 1) << left << " " << right;

    view.resize(760, 600);
    QCoreApplication::processEvents();
    // In a narrow window the column itself leaves no gap, so only its own margins keep the content
    // off the edge.
    EXPECT_EQ(view.column()->x(), 0);
    EXPECT_EQ(view.column()->width(), view.scrollArea()->viewport()->width());
    const QMargins insets = view.column()->layout()->contentsMargins();
    EXPECT_EQ(insets, QMargins(24, 24, 24, 24));

    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(&view, appearance);
        writeShot(view, scheme == platform::ColorScheme::dark ? QStringLiteral("module-detail-dark")
                                                              : QStringLiteral("module-detail-light"));
    }
}

TEST_F(ModuleDetailViewTest, theSavedTextsPageSwitchesTypingShortcutsAndEmojiTypingOn) {
    const auto model = makeModel();
    ModuleDetailView view(*model, TalvornModule::snippets);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_NE(view.findChild<SnippetsView*>(), nullptr);
    SnippetLibrary& library = model->snippetLibrary();
    EmojiTypingController& emoji = model->emojiTyping();
    ASSERT_FALSE(library.expansion().enabled) << "typing shortcuts start off";
    const SnippetExpansionTrigger trigger = library.expansion().trigger;

    // Pairs a row's object name with a reader of the state behind it, so one loop checks both
    // switches.
    const struct {
        const char* row;
        std::function<bool()> isOn;
    } switches[] = {
        {"typingShortcutsSwitch", [&library] { return library.expansion().enabled; }},
        {"emojiTypingSwitch", [&emoji] { return emoji.enabled(); }},
    };
    for (const auto& [name, isOn] : switches) {
        auto* row = view.findChild<V3OptionRow*>(QString::fromLatin1(name));
        ASSERT_NE(row, nullptr) << name;
        ASSERT_TRUE(row->isVisibleTo(&view)) << name;
        const bool before = isOn();
        // The click lands on the switch inside the row. The state was read just before, so the
        // check holds whichever way the switch started.
        QTest::mouseClick(row->findChild<KitSwitch*>(), Qt::LeftButton);
        EXPECT_EQ(isOn(), !before) << name;
        EXPECT_EQ(row->isChecked(), isOn()) << name;
    }
    EXPECT_EQ(library.expansion().trigger, trigger) << "the switch leaves the trigger as it was";
    // Stored, so the next launch expands too.
    const auto stored = model->settingsStore().defaults()->value(QString::fromLatin1(SnippetExpansionPreferences::key));
    ASSERT_TRUE(stored.has_value());
    // The stored bytes are parsed again, which covers writing and reading in one comparison.
    EXPECT_EQ(SnippetExpansionPreferences::fromJson(stored->toByteArray()), library.expansion());
    writeShot(view, QStringLiteral("module-detail-saved-texts"));
}

} // namespace
} // namespace talvorn::testing
