/*
 * Takes one screenshots session through an AppModel: module on, picture opened, quit finished and
 * then cancelled, module off. The module's runtime state is compared along the way and goes from
 * ready to active to disabled. The order matters, because the quit step is expected to have
 * pending work only after a picture has been opened.
 */
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QDir>
#include <QImage>

namespace talvorn::testing {
namespace {

TEST_F(AppModelTest, theScreenshotsSessionFollowsItsModuleAndStopsForQuitting) {
    auto model = makeModel();
    ScreenshotController* screenshots = model->screenshots();
    ASSERT_NE(screenshots, nullptr);
    model->setModuleEnabled(TalvornModule::screenshots, true);
    EXPECT_TRUE(screenshots->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::screenshots)->runtime, ModuleRuntimeState::ready);

    QImage picture(16, 12, QImage::Format_RGBA8888);
    picture.fill(Qt::magenta);
    const QString path = QDir(temporaryFolder()).filePath(QStringLiteral("p.png"));
    picture.save(path);
    ASSERT_TRUE(screenshots->openImage(path).has_value());
    EXPECT_EQ(model->moduleState(TalvornModule::screenshots)->runtime, ModuleRuntimeState::active);
    QuitComponent quit = model->screenshotsQuitComponent();
    EXPECT_TRUE(quit.hasPendingWork());
    bool done = false;
    quit.finishForQuit([&done] { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; })) << "the quit step never ended";
    EXPECT_FALSE(screenshots->isBusy());
    EXPECT_FALSE(screenshots->canStartWork()); // quitting
    // Finishing for the quit leaves the controller idle but refusing new work. A cancelled quit
    // has to lift that refusal, or the module would stay on without accepting a picture.
    quit.restoreAfterCancelledQuit();
    EXPECT_TRUE(screenshots->canStartWork());

    model->setModuleEnabled(TalvornModule::screenshots, false);
    EXPECT_FALSE(screenshots->isEnabled());
    EXPECT_EQ(model->moduleState(TalvornModule::screenshots)->runtime, ModuleRuntimeState::disabled);
}

} // namespace
} // namespace talvorn::testing
