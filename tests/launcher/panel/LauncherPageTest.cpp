#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "TALVORN/kit/V3SwitchTile.h"
#include "TALVORN/launcher/panel/LauncherPage.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Reports each shortcut it is given as active and drops the callbacks, so a choice on the page
// succeeds without claiming keys from the desktop the tests run on.
class QuietRegistry final : public GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return {}; }
    void setOnShortcut(ShortcutCallback) override {}
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, KeyboardShortcut>& assignments) override {
        QMap<QString, GlobalHotKeyRegistrationState> states;
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            states.insert(it.key(), GlobalHotKeyRegistrationState::active);
        return states;
    }
    void unregisterAll() override {}
};

// The controller's index callback counts in refreshes, so that member is declared before it. The
// pages are locals of the tests and are gone before the controller they refer to.
struct LauncherPageTest : ::testing::Test {
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    int refreshes = 0;
    LauncherController launcher{LauncherController::Dependencies{
        defaults, std::make_unique<QuietRegistry>(),
        [this](bool, bool) {
            ++refreshes;
            LauncherResult app;
            app.id = QStringLiteral("app.xterm");
            app.title = QStringLiteral("XTerm");
            app.kind = QStringLiteral("Application");
            app.category = LauncherCategory::applications;
            // One app is enough for the index to count as filled, and it gives the "1 apps" the
            // page shows.
            return QList<LauncherEntry>{LauncherEntry(app, {})};
        },
        {}, {}, QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}}};
    QList<bool> recordings;
    QList<QUrl> opened;

    // A refresh the page started reads this fixture on a worker: it ends before the fixture does.
    void TearDown() override {
        ASSERT_TRUE(testing::waitUntil([&] { return !launcher.isIndexing(); }, 5000)) << "the index refresh never ended";
    }

    // The page isn't shown yet, so a test can change the preferences first. Opened folders and
    // recording changes are only noted in the fixture's lists; no file manager starts.
    std::unique_ptr<LauncherPage> make() {
        LauncherPage::Dependencies dependencies{launcher, *defaults, [this](bool on) { recordings.append(on); }, {},
                                                [this](const QUrl& folder) { opened.append(folder); }};
        auto page = std::make_unique<LauncherPage>(
            V3PageDestination{QStringLiteral("launcher"), QStringLiteral("Launcher"), QStringLiteral("magnifyingglass"), {}},
            std::move(dependencies));
        page->resize(1000, 1100);
        return page;
    }

    // Gives the first child of that type with exactly this text, or null. Hidden children are
    // found as well, so a hit proves that the widget exists, not that it can be seen; the tests
    // ask isVisibleTo() for that.
    template <class T>
    static T* find(QWidget& root, const QString& text) {
        for (T* widget : root.findChildren<T*>()) {
            if constexpr (std::is_same_v<T, KitText>) {
                if (widget->text() == text)
                    return widget;
            } else if (widget->text() == text) {
                return widget;
            }
        }
        return nullptr;
    }
};

TEST_F(LauncherPageTest, WithoutAShortcutThePageOffersThreeAndTheChosenOneIsStored) {
    auto page = make();
    page->show();
    // The page found an empty index when it was shown. Waiting for the end of the refresh as well
    // lets the app count below be relied on.
    ASSERT_TRUE(testing::waitUntil([&] { return refreshes == 1 && !launcher.isIndexing(); })) << "no apps yet: one refresh";
    EXPECT_NE(find<KitText>(*page, QStringLiteral("Pick a shortcut")), nullptr);
    EXPECT_NE(find<KitText>(*page, QStringLiteral("Choose the keys that open it. Alt+Space is a common choice.")), nullptr);
    testing::writeShot(*page, QStringLiteral("launcher-page-light"));

    KitBorderedButton* second = find<KitBorderedButton>(*page, QStringLiteral("Use Shift+Super+Space"));
    ASSERT_NE(second, nullptr);
    second->click();
    ASSERT_TRUE(launcher.preferences().shortcut);
    EXPECT_EQ(launcher.preferences().shortcut->keyCode, 49u);
    // The key the label calls Super is stored as the command modifier.
    EXPECT_EQ(launcher.preferences().shortcut->modifiers.rawValue, ShortcutModifiers::shift | ShortcutModifiers::command);
    EXPECT_NE(find<KitText>(*page, QStringLiteral("Press Shift+Super+Space anywhere")), nullptr);
    // The button is hidden, not deleted, so the pointer taken before the click can still be asked.
    EXPECT_FALSE(second->isVisibleTo(page.get())) << "the suggestions go once a shortcut is set";
    EXPECT_NE(find<KitText>(*page, QStringLiteral("1 apps, TALVORN, files, maths and more. All on this computer.")), nullptr);

    // A source tile writes its switch through the controller; the emoji card follows the emoji switch.
    V3SwitchTile* emoji = nullptr;
    // A tile keeps its label in a title widget of its own, so the loop compares that text and
    // find() isn't used.
    for (V3SwitchTile* tile : page->findChildren<V3SwitchTile*>()) {
        if (tile->titleText()->text() == QLatin1String("Emoji"))
            emoji = tile;
    }
    ASSERT_NE(emoji, nullptr);
    EXPECT_TRUE(emoji->isChecked());
    KitText* emojiCardTitle = find<KitText>(*page, QStringLiteral("Emoji shortcut"));
    ASSERT_NE(emojiCardTitle, nullptr);
    EXPECT_TRUE(emojiCardTitle->isVisibleTo(page.get()));
    // Sends the signal by hand: this runs what the page connected to it but doesn't flip the
    // tile's own checked state.
    emit emoji->toggled(false);
    EXPECT_FALSE(launcher.preferences().emoji);
    EXPECT_FALSE(emojiCardTitle->isVisibleTo(page.get()));

    KitEnvironment::setAppearance(page.get(), testing::darkAppearance());
    testing::writeShot(*page, QStringLiteral("launcher-page-dark"));
    // Back to the light look, so that the rest of the test runs as it began.
    KitEnvironment::setAppearance(page.get(), testing::lightAppearance());

    // A second showing with apps found starts no refresh.
    page->hide();
    page->show();
    EXPECT_FALSE(launcher.isIndexing());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(LauncherPageTest, QuicklinksAreEditedAddedAndRemovedThroughTheController) {
    // Exactly three links give the sheet a known size: three rows of three fields make the 9
    // counted below.
    launcher.updatePreferences([](LauncherPreferences& p) { p.quicklinks.resize(3); });
    // A copy, not a reference: the ids are compared after the controller's own list has changed.
    const QList<LauncherQuicklink> before = launcher.preferences().quicklinks;
    auto page = make();
    page->show();
    // Sections are picked by their place in the list, so the sheet's title is checked next to
    // catch a changed order.
    page->page()->choose(LauncherPage::sections().at(3));
    ASSERT_TRUE(page->page()->sheet());
    EXPECT_EQ(page->page()->sheet()->title, QStringLiteral("Quicklinks"));
    QList<QLineEdit*> fields = page->page()->sheetFrame()->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 9);

    // 500 pasted characters keep their first 300; the field keeps the focus while typing goes on.
    fields[0]->setFocus();
    // With the old name selected, the first key replaces it; otherwise the new letters would be
    // added to it.
    fields[0]->selectAll();
    // Each key is an edit of its own that goes through the controller, 500 in a row, so a page
    // that rebuilt its rows on a change would lose the field halfway.
    QTest::keyClicks(fields[0], QString(500, QLatin1Char('n')));
    EXPECT_EQ(launcher.preferences().quicklinks.first().name, QString(300, QLatin1Char('n')));
    // Compares the widgets themselves, not their text: a rebuilt row would have another address.
    EXPECT_EQ(page->page()->sheetFrame()->findChildren<QLineEdit*>().first(), fields[0]) << "the row was kept";
    testing::writeShot(*page->page()->sheetFrame(), QStringLiteral("launcher-quicklinks-sheet"));

    // Removing the second keeps the first and third in order; adding appends "New".
    QList<V3IconButton*> removes = page->page()->sheetFrame()->findChildren<V3IconButton*>();
    // At least three, as the frame may hold other icon buttons too. The buttons are taken to come
    // in the order of the rows, so index 1 belongs to the second link.
    ASSERT_GE(removes.size(), 3);
    removes[1]->click();
    ASSERT_EQ(launcher.preferences().quicklinks.size(), 2);
    // With the second link gone, the former third has moved from index 2 to 1; its id shows that
    // the right one was removed.
    EXPECT_EQ(launcher.preferences().quicklinks.at(1).id, before.at(2).id);
    find<KitBorderedButton>(*page->page()->sheetFrame(), QStringLiteral("Add Quicklink"))->click();
    ASSERT_EQ(launcher.preferences().quicklinks.size(), 3);
    EXPECT_EQ(launcher.preferences().quicklinks.last().name, QStringLiteral("New"));
    EXPECT_EQ(launcher.preferences().quicklinks.last().keyword, QStringLiteral("new"));
    // Only the end of the template is checked: the search path and the {query} placeholder.
    EXPECT_TRUE(launcher.preferences().quicklinks.last().urlTemplate.endsWith(QStringLiteral("/search?q={query}")));
}

TEST_F(LauncherPageTest, TheScriptsSheetSwitchesScriptsAndOpensTheFolder) {
    auto page = make();
    page->show();
    page->page()->choose(LauncherPage::sections().at(4));
    ASSERT_TRUE(page->page()->sheet());
    EXPECT_EQ(page->page()->sheet()->title, QStringLiteral("Scripts"));
    testing::writeShot(*page->page()->sheetFrame(), QStringLiteral("launcher-scripts-sheet"));
    // The click goes to the callback given in make(), which notes the folder's address in opened.
    find<KitBorderedButton>(*page->page()->sheetFrame(), QStringLiteral("Open Scripts Folder"))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("/TALVORN/Scripts")));
    // The folder must exist by the time the callback has been told of it, since a file manager
    // can't show one that doesn't.
    EXPECT_TRUE(QFileInfo(opened.first().toLocalFile()).isDir()) << "the folder is made before it is shown";
}

} // namespace
} // namespace talvorn
