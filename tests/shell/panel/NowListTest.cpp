#include "TALVORN/shell/panel/NowList.h"

#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/kit/DSNowRow.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/vocabulary/Navigation.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/model/AppModelTestSupport.h"

#include <QDir>
#include <QPushButton>

namespace talvorn::testing {
namespace {

class NowListTest : public AppModelTest {
protected:
    NowListTest() {
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
        saveEnabled({QStringLiteral("AWAKE")});
    }

    static QPushButton* button(QWidget* row, const QString& title) {
        for (QPushButton* each : row->findChildren<QPushButton*>())
            if (each->text() == title)
                return each;
        return nullptr;
    }

    PowerFakes power;
};

TEST_F(NowListTest, ListsWhatRunsWithTheButtonThatEndsItAndIsQuietOtherwise) {
    auto model = makeModel();
    model->switchOnModules();
    settle();
    KeepAwakeController* awake = model->keepAwakeController();
    ASSERT_TRUE(awake);
    int navigated = 0;
    NowList list(*model, model->router(), false, 3, [&] { ++navigated; });
    list.resize(360, 200);
    list.show();
    const bool quiet = list.effects().isEmpty();
    if (quiet) {
        EXPECT_TRUE(list.showsEmptyState());
        writeShot(list, QStringLiteral("now-list-empty"));
    }

    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}, {}, true));
    // Redrawn at once, before any event loop turn runs the old rows' deferred deletes: the list is
    // never empty and full at the same time.
    list.redraw();
    ASSERT_TRUE(list.row(QStringLiteral("awake")));
    EXPECT_FALSE(list.showsEmptyState());
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("awake")); }));
    EXPECT_FALSE(list.showsEmptyState());
    auto* row = static_cast<DSNowRow*>(list.row(QStringLiteral("awake")));
    EXPECT_EQ(list.effects().value(0).title, QStringLiteral("Keeping this computer awake"));
    EXPECT_EQ(list.effects().value(0).detail, QStringLiteral("1 active session. The display also stays on."));
    ASSERT_TRUE(button(row, QStringLiteral("End")));
    writeShot(list, QStringLiteral("now-list-full"));

    NowList compact(*model, model->router(), true, 1, {});
    compact.resize(360, 80);
    compact.show();
    ASSERT_EQ(compact.effects().size(), 1);
    EXPECT_EQ(compact.effects()[0].kind, TalvornEffect::Kind::changing);
    // Its detail is short: the time left, rounded up to whole minutes.
    auto* compactRow = static_cast<DSNowRow*>(compact.row(QStringLiteral("awake")));
    ASSERT_TRUE(compactRow && compactRow->detailView());
    EXPECT_EQ(compactRow->detailView()->text(), QStringLiteral("10m left"));
    writeShot(compact, QStringLiteral("now-list-compact"));

    button(row, QStringLiteral("End"))->click();
    EXPECT_TRUE(awake->sessions().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("awake")); }));
    EXPECT_EQ(list.showsEmptyState(), quiet);
    EXPECT_TRUE(compact.effects().isEmpty() || compact.effects()[0].id != QStringLiteral("awake"));
    EXPECT_EQ(navigated, 0);

    // A session with no end reads as such in the compact form.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Indefinitely{}}));
    EXPECT_EQ(NowList::compactAwakeDetail(*awake), QStringLiteral("Until you end it"));
    awake->endAllSessions();

    // Keep Awake switched off: its sessions are no effect, whatever its controller lists.
    ASSERT_TRUE(awake->startSession(KeepAwakeLength{KeepAwakeLength::Duration{600}}));
    model->setModuleEnabled(TalvornModule::awake, false);
    list.redraw();
    EXPECT_FALSE(list.row(QStringLiteral("awake")));
}

// The running profile and the agent follower reach the list through the model's own controllers.
TEST_F(NowListTest, ListsTheRunningProfileAndAgentFollowingReadFromTheModel) {
    platform.audio = std::make_shared<platform::FakeAudioSystem>();
    agentHome = temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(agentHome + "/.codex/sessions"));
    auto model = makeModel();
    model->switchOnModules();
    model->setModuleEnabled(TalvornModule::tasks, true);
    settle();
    NowList list(*model, model->router(), false, 3, {});
    list.resize(360, 300);
    list.show();
    ASSERT_FALSE(list.row(QStringLiteral("profile")));
    ASSERT_FALSE(list.row(QStringLiteral("agents")));

    TalvornProfileController* profiles = model->profiles();
    ASSERT_TRUE(profiles);
    TalvornProfile calls;
    calls.name = QStringLiteral("Calls");
    calls.maximumMinutes = 30;
    calls.keepAwake = true;
    profiles->beginDraft(calls);
    profiles->saveDraft();
    profiles->previewProfile(calls.id);
    ASSERT_TRUE(waitUntil([&] { return !profiles->isBusy(); })) << "waited for the preview";
    ASSERT_TRUE(profiles->canStart()) << profiles->startBlocker().value_or(QString()).toStdString();
    profiles->start();
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("profile")); })) << "waited for the profile's row";
    EXPECT_EQ(readEffectInputs(*model).profileName, QStringLiteral("Calls"));

    AgentActivityController* agents = model->agentActivity();
    ASSERT_TRUE(agents);
    AgentActivityController::Preferences follow;
    follow.follows = true;
    // As the Tasks page's switch does it.
    ASSERT_TRUE(agents->savePreferences(follow));
    agents->updateFollowing();
    ASSERT_TRUE(agents->isFollowing()) << agents->issue().value_or(QString()).toStdString();
    ASSERT_TRUE(readEffectInputs(*model).followsAgents)
        << "tasks on: " << (model->moduleState(TalvornModule::tasks) && model->moduleState(TalvornModule::tasks)->isEnabled);
    ASSERT_TRUE(waitUntil([&] { return list.row(QStringLiteral("agents")); })) << "waited for the agents' row";
    writeShot(list, QStringLiteral("now-list-profile-agents"));

    // Its End button ends the run; switching the Task Monitor off drops the follower's row.
    QPushButton* end = button(list.row(QStringLiteral("profile")), QStringLiteral("End"));
    ASSERT_TRUE(end);
    end->click();
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("profile")); })) << "waited for the run to end";
    EXPECT_FALSE(profiles->active());
    model->setModuleEnabled(TalvornModule::tasks, false);
    ASSERT_TRUE(waitUntil([&] { return !list.row(QStringLiteral("agents")); })) << "waited for following to stop";
}

TEST(NowListButtonsTest, GivesEachEffectItsOwnButtons) {
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("awake")), QStringList{QStringLiteral("End")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("paste-sequence")),
              (QStringList{QStringLiteral("Skip"), QStringLiteral("Stop")}));
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("clipboard-history")), QStringList{QStringLiteral("Turn Off")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("recording")), QStringList{QStringLiteral("Stop")});
    EXPECT_EQ(NowList::buttonTitles(QStringLiteral("battery-history")), QStringList{QStringLiteral("Open")});
}

} // namespace
} // namespace talvorn::testing
