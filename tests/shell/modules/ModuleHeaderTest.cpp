/*
 * Checks the header of a module page: its title, summary, optional switch, and a status line whose
 * words, symbol and colour follow the module's state in the model. The tests change the model and
 * read the header, or click the switch and read the model, so both directions are covered. Saved
 * choices are written before makeModel, so that the model starts with them. The colour test also
 * sets the appearance on the window around the header, to tell an eased colour change from an
 * immediate one.
 */
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/shell/modules/ModuleHeader.h"
#include "platform/appearance/Appearance.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace talvorn::testing {
namespace {

using ModuleHeaderTest = AppModelTest;

TEST_F(ModuleHeaderTest, onlyTheFourUserSwitchedModulesCarryASwitch) {
    const auto model = makeModel();
    for (const TalvornModule module : allModules()) {
        ModuleHeader header(*model, module);
        EXPECT_EQ(header.enableSwitch() != nullptr, ModuleHeader::hasSwitch(module)) << moduleCode(module).toStdString();
        EXPECT_EQ(header.title().text(), moduleTitle(module));
        EXPECT_TRUE(header.title().isHeading());
        EXPECT_EQ(header.summary().text(), moduleSummary(module));
    }
    // The loop would still pass if hasSwitch and the header were wrong together, so one module
    // without a switch and one with it are pinned here.
    EXPECT_FALSE(ModuleHeader::hasSwitch(TalvornModule::tasks));
    EXPECT_TRUE(ModuleHeader::hasSwitch(TalvornModule::statistics));
    ModuleHeader battery(*model, TalvornModule::battery);
    EXPECT_EQ(battery.enableSwitch()->accessibleName(), QStringLiteral("Enable Battery"));
    EXPECT_EQ(battery.enableSwitch()->toolTip(), QStringLiteral("Enable or disable Battery"));
}

TEST_F(ModuleHeaderTest, theSwitchAsksTheModelOnceAndFollowsWhatItPublishes) {
    saveEnabled({QStringLiteral("BAT")});
    const auto model = makeModel();
    // Set by hand, so the status text doesn't depend on a real battery reading.
    model->setModuleMonitoring(MonitoringState::monitoring, TalvornModule::battery);
    ModuleHeader header(*model, TalvornModule::battery);
    header.resize(720, header.sizeHint().height());
    header.show();
    ASSERT_TRUE(header.enableSwitch()->isChecked());
    EXPECT_EQ(header.statusText().text(), QStringLiteral("Monitoring"));
    EXPECT_EQ(header.statusSymbol().symbol(), QStringLiteral("waveform.path.ecg"));
    writeShot(header, QStringLiteral("module-header-battery-light"));

    // The spy starts after the setup, so it counts only what the click sets off.
    QSignalSpy changes(model.get(), &AppModel::moduleStatesChanged);
    header.enableSwitch()->click();

    EXPECT_FALSE(model->moduleState(TalvornModule::battery)->isEnabled);
    // BAT was the only saved module, so switching it off must leave the saved set empty. This
    // shows that the click reached the store and not just the running model.
    EXPECT_TRUE(savedEnabled().isEmpty());
    EXPECT_FALSE(header.enableSwitch()->isChecked());
    // Switched off while it still carries a monitoring state: "Off" with the run state's symbol.
    EXPECT_EQ(header.statusText().text(), QStringLiteral("Off"));
    EXPECT_EQ(header.statusSymbol().symbol(), QStringLiteral("circle"));
    // Asks only that the change was published; how many signals one change gives is left open.
    EXPECT_GE(changes.count(), 1);

    // A change made elsewhere reaches the switch too.
    model->setModuleEnabled(TalvornModule::battery, true);
    // No event loop pass lies between the change and this line, so the header has to follow at
    // once.
    EXPECT_TRUE(header.enableSwitch()->isChecked());
}

TEST_F(ModuleHeaderTest, aBlockedModuleReadsInOrangeAndTheColourMovesBackUnlessMotionIsReduced) {
    saveEnabled({QStringLiteral("WIN")});
    const auto model = makeModel();
    model->setWindowPermission(ModulePermissionState::denied);
    // The checks below mean nothing unless the module is blocked: WIN is on in the saved set and
    // the denial does the rest.
    ASSERT_EQ(model->moduleState(TalvornModule::windows)->runtime, ModuleRuntimeState::blocked);

    QWidget window;
    // The header sits in a plain window so that an appearance set on the window has to reach it
    // from there. The window owns the header and is destroyed before the model, which was declared
    // earlier.
    auto* header = new ModuleHeader(*model, TalvornModule::windows, &window);
    window.resize(720, 140);
    header->resize(720, 140);
    window.show();
    EXPECT_EQ(header->statusText().text(), QStringLiteral("Permission denied"));
    EXPECT_EQ(header->statusSymbol().symbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(header->statusText().color(), KitSystemColors::orange());
    for (const auto scheme : {platform::ColorScheme::light, platform::ColorScheme::dark}) {
        platform::AppearanceState appearance;
        appearance.colorScheme = scheme;
        KitEnvironment::setAppearance(&window, appearance);
        writeShot(window, scheme == platform::ColorScheme::dark ? QStringLiteral("module-header-blocked-dark")
                                                                : QStringLiteral("module-header-blocked-light"));
    }

    // Unblocked: the colour eases back to secondary over 0.16 seconds.
    model->setWindowPermission(ModulePermissionState::granted);
    EXPECT_EQ(header->statusText().text(), QStringLiteral("Ready"));
    // The words have changed already and only the colour takes time. The event loop hasn't run
    // since the change, so the animation can't be over yet.
    EXPECT_EQ(header->statusColorAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(header->statusColorAnimation().duration(), ModuleHeader::statusColorChangeMs);
    // The wait ends as soon as the colour matches. Two seconds is only the limit, generous enough
    // for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->statusText().color() == KitSystemColors::secondaryLabel(); },
                                2000));

    // With reduce motion the colour changes at once.
    platform::AppearanceState still;
    still.reduceMotion = true;
    // Has to come before the permission changes, because the header chooses between easing and
    // jumping when the new state arrives.
    KitEnvironment::setAppearance(&window, still);
    model->setWindowPermission(ModulePermissionState::denied);
    // Read with no wait after the denial: a colour that still eased would be on its way and fail
    // the next check.
    EXPECT_NE(header->statusColorAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(header->statusText().color(), KitSystemColors::orange());
}

TEST_F(ModuleHeaderTest, theTaskMonitorHeaderShowsItsStatusWithoutASwitch) {
    const auto model = makeModel();
    model->switchOnModules();
    ModuleHeader header(*model, TalvornModule::tasks);
    EXPECT_EQ(header.enableSwitch(), nullptr);
    EXPECT_EQ(header.title().text(), QStringLiteral("Task Monitor"));
    // Compared with the model's own words and not a fixed text, so the test holds for whatever
    // state the module has after switching on.
    EXPECT_EQ(header.statusText().text(), model->moduleState(TalvornModule::tasks)->statusText());
    header.resize(720, header.sizeHint().height());
    header.show();
    platform::AppearanceState dark;
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(&header, dark);
    writeShot(header, QStringLiteral("module-header-tasks-dark"));
}

} // namespace
} // namespace talvorn::testing
