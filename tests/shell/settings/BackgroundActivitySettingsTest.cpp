#include "TALVORN/shell/settings/BackgroundActivitySettings.h"

#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

TEST(BackgroundActivitySettingsTest, monitoringListsTheFourModuleSwitchesWithTheirHints) {
    SettingsTestModel app;
    BackgroundActivitySettings tab(*app.model);
    EXPECT_EQ(tab.introText()->text(),
              QStringLiteral(
                  "Everything that works without being asked, and how. Switch off what you don't need."));
    const QStringList expected = {QStringLiteral("Battery monitoring"), QStringLiteral("System sampling"),
                                  QStringLiteral("Window controls"), QStringLiteral("Window Switcher")};
    ASSERT_EQ(tab.moduleRows().size(), std::size_t(4));
    for (std::size_t index = 0; index < tab.moduleRows().size(); ++index)
        EXPECT_EQ(tab.moduleRows()[index]->titleText()->text(), expected.at(qsizetype(index)));
    EXPECT_EQ(tab.moduleRows()[2]->hintText()->text(),
              QStringLiteral("Listens for window shortcuts and edge snapping. · Needs Accessibility"));
    EXPECT_EQ(tab.moduleRows()[3]->hintText()->text(),
              QStringLiteral("Listens for the switcher shortcut. · Needs Accessibility"));
}

TEST(BackgroundActivitySettingsTest, aSwitchTurnsItsWholeModuleOnAndOffAndFollowsChangesMadeElsewhere) {
    SettingsTestModel app;
    BackgroundActivitySettings tab(*app.model);
    tab.resize(800, 600);
    tab.show();
    QCoreApplication::processEvents();
    V3OptionRow* battery = tab.moduleRows()[0];
    ASSERT_FALSE(battery->isChecked());

    QTest::mouseClick(battery->control(), Qt::LeftButton);
    EXPECT_TRUE(app.model->moduleState(TalvornModule::battery)->isEnabled);
    EXPECT_TRUE(battery->isChecked());
    shootLightAndDark(tab, QStringLiteral("settings-background"));

    app.model->setModuleEnabled(TalvornModule::battery, false);
    EXPECT_FALSE(battery->isChecked());
    app.model->setModuleEnabled(TalvornModule::switcher, true);
    EXPECT_TRUE(tab.moduleRows()[3]->isChecked());
    EXPECT_FALSE(tab.moduleRows()[2]->isChecked());
}

} // namespace
} // namespace talvorn::testing
