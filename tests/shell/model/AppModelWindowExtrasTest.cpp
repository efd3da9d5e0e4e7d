#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "TALVORN/windows/hints/ArrangeHintService.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeWindowSystem.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QCoreApplication>

namespace talvorn::testing {
namespace {

using A = WindowArrangement;
using R = WindowManagementResult;
using namespace std::chrono_literals;

// Stands in for edge snapping: keeps the handler the model installs and answers monitoring requests
// as the session allows.
class RecordingEdgeSnap final : public EdgeSnapManaging {
public:
    void setOnSnap(SnapHandler handler) override { onSnap = std::move(handler); }
    // A request is recorded even when it is refused, so a test can tell what the model wanted from
    // what it got.
    bool setMonitoring(bool on) override {
        requests.append(on);
        return on && allowed;
    }
    void updatePreferences(const WindowManagementPreferences& preferences) override { offered.append(preferences); }

    SnapHandler onSnap;
    QList<bool> requests;
    QList<WindowManagementPreferences> offered;
    bool allowed = true;
};

class AppModelWindowExtrasTest : public AppModelTest {
protected:
    // The platform owns both fakes after the moves; the raw pointers let the tests reach them.
    // Window 7 is the only window and the active one.
    AppModelWindowExtrasTest() {
        auto fake = std::make_unique<platform::FakeWindowSystem>();
        desktop = fake.get();
        platform.windowSystem = std::move(fake);
        auto input = std::make_unique<platform::FakeGlobalInput>();
        globalInput = input.get();
        platform.globalInput = std::move(input);
        saveEnabled({QStringLiteral("WIN")});
        platform::WindowDescription window;
        window.id = 7;
        window.pid = otherProcessPid(4242);
        window.title = QStringLiteral("Notes");
        window.ownerName = QStringLiteral("Editor");
        window.applicationId = QStringLiteral("org.example.Editor");
        window.frame = QRect(200, 200, 500, 400);
        desktop->addWindow(window);
        desktop->setActiveWindow(7);
    }

    std::unique_ptr<AppModel> build(std::unique_ptr<EdgeSnapManaging> edgeSnap = {}) {
        return makeWindowModel(desktop->scheduler(), std::move(edgeSnap));
    }

    // Steps the virtual clock for at most 400 rounds of 50 ms. It gives up silently, so the caller
    // has to check the condition afterwards.
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            desktop->advance(50ms);
            QCoreApplication::processEvents();
        }
    }

    WindowSnapshot window7() const {
        return *WindowSnapshot::fromWindowDescription(*desktop->window(7), QCoreApplication::applicationPid());
    }

    // Builds the request a finished drag would deliver. The display is read from the desktop at
    // the time of the call, so the placement matches the current geometry, and the original frame
    // is where the window stands now.
    EdgeSnapRequest snapToLeftHalf() const {
        EdgeSnapRequest request;
        request.window = window7();
        request.destination.arrangement = A::leftHalf;
        request.destination.display = DisplayGeometry::currentDisplays(*desktop).first();
        request.destination.frame = QRectF(0, 25, 720, 875);
        request.originalFrame = request.window.bounds;
        return request;
    }

    platform::FakeWindowSystem* desktop = nullptr;
    platform::FakeGlobalInput* globalInput = nullptr;
};

TEST_F(AppModelWindowExtrasTest, EdgeSnapMonitoringFollowsTheSwitchTheModuleItsPermissionAndTheRecorders) {
    const auto model = build();
    EXPECT_FALSE(model->isEdgeSnappingMonitoring()) << "the switch starts off";
    EXPECT_EQ(globalInput->liveMonitors(), 1) << "only the shortcut hints watch";

    model->setEdgeSnappingEnabled(true);
    EXPECT_TRUE(model->isEdgeSnappingMonitoring());
    // The hints keep their monitor and snapping adds a second.
    EXPECT_EQ(globalInput->liveMonitors(), 2);

    // Recording a shortcut only pauses monitoring: the switch keeps its value, so watching resumes
    // by itself afterwards.
    model->setShortcutRecording(true);
    EXPECT_FALSE(model->isEdgeSnappingMonitoring());
    model->setShortcutRecording(false);
    EXPECT_TRUE(model->isEdgeSnappingMonitoring());

    trust->setTrusted(false);
    // Changing the fake's trust is not enough here; the refresh makes the model look again and
    // start or stop the monitor.
    model->refreshWindowPermission();
    EXPECT_FALSE(model->isEdgeSnappingMonitoring());
    trust->setTrusted(true);
    model->refreshWindowPermission();
    EXPECT_TRUE(model->isEdgeSnappingMonitoring());

    model->setModuleEnabled(TalvornModule::windows, false);
    EXPECT_FALSE(model->isEdgeSnappingMonitoring());
}

TEST_F(AppModelWindowExtrasTest, ASessionThatRefusesMonitorsLeavesMonitoringOffThoughItIsWanted) {
    auto edgeSnap = std::make_unique<RecordingEdgeSnap>();
    // Taken before ownership moves into the model, so it is valid only while the model lives.
    RecordingEdgeSnap* snap = edgeSnap.get();
    snap->allowed = false;
    const auto model = build(std::move(edgeSnap));
    model->setEdgeSnappingEnabled(true);
    EXPECT_TRUE(snap->requests.last());
    // The model reports the answer `setMonitoring` gave, not the value it asked for.
    EXPECT_FALSE(model->isEdgeSnappingMonitoring());
}

TEST_F(AppModelWindowExtrasTest, ADroppedWindowIsArrangedThroughTheModelAndTheServiceWaitsForTheEnd) {
    auto edgeSnap = std::make_unique<RecordingEdgeSnap>();
    RecordingEdgeSnap* snap = edgeSnap.get();
    const auto model = build(std::move(edgeSnap));
    ASSERT_TRUE(snap->onSnap);
    ASSERT_FALSE(snap->offered.isEmpty()) << "the stored preferences are handed over at start";

    bool finished = false;
    // The second argument tells the snapping service that the drop is over. It has to be called on
    // every path, refusals included, since the service waits for it.
    snap->onSnap(snapToLeftHalf(), [&finished] { finished = true; });
    EXPECT_TRUE(finished) << "edge snapping is switched off: nothing moves";
    EXPECT_TRUE(desktop->moveResizeRequests().isEmpty());

    model->setEdgeSnappingEnabled(true);
    finished = false;
    snap->onSnap(snapToLeftHalf(), [&finished] { finished = true; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(model->windowActionInProgressID(), 7u);
    bool second = false;
    // This drop meets the first one still running: its own callback fires at once, while the first
    // callback stays open.
    snap->onSnap(snapToLeftHalf(), [&second] { second = true; });
    EXPECT_TRUE(second) << "a drop while a window action runs is dropped";
    runUntil([&finished] { return finished; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(desktop->window(7)->frame, QRect(0, 25, 720, 875));
    EXPECT_EQ(model->windowManagementFeedback()->result, R::arranged);
    EXPECT_TRUE(model->windowActionService().hasPreviousFrame(window7()));
    // The frame to go back to is the one from before the snap, with its corner at (200, 200).
    EXPECT_EQ(model->windowActionService().previousFrame(window7()), (EarlierFrame{QRectF(200, 200, 500, 400), {}}));

    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.gap = 12;
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    // Changed preferences reach the snapping service without a restart or a new switch.
    EXPECT_EQ(snap->offered.last().gap, 12);
}

TEST_F(AppModelWindowExtrasTest, TheHintsListTheWindowShortcutsOnlyWhileWindowKeysMayBeLiveAndHintsAreWanted) {
    const auto model = build();
    EXPECT_EQ(model->arrangeHints().entries().size(), model->windowShortcuts().size());
    EXPECT_TRUE(model->arrangeHints().isWatching());

    WindowManagementPreferences behavior = model->windowBehavior();
    behavior.showsShortcutHints = false;
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    // Hint entries follow a change only after the queued registration pass has run, so each check
    // settles first.
    settle();
    EXPECT_TRUE(model->arrangeHints().entries().isEmpty());
    EXPECT_FALSE(model->arrangeHints().isWatching());

    // An unset value is different from false: preferences without the field keep the hints.
    behavior.showsShortcutHints = std::nullopt;
    ASSERT_TRUE(model->updateWindowBehavior(behavior));
    settle();
    EXPECT_FALSE(model->arrangeHints().entries().isEmpty()) << "absent counts as on";

    model->setModuleEnabled(TalvornModule::windows, false);
    settle();
    EXPECT_TRUE(model->arrangeHints().entries().isEmpty());
}

TEST_F(AppModelWindowExtrasTest, TheWindowExtrasAreMadeOnceAndTheirPaletteArrangesThroughTheModel) {
    const auto model = build();
    // Nothing is made until the first call asks for it, and later calls get the same object.
    EXPECT_FALSE(model->hasWindowExtras());
    WindowExtrasController& extras = model->windowExtras();
    EXPECT_EQ(&model->windowExtras(), &extras);

    // The palette names its target by id and returns no future, so the loop below waits for the id
    // in progress to clear.
    extras.perform(WindowPaletteChoice::arrange(A::rightHalf), 7);
    EXPECT_EQ(model->windowActionInProgressID(), 7u);
    runUntil([&model] { return !model->windowActionInProgressID(); });
    EXPECT_EQ(desktop->window(7)->frame, QRect(720, 25, 720, 875));
    EXPECT_EQ(model->windowManagementFeedback()->arrangement, A::rightHalf);
}

} // namespace
} // namespace talvorn::testing
