#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

using AppModelShelfTest = AppModelTest;

TEST_F(AppModelShelfTest, TheShelfFollowsItsModuleAndStopsTakingResultsWhenQuitting) {
    auto model = makeModel();
    settle();
    ShelfController* shelf = model->shelf();
    ASSERT_NE(shelf, nullptr);
    model->setModuleEnabled(TalvornModule::shelf, true);
    EXPECT_TRUE(shelf->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::ready);
    shelf->beginOperation();
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::active);

    std::optional<QuitComponent> component = quitComponentFor(*model, QuitSlot::shelf);
    ASSERT_TRUE(component && component->stopNow);
    component->stopNow();
    EXPECT_TRUE(shelf->isTerminating());
    EXPECT_FALSE(shelf->isBusy());
    EXPECT_EQ(shelf->unavailableReason(QUuid::createUuid(), QUuid::createUuid()), QStringLiteral("TALVORN is preparing to quit."));
    component->restoreAfterCancelledQuit();
    EXPECT_FALSE(shelf->isTerminating());

    model->setModuleEnabled(TalvornModule::shelf, false);
    EXPECT_FALSE(shelf->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::shelf)->runtime, ModuleRuntimeState::disabled);
}

} // namespace
} // namespace talvorn::testing
