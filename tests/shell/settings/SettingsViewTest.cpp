#include "TALVORN/shell/settings/SettingsView.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/settings/AdvancedSettings.h"
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"
#include "TALVORN/shell/settings/GeneralSettings.h"
#include "TALVORN/shell/settings/PrivacySettings.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowView.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QScreen>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace talvorn::testing {
namespace {

TEST(SettingsViewTest, showsTheFiveTabsInOrderWithTheirContent) {
    SettingsTestModel app;
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    QStringList labels;
    for (int index = 0; index < view.tabs()->count(); ++index)
        labels.append(view.tabs()->tabText(index));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("General"), QStringLiteral("Shortcuts"),
                                   QStringLiteral("Background"), QStringLiteral("Privacy"),
                                   QStringLiteral("Advanced")}));
    EXPECT_NE(qobject_cast<GeneralSettings*>(view.content(SettingsTab::general)), nullptr);
    auto* shortcuts = dynamic_cast<SettingsPage*>(view.content(SettingsTab::shortcuts));
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_NE(shortcuts->findChild<ShortcutManagerView*>(), nullptr);
    EXPECT_NE(qobject_cast<BackgroundActivitySettings*>(view.content(SettingsTab::background)), nullptr);
    EXPECT_NE(qobject_cast<PrivacySettings*>(view.content(SettingsTab::privacy)), nullptr);
    EXPECT_NE(qobject_cast<AdvancedSettings*>(view.content(SettingsTab::advanced)), nullptr);
    for (const SettingsTab tab :
         {SettingsTab::menuBar, SettingsTab::windowOptions, SettingsTab::switcherOptions}) {
        EXPECT_EQ(SettingsView::tabIndex(tab), std::nullopt);
        EXPECT_EQ(view.content(tab), nullptr);
    }
}

TEST(SettingsViewTest, theSelectedTabIsTheModelsSettingsTabBothWays) {
    SettingsTestModel app;
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::general);
    app.model->setSettingsTab(SettingsTab::privacy);
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::privacy));

    QSignalSpy changes(app.model.get(), &AppModel::settingsTabChanged);
    view.tabs()->tabBar()->setCurrentIndex(*SettingsView::tabIndex(SettingsTab::advanced));
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::advanced);
    EXPECT_EQ(changes.count(), 1);

    app.model->setSettingsTab(SettingsTab::shortcuts);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::shortcuts));

    // A value the window has no tab for shows General, and the model follows.
    app.model->setSettingsTab(SettingsTab::windowOptions);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::general));
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::general);
}

TEST(SettingsViewTest, theSettingsActionOpensOneWindowAtTheModelsTabThatStopsShrinkingAt760By600) {
    SettingsTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    ASSERT_TRUE(bridge.openSettingsAction());

    app.model->setSettingsTab(SettingsTab::background);
    bridge.openSettingsAction()();
    QWidget* window = scenes.singleWindow(QStringLiteral("settings"));
    ASSERT_NE(window, nullptr);
    // 800 × 680 within what the screen leaves a window beside its frame.
    EXPECT_EQ(window->size(), QSize(800, 680).boundedTo(KitScreenFit::room(window->screen()->availableGeometry())));
    EXPECT_EQ(window->minimumSizeHint().expandedTo(window->minimumSize()), QSize(760, 600));
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs()->currentWidget(), view->content(SettingsTab::background));

    bridge.openSettingsAction()();
    EXPECT_EQ(scenes.singleWindow(QStringLiteral("settings")), window);
    EXPECT_EQ(window->findChildren<SettingsView*>().size(), 1);
}

TEST(SettingsViewTest, theShortcutsTabHoldsTheShortcutManagerAcrossItsColumnWithWholeRows) {
    SettingsTestModel app;
    app.model->setSettingsTab(SettingsTab::shortcuts);
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    view.resize(SettingsView::idealWidth, SettingsView::idealHeight);
    view.show();
    // Layout requests travel up one level per turn of the event loop.
    for (int turn = 0; turn < 10; ++turn)
        QTest::qWait(1);
    auto* tab = dynamic_cast<SettingsPage*>(view.content(SettingsTab::shortcuts));
    ASSERT_NE(tab, nullptr);
    auto* manager = tab->findChild<ShortcutManagerView*>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isVisible());
    EXPECT_EQ(manager->width(), tab->column()->width() - 2 * SettingsPage::padding);
    ASSERT_FALSE(manager->rows().empty());
    // Every row has the height its wrapped texts need: nothing is cut.
    for (const ShortcutRowView* row : manager->rows())
        EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << row->titleText()->text().toStdString();
}

TEST(SettingsViewTest, everyTabInLightAndDark) {
    SettingsTestModel app;
    (void)app.model->interfaceSettings().hideDestination(TalvornDestination::notes);
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    view.resize(SettingsView::idealWidth, SettingsView::idealHeight);
    view.show();
    for (const SettingsView::TabItem& item : SettingsView::tabItems()) {
        app.model->setSettingsTab(item.tab);
        QCoreApplication::processEvents();
        shootLightAndDark(view, QStringLiteral("settings-window-") + item.label.toLower());
    }
}

} // namespace
} // namespace talvorn::testing
