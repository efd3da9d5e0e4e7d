/*
 * Follows a colour pick from the radial menu command through the model's colour controller to the
 * pasteboard, the history and the stored defaults. The fake sampler and pasteboard go into the
 * platform before the model is built, and the fixture keeps raw pointers to them to answer the
 * request by hand.
 */
#include "TALVORN/devices/radial/RadialCommand.h"
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "platform/testing/FakeColorSampler.h"
#include "platform/testing/FakePasteboard.h"
#include "tests/shell/model/AppModelTestSupport.h"

namespace talvorn::testing {
namespace {

class AppModelColorsTest : public AppModelTest {
protected:
    AppModelColorsTest() {
        auto sampler = std::make_unique<platform::FakeColorSampler>();
        this->sampler = sampler.get();
        platform.colorSampler = std::move(sampler);
        auto board = std::make_unique<platform::FakePasteboard>();
        pasteboard = board.get();
        platform.pasteboard = std::move(board);
    }
    platform::FakeColorSampler* sampler = nullptr;
    platform::FakePasteboard* pasteboard = nullptr;
};

TEST_F(AppModelColorsTest, PickAColorFromTheRadialMenuPicksWithTheOneControllerAndCopiesTheColour) {
    auto model = makeModel();
    settle();
    ColorPickerController& colors = model->colors();
    EXPECT_EQ(&model->colors(), &colors);
    model->performRadialCommand(RadialCommand::pickColor);
    ASSERT_EQ(sampler->requests.size(), 1);
    EXPECT_TRUE(colors.picking());
    // The pick stays open until this answer. Each channel is scaled by 255: 0.2 gives 51 (33 in
    // hex), 0.4 gives 102 (66) and 0.6 gives 153 (99).
    sampler->answer(0, platform::SampledColor{0.2, 0.4, 0.6});
    EXPECT_EQ(pasteboard->string(), QStringLiteral("#336699"));
    ASSERT_EQ(colors.history().size(), 1);
    EXPECT_TRUE(defaults->value(ColorPickerController::defaultsKey));
}

} // namespace
} // namespace talvorn::testing
