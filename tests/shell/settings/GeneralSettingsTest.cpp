/*
 * Drives a settings tab through real widgets and checks that its sidebar group and startup group
 * follow the model underneath. Each test builds its own SettingsTestModel first and the tab on top
 * of it, so the tab is also destroyed before the model it refers to. Changes come either from
 * mouse clicks or from direct calls on the model's interface settings and fakes, and the results
 * are read back from rows, notes and dividers. Tests that click size and show the tab first, then
 * let pending events run.
 */
#include "TALVORN/shell/settings/GeneralSettings.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

// Keeps the rows' own order, so one comparison against a list checks count, order and wording
// together.
QStringList sidebarTitles(const GeneralSettings& tab) {
    QStringList titles;
    for (const V3OptionRow* row : tab.sidebarRows())
        titles.append(row->titleText()->text());
    return titles;
}

// Lays out what was added or replaced, so a click lands where the control is drawn.
void settle() {
    QCoreApplication::processEvents();
}

// Gives null when the row carries another kind of control, such as a symbol or a button; the
// callers hand the result straight to a click, so they use it only on the login row.
KitSwitch* switchOf(V3OptionRow* row) {
    return dynamic_cast<KitSwitch*>(row->control());
}

TEST(GeneralSettingsTest, withNothingHiddenTheSidebarGroupSaysAllToolsAreShown) {
    SettingsTestModel app;
    GeneralSettings tab(*app.model);
    ASSERT_EQ(sidebarTitles(tab), QStringList{QStringLiteral("All tools are shown")});
    // Index 0 is valid here because the assertion above ends the test unless there is exactly one
    // row.
    auto* check = dynamic_cast<SymbolTile*>(tab.sidebarRows().at(0)->control());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(tab.sidebarGroup()->noteText()->text(), GeneralSettings::sidebarNote(false));
    EXPECT_TRUE(GeneralSettings::sidebarNote(false).contains(QStringLiteral("or hide it")));
}

TEST(GeneralSettingsTest, hiddenToolsAreListedInTheOrderHiddenAndShowBringsThemBack) {
    SettingsTestModel app;
    InterfaceSettings& interface = app.model->interfaceSettings();
    GeneralSettings tab(*app.model);
    tab.resize(800, 600);
    tab.show();
    settle();

    // value_or(false) makes an absent result count as a refusal, and the assertion stops the test,
    // since every check below needs both tools hidden. The titles are then read without running
    // events, so the rows have to follow the model within the call itself.
    ASSERT_TRUE(interface.hideDestination(TalvornDestination::timer).value_or(false));
    ASSERT_TRUE(interface.hideDestination(TalvornDestination::battery).value_or(false));
    EXPECT_EQ(sidebarTitles(tab), (QStringList{QStringLiteral("Timer"), QStringLiteral("Battery")}));
    EXPECT_EQ(tab.sidebarRows().at(0)->hintText()->text(), QStringLiteral("Hidden from the sidebar"));
    // Dividers are counted between rows: two rows give one, and the single row left after the
    // first click gives none.
    EXPECT_EQ(tab.sidebarDividerCount(), 1);
    EXPECT_EQ(tab.sidebarGroup()->noteText()->text(), GeneralSettings::sidebarNote(true));
    shootLightAndDark(tab, QStringLiteral("settings-general-hidden-tools"));

    auto* show = dynamic_cast<KitBorderedButton*>(tab.sidebarRows().at(0)->control());
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("Show"));
    QTest::mouseClick(show, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The list was timer, battery; showing the timer must take out that entry alone and leave
    // battery.
    EXPECT_EQ(interface.preferences().hiddenDestinations,
              QList<TalvornDestination>{TalvornDestination::battery});
    EXPECT_EQ(sidebarTitles(tab), QStringList{QStringLiteral("Battery")});
    EXPECT_EQ(tab.sidebarDividerCount(), 0);

    // The remaining row needs its final geometry before the next click, which QTest aims at the
    // middle of the widget.
    settle();
    // The control is fetched again instead of reusing the earlier pointer, because the first row
    // now stands for Battery.
    QTest::mouseClick(tab.sidebarRows().at(0)->control(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebarTitles(tab), QStringList{QStringLiteral("All tools are shown")});
}

TEST(GeneralSettingsTest, noRowForHapticFeedbackWhichNoLinuxTouchpadGives) {
    SettingsTestModel app;
    GeneralSettings tab(*app.model);
    const QList<KitText*> texts = tab.findChildren<KitText*>();
    // Without this check an empty list would let the loop pass having compared nothing.
    ASSERT_FALSE(texts.isEmpty());
    for (const KitText* text : texts)
        EXPECT_FALSE(text->text().contains(QStringLiteral("aptic"))) << text->text().toStdString();
}

TEST(GeneralSettingsTest, openAtLoginFollowsTheDesktopAndShowsWhyASwitchFailed) {
    SettingsTestModel app;
    GeneralSettings tab(*app.model);
    tab.resize(800, 600);
    tab.show();
    settle();
    ASSERT_NE(tab.loginRow(), nullptr);
    EXPECT_EQ(tab.loginRow()->titleText()->text(), QStringLiteral("Open at login"));
    EXPECT_FALSE(tab.loginRow()->isChecked());

    QTest::mouseClick(switchOf(tab.loginRow()), Qt::LeftButton);
    EXPECT_TRUE(app.launchAtLogin->isEnabled());
    EXPECT_TRUE(tab.loginRow()->isChecked());
    EXPECT_EQ(tab.loginGroup()->noteText(), nullptr);

    const QString failure = QStringLiteral("TALVORN could not stop opening at login: the disk is full.");
    app.launchAtLogin->setFailure(platform::PlatformError{failure});
    settle();
    // The login entry is on, so this click asks for off, and the failure set above makes that
    // request fail. Both the fake and the row must therefore still read on, with the failure text
    // as the group's note.
    QTest::mouseClick(switchOf(tab.loginRow()), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.launchAtLogin->isEnabled());
    EXPECT_TRUE(tab.loginRow()->isChecked()) << "a refused switch shows the state that holds";
    ASSERT_NE(tab.loginGroup()->noteText(), nullptr);
    EXPECT_EQ(tab.loginGroup()->noteText()->text(), failure);

    // Switched off in the desktop's own settings meanwhile: the next showing reads it again.
    app.launchAtLogin->setFailure(std::nullopt);
    app.launchAtLogin->setState(false);
    // Calling show() on a visible widget does nothing in Qt, so the tab is hidden first to get a
    // real second showing.
    tab.hide();
    tab.show();
    settle();
    EXPECT_FALSE(tab.loginRow()->isChecked());
}

TEST(GeneralSettingsTest, withoutLaunchAtLoginThereIsNoStartupGroup) {
    SettingsTestModel app;
    // Dropped before the tab is constructed, because both accessors are read straight afterwards
    // with no events in between.
    app.platform.launchAtLogin.reset();
    GeneralSettings tab(*app.model);
    EXPECT_EQ(tab.loginRow(), nullptr);
    EXPECT_EQ(tab.loginGroup(), nullptr);
}

} // namespace
} // namespace talvorn::testing
