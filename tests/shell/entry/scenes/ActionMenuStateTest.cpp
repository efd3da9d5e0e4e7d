#include "TALVORN/shell/entry/scenes/ActionMenuState.h"

#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(ActionMenuStateTest, FlagsAreCurrentRightAfterConstruction) {
    SceneTestModel saved(std::nullopt,
                         {{QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("BAT")}}});
    ASSERT_TRUE(saved.model->moduleState(TalvornModule::battery)->isEnabled);
    EXPECT_TRUE(ActionMenuState(*saved.model).flags().battery);

    SceneTestModel none;
    EXPECT_FALSE(ActionMenuState(*none.model).flags().battery);
}

TEST(ActionMenuStateTest, PublishesOnALaterTurnAndOnlyWhenAFlagChanges) {
    SceneTestModel app;
    ActionMenuState state(*app.model);
    QSignalSpy published(&state, &ActionMenuState::flagsChanged);

    app.model->setModuleEnabled(TalvornModule::battery, true);
    EXPECT_FALSE(state.flags().battery) << "the change is read on a later turn of the event loop";
    EXPECT_EQ(published.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.flags().battery);
    EXPECT_EQ(published.count(), 1);

    // Several changes in one turn, none of which touches a flag: nothing is published.
    app.model->setModuleEnabled(TalvornModule::clipboard, true);
    app.model->setModuleEnabled(TalvornModule::clipboard, false);
    app.model->setModuleEnabled(TalvornModule::pdf, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 0 + 1);

    // Off and on again within one turn ends where it started: nothing is published either.
    app.model->setModuleEnabled(TalvornModule::battery, false);
    app.model->setModuleEnabled(TalvornModule::battery, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(state.flags().battery);

    app.model->setModuleEnabled(TalvornModule::battery, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.flags().battery);
    EXPECT_EQ(published.count(), 2);
}

TEST(ActionMenuStateTest, KeepsItsFlagsOnceTheModelIsGone) {
    SceneTestModel app(std::nullopt,
                       {{QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("BAT")}}});
    ActionMenuState state(*app.model);
    QSignalSpy published(&state, &ActionMenuState::flagsChanged);
    app.model->setModuleEnabled(TalvornModule::battery, false);
    app.model.reset();
    QCoreApplication::processEvents();
    state.refresh();
    EXPECT_TRUE(state.flags().battery);
    EXPECT_EQ(published.count(), 0);
}

} // namespace
} // namespace talvorn
