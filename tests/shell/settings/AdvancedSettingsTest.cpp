/*
 * Takes the Safe Mode row through two starts, a normal one and one with a safe mode reason, and
 * checks that it offers the opposite mode. Each case has its own model and tab and presses the
 * same button three times: with no relaunch action, with the question cancelled and with it
 * confirmed. The order counts, because the action is installed after the first press and the
 * recorded relaunches add up.
 */
#include "TALVORN/shell/settings/AdvancedSettings.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "tests/shell/entry/scenes/ModalAlerts.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QAbstractButton>

namespace talvorn::testing {
namespace {

TEST(AdvancedSettingsTest, theSafeModeRowAsksForTheOtherModeAndRelaunchesOnlyWhenConfirmed) {
    const struct {
        std::optional<SafeModeReason> safeMode;
        QString title;
        QString button;
        QString confirm;
        QStringList arguments;
    } cases[] = {
        {std::nullopt,
         QStringLiteral("Safe Mode"),
         QStringLiteral("Restart in Safe Mode…"),
         QStringLiteral("Restart in Safe Mode"),
         {QStringLiteral("--safe-mode")}},
        {SafeModeReason{SafeModeReason::Kind::unfinishedLaunches, 3, {}, std::nullopt},
         QStringLiteral("Running in Safe Mode"),
         QStringLiteral("Restart Normally…"),
         QStringLiteral("Restart Normally"),
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title.toStdString());
        SettingsTestModel app(testCase.safeMode);
        QStringList opened;
        AdvancedSettings tab(*app.model, [&opened](const QString& identifier) { opened.append(identifier); });
        EXPECT_EQ(tab.troubleshootingGroup()->noteText()->text(),
                  QStringLiteral("Safe Mode starts TALVORN with every background feature off."));
        EXPECT_EQ(tab.safeModeRow()->titleText()->text(), testCase.title);
        EXPECT_EQ(tab.safeModeButton()->text(), testCase.button);

        QList<QStringList> relaunches;
        {
            // Each press has its own ModalAlerts in its own block, so neither the answers nor the
            // alerts seen carry over to the next press.
            ModalAlerts alerts;
            tab.safeModeButton()->click();
            EXPECT_TRUE(alerts.seen().isEmpty()) << "without a relaunch action nothing is asked";
        }
        // Set after the tab was built: the tab has to look for the action when the button is
        // pressed, not when it is constructed.
        app.model->setRelaunch([&relaunches](const QStringList& arguments) { relaunches.append(arguments); });
        {
            ModalAlerts alerts({{QStringLiteral("Cancel")}});
            tab.safeModeButton()->click();
            EXPECT_EQ(alerts.seen().size(), 1);
        }
        EXPECT_TRUE(relaunches.isEmpty());
        {
            ModalAlerts alerts({{testCase.confirm}});
            tab.safeModeButton()->click();
        }
        // For the restart out of Safe Mode the expected value is a list holding one empty list.
        // That differs from an empty outer list: the relaunch ran once, with no arguments.
        EXPECT_EQ(relaunches, QList<QStringList>{testCase.arguments});

        tab.acknowledgementsButton()->click();
        EXPECT_EQ(opened, QStringList{QStringLiteral("acknowledgements")});
        auto* diagnostics = tab.findChild<QAbstractButton*>(QStringLiteral("open-diagnostics"));
        ASSERT_NE(diagnostics, nullptr) << "Troubleshooting has the Diagnostics row";
        diagnostics->click();
        // The list still holds the first identifier, so this also shows that each click opened one
        // page.
        EXPECT_EQ(opened, (QStringList{QStringLiteral("acknowledgements"), QStringLiteral("diagnostics")}));
    }
}

} // namespace
} // namespace talvorn::testing
