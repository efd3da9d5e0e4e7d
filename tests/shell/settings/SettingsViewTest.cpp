/*
 * Runs the settings window on fakes and checks its tabs, how it opens and closes, its layout, its
 * wording and that its controls work. The model's settings tab drives the view in these tests:
 * setting it switches the page, and choosing a tab in the bar writes it back. The helpers between
 * the tests read a page as a user would, turning visible widgets into names, reasons, groups and
 * texts that can be compared. Changes reach the widgets through the event loop, so tests that
 * measure or click let it turn first. The last test only takes pictures.
 */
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
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <ostream>

#include <QLabel>
#include <QApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QAccessible>
#include <QKeyEvent>
#include <QVBoxLayout>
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
    // dynamic_cast goes by the C++ type, so this holds whether or not SettingsPage has a
    // meta-object of its own.
    auto* shortcuts = dynamic_cast<SettingsPage*>(view.content(SettingsTab::shortcuts));
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_NE(shortcuts->findChild<ShortcutManagerView*>(), nullptr);
    EXPECT_NE(qobject_cast<BackgroundActivitySettings*>(view.content(SettingsTab::background)), nullptr);
    EXPECT_NE(qobject_cast<PrivacySettings*>(view.content(SettingsTab::privacy)), nullptr);
    EXPECT_NE(qobject_cast<AdvancedSettings*>(view.content(SettingsTab::advanced)), nullptr);
    // These values belong to the same enum but have no tab in this window. Both lookups must
    // answer with nothing, so a caller has to check the index before dereferencing it.
    for (const SettingsTab tab :
         {SettingsTab::menuBar, SettingsTab::windowOptions, SettingsTab::switcherOptions}) {
        EXPECT_EQ(SettingsView::tabIndex(tab), std::nullopt);
        EXPECT_EQ(view.content(tab), nullptr);
    }
}

// Escape closes the settings window as a desktop's settings window closes, and the tabs read as a
// named page tab list.
TEST(SettingsViewTest, escapeClosesTheWindowAndTheTabBarIsANamedPageTabList) {
    SettingsTestModel app;
    SceneBridge bridge;
    // The view sits inside a plain window, so the test shows that Escape closes the window around
    // the view and not just the view. The window owns the view through its layout and is destroyed
    // before the bridge and the model, which the view was built on.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new SettingsView(*app.model, bridge);
    layout->addWidget(view);
    window.show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(view->tabs()->tabBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->tabs())->text(QAccessible::Name), QStringLiteral("Settings"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, so the window's state can be checked without turning the
    // event loop. The key goes to the tab bar, a child deep in the window, and must still take
    // effect on the window.
    QCoreApplication::sendEvent(view->tabs()->tabBar(), &escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(SettingsViewTest, theSelectedTabIsTheModelsSettingsTabBothWays) {
    SettingsTestModel app;
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::general);
    // The model is set before the view exists, so no change signal can tell the view. It has to
    // read the model while it is being built.
    app.model->setSettingsTab(SettingsTab::privacy);
    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::privacy));

    QSignalSpy changes(app.model.get(), &AppModel::settingsTabChanged);
    // Here the change starts in the widget, as when a user picks a tab. The optional index can be
    // dereferenced because Advanced has a tab.
    view.tabs()->tabBar()->setCurrentIndex(*SettingsView::tabIndex(SettingsTab::advanced));
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::advanced);
    // Exactly one change: the view's answer to the model's signal must not set off a second.
    EXPECT_EQ(changes.count(), 1);

    app.model->setSettingsTab(SettingsTab::shortcuts);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::shortcuts));

    // A value the window has no tab for shows General, and the model follows.
    app.model->setSettingsTab(SettingsTab::windowOptions);
    EXPECT_EQ(view.tabs()->currentWidget(), view.content(SettingsTab::general));
    // The fallback is written back, so the model never stays on a value that the window does not
    // show.
    EXPECT_EQ(app.model->settingsTab(), SettingsTab::general);
}

TEST(SettingsViewTest, theSettingsActionOpensOneWindowAtTheModelsTabThatStopsShrinkingAt760By600) {
    SettingsTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    // An unset action has to stop the test here, since the next steps call it.
    ASSERT_TRUE(bridge.openSettingsAction());

    app.model->setSettingsTab(SettingsTab::background);
    // The first pair of parentheses fetches the action and the second runs it.
    bridge.openSettingsAction()();
    QWidget* window = scenes.singleWindow(QStringLiteral("settings"));
    ASSERT_NE(window, nullptr);
    // 800 × 680 within what the screen leaves a window beside its frame.
    EXPECT_EQ(window->size(), QSize(800, 680).boundedTo(KitScreenFit::room(window->screen()->availableGeometry())));
    // The larger of the layout's hint and the set minimum is taken for width and height
    // separately. The limit may therefore come from either one, but neither may go beyond 760 by
    // 600.
    EXPECT_EQ(window->minimumSizeHint().expandedTo(window->minimumSize()), QSize(760, 600));
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs()->currentWidget(), view->content(SettingsTab::background));

    // Opening again must bring back the same window with its single view, not build a second one.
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
    // The manager fills the column apart from the padding on its left and right, hence twice the
    // padding.
    EXPECT_EQ(manager->width(), tab->column()->width() - 2 * SettingsPage::padding);
    // Without a row the loop below would check nothing and still pass.
    ASSERT_FALSE(manager->rows().empty());
    // Every row has the height its wrapped texts need: nothing is cut.
    for (const ShortcutRowView* row : manager->rows())
        EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << row->titleText()->text().toStdString();
}

// Why a control can't be used, where the user reads it: its own tip or description, or its row's hint.
QString reasonFor(const QWidget& control) {
    // The first source with text wins: a tooltip hides a description, and either hides the row's
    // hint.
    if (!control.toolTip().isEmpty())
        return control.toolTip();
    if (!control.accessibleDescription().isEmpty())
        return control.accessibleDescription();
    for (const QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        // The nearest row settles the answer even when it has no hint. The result is then empty,
        // which the callers treat as a failure, and no outer row is asked.
        if (const auto* row = qobject_cast<const V3OptionRow*>(up))
            return row->hintText() ? row->hintText()->text() : QString();
    }
    return {};
}

// What a tab shows as it stands: the widgets visible in it, by class, with their texts.
QStringList shownIn(const QWidget& content) {
    QStringList shown;
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        // Visibility is judged relative to the content, so it does not matter whether the window
        // around it is on screen.
        if (!widget->isVisibleTo(&content))
            continue;
        // The text stays empty for widgets that are neither labels nor buttons. They are still
        // listed by class, so one that appears or disappears changes the result.
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        // A label reading Updates gives QLabel:Updates. A class without its own meta-object is
        // listed under the nearest base that has one.
        shown.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(':') + text);
    }
    return shown;
}

// Names a control for failure messages. The title of the row around it comes first, because a
// switch in a row often has no text of its own; then come the button's text, the accessible name
// and, last, the object name.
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
        // A lower bound, not an exact count. Disabled switches count towards it, hidden ones do
        // not.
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
    // A modal dialog runs its own event loop inside the click that opened it, and this timer still
    // fires there. Closing the dialog lets the click return, and its title is kept for the check
    // at the end.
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
        // The label is looked up by tab index, so tabItems has to run in the same order as the
        // tabs.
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
            // Counted before the enabled check, so a switch that is disabled with a reason still
            // shows that its row is there.
            ++switches;
            const QString name = nameOf(*control);
            if (!control->isEnabled()) {
                EXPECT_FALSE(reasonFor(*control).isEmpty()) << qPrintable(name) << " is disabled and says not why";
                continue;
            }
            const bool before = control->isChecked();
            // Both records are taken before the click, because a switch may act in either of two
            // ways: by saving to the defaults, or by asking the launch-at-login fake, which only
            // raises the request count.
            const QVariantMap saved = app.defaults->persistentDomain();
            const int loginRequests = app.launchAtLogin->requestCount();
            control->click();
            QTest::qWait(5);
            const bool acted = app.defaults->persistentDomain() != saved ||
                               app.launchAtLogin->requestCount() != loginRequests;
            EXPECT_TRUE(acted) << qPrintable(name) << " flipped and nothing was saved or asked";
            // Read after the wait, so a switch that flips at first and is then set back by its
            // model fails too.
            EXPECT_NE(control->isChecked(), before) << qPrintable(name) << " snapped back";
            // The second click runs only if the first one held and left the switch usable. It also
            // restores the earlier state, so later controls and tabs are not tested under a
            // changed setting.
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
            // Picks an index that differs from the current one: 0 goes to 1, and any other, such
            // as 2, goes to 0.
            control->setCurrentIndex(before == 0 ? 1 : 0);
            QTest::qWait(5);
            // A setting saves its choice; a filter (which shortcuts to show) changes what the tab shows.
            EXPECT_TRUE(app.defaults->persistentDomain() != saved || shownIn(*content) != shown)
                << qPrintable(nameOf(*control)) << " chose and neither saved nor showed anything";
            // Puts the earlier choice back, so a filter does not hide widgets from the checks that
            // follow.
            control->setCurrentIndex(before);
        }

        // The remaining buttons are not clicked here; they only owe a reason when disabled.
        // Switches are skipped because the first loop has dealt with them.
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(content) || dynamic_cast<KitSwitch*>(button))
                continue;
            if (!button->isEnabled()) {
                EXPECT_FALSE(reasonFor(*button).isEmpty())
                    << qPrintable(nameOf(*button)) << " is disabled and says not why";
            }
        }
    }
    // Even a dialog without a title leaves an entry, so the list is empty only if the watchdog
    // found no modal at all.
    EXPECT_TRUE(modals.isEmpty()) << qPrintable(modals.join(QStringLiteral(", ")));
}

// One group of a settings tab as a user reads it: its title, its note and its rows' titles, top to
// bottom.
struct ShownGroup {
    QString title;
    // Empty when the group shows no note, which is not the same as a note with empty text.
    std::optional<QString> note;
    QStringList rows;

    // Compares title, note and rows, with the rows in order. Comparing two lists of groups relies
    // on it.
    friend bool operator==(const ShownGroup&, const ShownGroup&) = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print a mismatch as
// readable groups, each starting on a new line with its rows indented below.
std::ostream& operator<<(std::ostream& out, const ShownGroup& group) {
    out << '\n' << group.title.toStdString();
    if (group.note)
        out << " (" << group.note->toStdString() << ')';
    for (const QString& row : group.rows)
        out << "\n  " << row.toStdString();
    return out;
}

// The top edge of a widget in the coordinates of another. mapTo requires `within` to be an
// ancestor of `widget`.
int topIn(const QWidget& widget, const QWidget& within) {
    return widget.mapTo(&within, QPoint(0, 0)).y();
}

// The groups a tab shows, in the order they stand on it, each with the rows shown in it.
QList<ShownGroup> shownGroups(const QWidget& content) {
    QList<const V3OptionGroup*> groups;
    // The group declares no meta-object of its own, so it is told by its type, not by findChildren.
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        if (const auto* group = dynamic_cast<const V3OptionGroup*>(widget); group && group->isVisibleTo(&content))
            groups.append(group);
    }
    // findChildren follows the object tree, not the screen, so the groups are sorted by their top
    // edge: tops of 300 and 40 come out as 40, then 300. The sort is stable, so groups at equal
    // height keep their tree order.
    std::stable_sort(groups.begin(), groups.end(), [&content](const QWidget* left, const QWidget* right) {
        return topIn(*left, content) < topIn(*right, content);
    });
    QList<ShownGroup> shown;
    for (const V3OptionGroup* group : groups) {
        QList<const V3OptionRow*> rows;
        for (const V3OptionRow* row : group->findChildren<V3OptionRow*>()) {
            if (row->isVisibleTo(group))
                rows.append(row);
        }
        // Row positions are measured from their own group, which is enough to order them within
        // it.
        std::stable_sort(rows.begin(), rows.end(), [group](const QWidget* left, const QWidget* right) {
            return topIn(*left, *group) < topIn(*right, *group);
        });
        ShownGroup entry{group->titleText()->text(), std::nullopt, {}};
        // A note that exists but is hidden counts as no note, since the user can't read it.
        if (group->noteText() && group->noteText()->isVisibleTo(group))
            entry.note = group->noteText()->text();
        for (const V3OptionRow* row : rows)
            entry.rows.append(row->titleText()->text());
        shown.append(entry);
    }
    return shown;
}

// Every text a tab shows or tells on hover.
QStringList textsIn(const QWidget& content) {
    QStringList texts;
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&content))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts.append(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts.append(button->text());
        texts.append(widget->toolTip());
        texts.append(widget->accessibleName());
        texts.append(widget->accessibleDescription());
    }
    // Widgets without a tooltip, name or description hand back empty strings. Dropping them leaves
    // only real wording to search.
    texts.removeAll(QString());
    return texts;
}

// Each tab holds exactly the groups and rows of this table, in its order: a row that went missing
// fails, and so does one that appeared without being listed. The model has every controller a tab
// reads, a keep-awake rule, and permissions the session did not give, so every row that can show
// shows. The Shortcuts tab lists the registered shortcuts, which its own tests read. Rows TALVORN has
// beyond the tabs' lists are marked where they stand.
TEST(SettingsViewTest, eachTabHoldsEveryGroupAndRowOfItsListInOrder) {
    // Declared before the model because the lambda runs while the model is being built and moves
    // these fakes into its platform. It is also destroyed after the model.
    PowerFakes power;
    SettingsTestModel app(std::nullopt, {}, [&power](platform::Platform& platform) {
        // The readings have to be in place before the next line moves the whole set away.
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        platform.audio = std::make_shared<platform::FakeAudioSystem>();
    });
    app.model->switchOnModules();
    ASSERT_NE(app.model->clipboard(), nullptr);
    ASSERT_NE(app.model->keepAwakeTriggers(), nullptr);
    ASSERT_NE(app.model->fileRules(), nullptr);
    ASSERT_NE(app.model->agentActivity(), nullptr);
    ASSERT_NE(app.model->sleepDiagnostics(), nullptr);
    ASSERT_NE(app.model->audioDevices(), nullptr);
    ASSERT_NE(app.model->media(), nullptr);
    KeepAwakeRule rule;
    rule.name = QStringLiteral("Docked");
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    rule.maximumMinutes = 120;
    // A refused rule stops the test here, where the cause is plain, instead of showing up later as
    // a difference in the table.
    ASSERT_TRUE(app.model->keepAwakeTriggers()->saveRule(rule));
    // The platform hands out the trust facility by its general type, and setTrusted is called on
    // the fake. static_cast does not check the type, so this line depends on the test model
    // installing that fake.
    static_cast<platform::FakeAccessibilityTrust&>(*app.platform.accessibilityTrust).setTrusted(false);
    app.model->setWindowPermission(ModulePermissionState::required);
    for (const platform::SystemPermission permission :
         {platform::SystemPermission::screenRecording, platform::SystemPermission::camera,
          platform::SystemPermission::microphone})
        app.permissions->setStatus(permission, platform::PermissionStatus::notDetermined);

    const std::optional<QString> none;
    // The expected wording is spelled out, except for the sidebar note, which is taken from
    // GeneralSettings; a change to that text does not fail here. Shortcuts has no entry and gets
    // only the wording check after the loop.
    const struct {
        SettingsTab tab;
        QList<ShownGroup> groups;
    } table[] = {
        {SettingsTab::general,
         {{QStringLiteral("Updates"), none, {QStringLiteral("Check for updates automatically")}},
          // TALVORN's own: the desktop's autostart entry.
          {QStringLiteral("Startup"), none, {QStringLiteral("Open at login")}},
          {QStringLiteral("Getting started"), none, {QStringLiteral("Welcome tour")}},
          {QStringLiteral("On this computer"), QStringLiteral("Measured on this computer; none of it is sent anywhere."),
           {QStringLiteral("TALVORN right now")}},
          // No haptic feedback group: nothing here can tap.
          {QStringLiteral("Sidebar"), GeneralSettings::sidebarNote(false), {QStringLiteral("All tools are shown")}}}},
        {SettingsTab::background,
         {{QStringLiteral("Monitoring"),
           none,
           {QStringLiteral("Battery monitoring"), QStringLiteral("System sampling"), QStringLiteral("Window controls"),
            QStringLiteral("Window Switcher")}},
          {QStringLiteral("Recording and watching"),
           none,
           {QStringLiteral("Clipboard history"), QStringLiteral("Keep Awake rules"), QStringLiteral("Folder rules"),
            QStringLiteral("Follow Claude Code and Codex"), QStringLiteral("Sleep history")}},
          {QStringLiteral("Devices and surfaces"),
           QStringLiteral("Tools you open yourself (capture, file tools, storage, apps) do nothing in the background."),
           {QStringLiteral("Switch to my speakers automatically"), QStringLiteral("Switch to my microphone automatically"),
            QStringLiteral("Show what's playing"), QStringLiteral("Island")}}}},
        {SettingsTab::privacy,
         {{QStringLiteral("Permissions"),
           QStringLiteral("TALVORN asks for a permission only when you use the feature that needs it."),
           {QStringLiteral("Input control"), QStringLiteral("Screen Recording"), QStringLiteral("Camera"),
            QStringLiteral("Microphone")}},
          {QStringLiteral("Your data"),
           none,
           {QStringLiteral("Everything TALVORN measures and saves stays on this computer."),
            QStringLiteral("It goes online only for the features you use"), QStringLiteral("Data folder")}}}},
        {SettingsTab::advanced,
         {{QStringLiteral("Backup"), none, {QStringLiteral("Import, export & recovery")}},
          {QStringLiteral("Troubleshooting"),
           QStringLiteral("Safe Mode starts TALVORN with every background feature off."),
           {QStringLiteral("Diagnostics"), QStringLiteral("Safe Mode")}},
          {QStringLiteral("Help and community"), none, {QStringLiteral("Help Center"), QStringLiteral("Discord")}},
          {QStringLiteral("About"), none, {QStringLiteral("Acknowledgements")}}}},
    };

    SceneBridge bridge;
    SettingsView view(*app.model, bridge);
    view.resize(SettingsView::idealWidth, SettingsView::idealHeight);
    view.show();
    // Another system's names, keys and places, in what any tab shows.
    static const QRegularExpression foreign(QStringLiteral(
        R"(\bMac\b|macOS|\bFinder\b|\bDock\b|\bAirDrop\b|Accessibility access|System Settings|\bnotch\b|)"
        R"([\x{2318}\x{2325}\x{2303}])"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& entry : table) {
        const QString tabName = SettingsView::tabItems()[*SettingsView::tabIndex(entry.tab)].label;
        SCOPED_TRACE(tabName.toStdString());
        app.model->setSettingsTab(entry.tab);
        // Layout requests travel up one level per turn of the event loop.
        for (int turn = 0; turn < 10; ++turn)
            QTest::qWait(1);
        QWidget* content = view.content(entry.tab);
        ASSERT_NE(content, nullptr);
        // A mismatch is recorded without ending the test, so the wording check and the remaining
        // tabs still run. Missing content does end it, because the helpers take a reference.
        EXPECT_EQ(shownGroups(*content), entry.groups);
        // The pattern matches whole words in any letter case. The rule named Docked passes, for
        // example, because no word boundary follows its first four letters, while the word Dock on
        // its own would fail.
        for (const QString& text : textsIn(*content))
            EXPECT_FALSE(foreign.match(text).hasMatch()) << qPrintable(text);
    }
    // Nothing is measured on this tab, so one pass over the pending events is enough before its
    // texts are read.
    for (const SettingsTab tab : {SettingsTab::shortcuts}) {
        app.model->setSettingsTab(tab);
        QCoreApplication::processEvents();
        for (const QString& text : textsIn(*view.content(tab)))
            EXPECT_FALSE(foreign.match(text).hasMatch()) << qPrintable(text);
    }
}

// The doorways of the Advanced tab each reach what they name: the help centre and the community
// server in the browser, the other windows by their names.
TEST(SettingsViewTest, theAdvancedDoorwaysOpenWhatTheyName) {
    SettingsTestModel app;
    QStringList windows;
    QList<QUrl> links;
    // Both callbacks only note what they are given, so no window or browser opens. The lists are
    // declared before the tab and so outlive the callbacks that refer to them.
    AdvancedSettings tab(
        *app.model, [&windows](const QString& identifier) { windows.append(identifier); },
        [&links](const QUrl& address) { links.append(address); });
    // These two buttons are found by object name, so renaming one fails here. The order of the
    // clicks is the order expected in the list of windows below.
    for (const char* name : {"open-configuration", "open-diagnostics"}) {
        auto* button = tab.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    tab.acknowledgementsButton()->click();
    EXPECT_EQ(windows, (QStringList{QStringLiteral("configuration"), QStringLiteral("diagnostics"),
                                    QStringLiteral("acknowledgements")}));
    tab.helpCenterButton()->click();
    tab.communityButton()->click();
    // Guards the indexing below. The help link comes first because its button is clicked first,
    // and only scheme and host are compared, so the rest of an address may change freely.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(links[0].host(), QStringLiteral("talvorn.app"));
    EXPECT_EQ(links[1].host(), QStringLiteral("discord.gg"));
    EXPECT_EQ(tab.helpCenterButton()->text(), QStringLiteral("Open"));
    EXPECT_EQ(tab.communityButton()->text(), QStringLiteral("Join"));
}

// Makes pictures for a person to look at and compares nothing itself.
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
        // The label is put in lower case for the file name, so General gives
        // settings-window-general-dark and settings-window-general-light. The helper leaves the
        // view light, so each tab starts from the same appearance.
        shootLightAndDark(view, QStringLiteral("settings-window-") + item.label.toLower());
    }
}

} // namespace
} // namespace talvorn::testing
