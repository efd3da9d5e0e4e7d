/*
 * Drives SystemPermissionController with fake permissions and a fake launcher, and reads the
 * outcome in two places: the launcher's recorded spawns and the guidanceShown signals collected in
 * a vector. A refused permission leads to its settings panel or to its sentence, and an unanswered
 * one waits for a status change. Statuses and settings are therefore put on the fake before the
 * request, and a later setStatus plays the session's answer. No event loop runs here, so the
 * effects must arrive within the calls themselves.
 */
#include "TALVORN/shell/delegate/SystemPermissionController.h"

#include "platform/testing/FakePermissions.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/support/TestSupport.h"

#include <utility>
#include <vector>

namespace talvorn {
namespace {

using platform::FakePermissions;
using platform::FakeProcessLauncher;
using platform::PermissionSettings;
using platform::PermissionStatus;
using platform::PlatformError;
using platform::SystemPermission;

using Spawn = FakeProcessLauncher::Spawn;
using Guidance = std::pair<SystemPermission, QString>;

// Holds both a program and a sentence, so a test can tell which one the controller picks: the
// panel when it starts, the sentence as well when starting fails.
const PermissionSettings soundPanel{QStringLiteral("/usr/bin/gnome-control-center"),
                                    {QStringLiteral("sound")},
                                    QStringLiteral("Connect a microphone.")};
// With no program there is no panel to start, which leaves the sentence as the one thing to show.
const PermissionSettings sentenceOnly{{}, {}, QStringLiteral("Log in to an X11 session.")};

class SystemPermissionControllerTest : public ::testing::Test {
protected:
    SystemPermissionControllerTest() {
        // The constructor body runs after all members are built, so the lambda may append to shown
        // although shown is declared last.
        QObject::connect(&controller, &SystemPermissionController::guidanceShown, &controller,
                         [this](SystemPermission permission, const QString& guidance) {
                             shown.emplace_back(permission, guidance);
                         });
    }

    FakePermissions permissions;
    FakeProcessLauncher launcher;
    // Declared after the two fakes it is built from, so it is destroyed before them.
    SystemPermissionController controller{permissions, launcher};
    std::vector<Guidance> shown;
};

TEST(SystemPermissionRequestTest, ARequestActsOnlyOnARefusedPermission) {
    const struct {
        const char* name;
        PermissionStatus status;
        PermissionSettings settings;
        QList<Spawn> spawns;
        std::vector<Guidance> shown;
    } rows[] = {
        {"granted: no panel, no sentence", PermissionStatus::authorized, soundPanel, {}, {}},
        {"refused with a panel: the panel starts",
         PermissionStatus::denied,
         soundPanel,
         {Spawn{soundPanel.program, soundPanel.arguments}},
         {}},
        {"refused without a panel: the sentence",
         PermissionStatus::denied,
         sentenceOnly,
         {},
         {{SystemPermission::microphone, sentenceOnly.guidance}}},
        {"not answered yet: nothing so far", PermissionStatus::notDetermined, soundPanel, {}, {}},
    };
    // Fresh fakes and a fresh controller per row keep one row's spawns, sentences or pending
    // request out of the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakePermissions permissions;
        FakeProcessLauncher launcher;
        SystemPermissionController controller(permissions, launcher);
        std::vector<Guidance> shown;
        QObject::connect(&controller, &SystemPermissionController::guidanceShown, &controller,
                         [&](SystemPermission permission, const QString& guidance) {
                             shown.emplace_back(permission, guidance);
                         });
        permissions.setStatus(SystemPermission::microphone, row.status);
        permissions.setSettings(SystemPermission::microphone, row.settings);

        controller.request(SystemPermission::microphone);

        EXPECT_EQ(launcher.spawns(), row.spawns);
        EXPECT_EQ(shown, row.shown);
    }
}

TEST_F(SystemPermissionControllerTest, APendingRequestActsOnceWhenTheSessionAnswers) {
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::notDetermined);
    permissions.setSettings(SystemPermission::screenRecording, sentenceOnly);
    controller.request(SystemPermission::screenRecording);
    // Asking again while the first request is pending must not add a second sentence: the vector
    // compared below holds exactly one.
    controller.request(SystemPermission::screenRecording);
    // Another permission's answer does not settle this one.
    permissions.setStatus(SystemPermission::camera, PermissionStatus::denied);
    EXPECT_TRUE(shown.empty());

    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::denied);
    EXPECT_EQ(shown, (std::vector<Guidance>{{SystemPermission::screenRecording, sentenceOnly.guidance}}));

    // Later changes without a new request do nothing.
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::authorized);
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::denied);
    // Authorized and then denied is a new refusal, but the first answer used up the request, so
    // the count stays at one.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(SystemPermissionControllerTest, APendingRequestAnsweredWithAccessDoesNothing) {
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::notDetermined);
    // These settings include a panel, so a wrong reaction could show up as a spawn and not just as
    // a sentence.
    permissions.setSettings(SystemPermission::screenRecording, soundPanel);
    controller.request(SystemPermission::screenRecording);
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::authorized);
    EXPECT_TRUE(launcher.spawns().isEmpty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(SystemPermissionControllerTest, OpeningSettingsThatCannotStartSaysWhyAndWhatToDo) {
    permissions.setSettings(SystemPermission::microphone, soundPanel);
    // The fake still records the attempt when it fails, which is why one spawn is expected below
    // together with the sentence.
    launcher.failWith(PlatformError{QStringLiteral("The settings could not start.")});

    // Opening does not depend on the status: a granted permission's panel opens too.
    controller.openSettings(SystemPermission::microphone);

    EXPECT_EQ(launcher.spawns(), (QList<Spawn>{Spawn{soundPanel.program, soundPanel.arguments}}));
    // The error text comes first and the guidance follows after one space, both in a single
    // signal.
    EXPECT_EQ(shown, (std::vector<Guidance>{
                         {SystemPermission::microphone,
                          QStringLiteral("The settings could not start. Connect a microphone.")}}));
}

} // namespace
} // namespace talvorn
