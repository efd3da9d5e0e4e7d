#include "TALVORN/shell/settings/SettingsView.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/settings/AdvancedSettings.h"
#include "TALVORN/shell/settings/BackgroundActivitySettings.h"
#include "TALVORN/shell/settings/GeneralSettings.h"
#include "TALVORN/shell/settings/PrivacySettings.h"
#include "TALVORN/shell/settings/SettingsPage.h"
#include "TALVORN/shell/shortcutspage/ShortcutManagerView.h"
#include "TALVORN/shell/shortcutspage/ShortcutRowView.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QLabel>
#include <QApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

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

// Why a control can't be used, where the user reads it: its own tip or description, or its row's hint.
QString reasonFor(const QWidget& control) {
    if (!control.toolTip().isEmpty())
        return control.toolTip();
    if (!control.accessibleDescription().isEmpty())
        return control.accessibleDescription();
    for (const QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        if (const auto* row = qobject_cast<const V3OptionRow*>(up))
            return row->hintText() ? row->hintText()->text() : QString();
    }
    return {};
}

// What a tab shows as it stands: the widgets visible in it, by class, with their texts.
QStringList shownIn(const QWidget& content) {
    QStringList shown;
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&content))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        shown.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':') + text);
    }
    return shown;
}

QString nameOf(const QWidget& control) {
    for (const QWidget* up = &control; up; up = up->parentWidget()) {
        if (const auto* row = qobject_cast<const V3OptionRow*>(up))
            return row->titleText()->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control); button && !button->text().isEmpty())
        return button->text();
    return control.accessibleName().isEmpty() ? control.objectName() : control.accessibleName();
}

// Every tab opens, and every control on it either acts (a switch or a segment saves what it shows) or
// is disabled with the reason beside it. The table names how many switches each tab must hold, so a
// tab that lost its rows fails too.
TEST(SettingsViewTest, everyTabOpensAndEachControlActsOrSaysWhyNot) {
    struct Case {
        SettingsTab tab;
        int leastSwitches;
    };
    SettingsTestModel app;
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    view.resize(SettingsView::idealWidth, SettingsView::idealHeight);
    view.show();
    // A control that opens a modal dialog fails here within seconds instead of hanging the run.
    QTimer watchdog;
    QStringList modals;
    QObject::connect(&watchdog, &QTimer::timeout, &view, [&modals] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modals << modal->windowTitle();
            modal->close();
        }
    });
    watchdog.start(200);
    for (const Case& row : {Case{SettingsTab::general, 1}, Case{SettingsTab::shortcuts, 0},
                            Case{SettingsTab::background, 4}, Case{SettingsTab::privacy, 0},
                            Case{SettingsTab::advanced, 0}}) {
        const QString tabName = SettingsView::tabItems()[*SettingsView::tabIndex(row.tab)].label;
        SCOPED_TRACE(tabName.toStdString());
        app.model->setSettingsTab(row.tab);
        for (int turn = 0; turn < 5; ++turn)
            QTest::qWait(1);
        QWidget* content = view.content(row.tab);
        ASSERT_NE(content, nullptr);
        ASSERT_EQ(view.tabs()->currentWidget(), content);
        ASSERT_TRUE(content->isVisible());

        int switches = 0;
        // KitSwitch carries no meta-object of its own, so a search by its type would find every button.
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            auto* control = dynamic_cast<KitSwitch*>(button);
            if (!control || !control->isVisibleTo(content))
                continue;
            ++switches;
            const QString name = nameOf(*control);
            if (!control->isEnabled()) {
                EXPECT_FALSE(reasonFor(*control).isEmpty()) << qPrintable(name) << " is disabled and says not why";
                continue;
            }
            const bool before = control->isChecked();
            const QVariantMap saved = app.defaults->persistentDomain();
            const int loginRequests = app.launchAtLogin->requestCount();
            control->click();
            QTest::qWait(5);
            const bool acted = app.defaults->persistentDomain() != saved ||
                               app.launchAtLogin->requestCount() != loginRequests;
            EXPECT_TRUE(acted) << qPrintable(name) << " flipped and nothing was saved or asked";
            EXPECT_NE(control->isChecked(), before) << qPrintable(name) << " snapped back";
            if (control->isEnabled() && control->isChecked() != before) {
                control->click();
                QTest::qWait(5);
                EXPECT_EQ(control->isChecked(), before) << qPrintable(name) << " does not turn back";
            }
        }
        EXPECT_GE(switches, row.leastSwitches);

        for (KitSegmentedControl* control : content->findChildren<KitSegmentedControl*>()) {
            if (!control->isVisibleTo(content) || !control->isEnabled())
                continue;
            const int before = control->currentIndex();
            const QVariantMap saved = app.defaults->persistentDomain();
            const QStringList shown = shownIn(*content);
            control->setCurrentIndex(before == 0 ? 1 : 0);
            QTest::qWait(5);
            // A setting saves its choice; a filter (which shortcuts to show) changes what the tab shows.
            EXPECT_TRUE(app.defaults->persistentDomain() != saved || shownIn(*content) != shown)
                << qPrintable(nameOf(*control)) << " chose and neither saved nor showed anything";
            control->setCurrentIndex(before);
        }

        for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(content) || dynamic_cast<KitSwitch*>(button))
                continue;
            if (!button->isEnabled()) {
                EXPECT_FALSE(reasonFor(*button).isEmpty())
                    << qPrintable(nameOf(*button)) << " is disabled and says not why";
            }
        }
    }
    EXPECT_TRUE(modals.isEmpty()) << qPrintable(modals.join(QStringLiteral(", ")));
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
