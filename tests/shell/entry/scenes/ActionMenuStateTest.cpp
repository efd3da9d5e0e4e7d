/*
 * Pins down how ActionMenuState mirrors a model as menu flags. The flags are right at
 * construction, but later model changes are read on a later turn of the event loop, and
 * flagsChanged is emitted only if the result differs from the flags held before. The tests
 * therefore change the model, run processEvents() or wait, and then compare the flags and the
 * signal count. They also cover a state that outlives its model and a camera flag that follows an
 * asynchronous preview.
 */
#include "TALVORN/shell/entry/scenes/ActionMenuState.h"

#include "TALVORN/devices/camera/CameraController.h"
#include "platform/testing/FakeCameraSystem.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace talvorn {
namespace {

using testing::SceneTestModel;

TEST(ActionMenuStateTest, FlagsAreCurrentRightAfterConstruction) {
    // The saved token "BAT" enables the battery module before the state exists. The assertion on
    // the model separates a failure to load the setting from a wrong flag.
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
    // The spy is attached after construction, so its count covers later changes only.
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
    // The count is still the 1 from enabling the battery above, because this turn added nothing.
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
    // The battery change is still waiting for the event loop when the model goes away. Neither the
    // pending turn nor the direct refresh() may touch the destroyed model, so the flag keeps its
    // old value, true.
    app.model.reset();
    QCoreApplication::processEvents();
    state.refresh();
    EXPECT_TRUE(state.flags().battery);
    EXPECT_EQ(published.count(), 0);
}

TEST(ActionMenuStateTest, StopCameraPreviewIsOnWhileAPreviewStartsOrRuns) {
    platform::FakeCameraSystem* cameras = nullptr;
    SceneTestModel app(std::nullopt, {{QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("CAMERA")}}},
                       [&](platform::Platform& platform) { cameras = testing::addWebcam(platform); });
    CameraController* camera = app.model->camera();
    ASSERT_TRUE(camera);
    ActionMenuState state(*app.model);
    EXPECT_FALSE(state.flags().camera);
    ASSERT_TRUE(camera->refresh(false));
    // The check for cameras runs asynchronously, so the preview is requested only after it has
    // finished.
    ASSERT_TRUE(testing::waitUntil([&] { return !camera->isChecking(); }));
    const QUuid view = QUuid::createUuid();
    camera->addView(view);
    ASSERT_TRUE(camera->startPreview(view));
    // The flag is awaited before the camera is live, since it has to cover the starting phase too.
    ASSERT_TRUE(testing::waitUntil([&] { return state.flags().camera; })) << "a starting preview turns the item on";
    ASSERT_TRUE(testing::waitUntil([&] { return cameras->live(); }));
    camera->stop(QStringLiteral("Camera stopped."), false);
    // Both conditions share one wait, so the test does not depend on which of them settles first.
    ASSERT_TRUE(testing::waitUntil([&] { return !state.flags().camera && !cameras->live(); }));
}

} // namespace
} // namespace talvorn
