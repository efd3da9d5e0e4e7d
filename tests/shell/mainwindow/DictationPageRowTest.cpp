#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/maintenance/onboarding/V3DemoEmpty.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include <gtest/gtest.h>
#include <memory>

namespace talvorn {
namespace {

// The Dictation page knows nothing of the onboarding: the shell hands it the scene of dictation at
// work that its off card shows, as a user sees it on a fresh start.
TEST(DictationPageRowTest, WhileDictationIsOffItsPageShowsTheOnboardingsSceneBesideTurnOn) {
    testing::SceneTestModel app;
    const DestinationPageRow* row = findDestinationPageRow(destinationPageRows(), TalvornDestination::dictation);
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(app.model->dictation().preferences().enabled);
    const std::unique_ptr<QWidget> page(row->make(*app.model, app.model->router()));
    const auto* card = page->findChild<V3DemoEmpty*>();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->findChild<V2Button*>(QStringLiteral("dictationTurnOn")), nullptr);
}

} // namespace
} // namespace talvorn
