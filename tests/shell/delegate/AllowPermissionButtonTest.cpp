/*
 * Presses a real AllowPermissionButton and checks its label, its callback and the guidance it
 * shows. A real SystemPermissionController stands between the button and two fakes: a test sets a
 * permission's status and settings in one fake, clicks, then reads from the other whether a
 * process was started. Guidance appears as a message box under the fixture's window, so buttons
 * are placed in that window.
 */
#include "TALVORN/shell/delegate/AllowPermissionButton.h"

#include "TALVORN/shell/delegate/SystemPermissionController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "platform/testing/FakePermissions.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

namespace talvorn {
namespace {

using platform::FakePermissions;
using platform::FakeProcessLauncher;
using platform::PermissionSettings;
using platform::PermissionStatus;
using platform::SystemPermission;

class AllowPermissionButtonTest : public ::testing::Test {
protected:
    // Searches all descendants of the window by object name and gives null while no such box
    // exists.
    QMessageBox* guidanceBox() const {
        return window.findChild<QMessageBox*>(QStringLiteral("permissionGuidance"));
    }

    FakePermissions permissions;
    FakeProcessLauncher launcher;
    // Declared after the two fakes and before the window: members are destroyed in reverse order,
    // so the window and the buttons it owns go first, while the controller still exists.
    SystemPermissionController controller{permissions, launcher};
    QWidget window;
};

TEST_F(AllowPermissionButtonTest, LabelsTooltipsAndStyle) {
    const struct {
        SystemPermission permission;
        // Without a title the label is built from the permission. A title replaces the label only:
        // the second row reads "Turn On…" while its tooltip still names Camera.
        std::optional<QString> title;
        bool prominent;
        const char* label;
        const char* toolTip;
    } rows[] = {
        {SystemPermission::screenRecording, std::nullopt, false, "Allow Screen Recording…",
         "Checks the session, then opens the desktop's settings for Screen Recording if needed."},
        {SystemPermission::camera, QStringLiteral("Turn On…"), true, "Turn On…",
         "Checks the session, then opens the desktop's settings for Camera if needed."},
    };
    auto* layout = new QVBoxLayout(&window);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto* button = new AllowPermissionButton(row.permission, controller, row.title, row.prominent);
        // Adding the button to the layout makes the window its parent, which then owns it.
        layout->addWidget(button);
        EXPECT_EQ(button->button().text(), QString::fromUtf8(row.label));
        EXPECT_EQ(button->button().toolTip(), QString::fromUtf8(row.toolTip));
        EXPECT_EQ(button->button().isProminent(), row.prominent);
    }
    testing::writeShot(window, QStringLiteral("allow-permission-buttons"));
}

TEST_F(AllowPermissionButtonTest, BeforeRunsOnEveryPressAlsoWhenAlreadyGranted) {
    int before = 0;
    // This button lives on the stack with the window as parent. It is destroyed first and takes
    // itself off the parent's list, so it is not deleted twice.
    AllowPermissionButton button(
        SystemPermission::camera, controller, std::nullopt, false, [&] { ++before; }, &window);
    // A panel is configured, so the empty spawn list below shows that the granted status kept it
    // from starting.
    permissions.setSettings(SystemPermission::camera, {QStringLiteral("/usr/bin/panel"), {}, {}});
    QTest::mouseClick(&button.button(), Qt::LeftButton);
    QTest::mouseClick(&button.button(), Qt::LeftButton);
    EXPECT_EQ(before, 2);
    // Granted: no panel, no message.
    EXPECT_TRUE(launcher.spawns().isEmpty());
    EXPECT_EQ(guidanceBox(), nullptr);
}

TEST_F(AllowPermissionButtonTest, ARefusalWithoutAPanelShowsWhatToDo) {
    const QString guidance = QStringLiteral("Log in to an X11 session whose window manager follows the EWMH "
                                            "standard.");
    permissions.setStatus(SystemPermission::accessibility, PermissionStatus::denied);
    permissions.setSettings(SystemPermission::accessibility, {{}, {}, guidance});
    AllowPermissionButton button(SystemPermission::accessibility, controller, std::nullopt, true, {},
                                 &window);
    window.resize(360, 120);

    // The click is handled within this call. The box is looked up right after it, so it has to be
    // shown without blocking.
    QTest::mouseClick(&button.button(), Qt::LeftButton);

    QMessageBox* box = guidanceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), guidance);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Input control"));
    testing::writeShot(*box, QStringLiteral("permission-guidance"));
}

TEST_F(AllowPermissionButtonTest, APendingAnswerIsShownWhenItArrivesAndOthersRequestsAreNot) {
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::notDetermined);
    permissions.setSettings(SystemPermission::screenRecording, {{}, {}, QStringLiteral("Install a portal.")});
    AllowPermissionButton button(SystemPermission::screenRecording, controller, std::nullopt, false, {},
                                 &window);

    // Guidance that another caller asked for is not this button's to show.
    controller.openSettings(SystemPermission::screenRecording);
    EXPECT_EQ(guidanceBox(), nullptr);

    QTest::mouseClick(&button.button(), Qt::LeftButton);
    EXPECT_EQ(guidanceBox(), nullptr);
    // The press showed nothing while the status was undetermined; this change alone brings up the
    // box, with no second press.
    permissions.setStatus(SystemPermission::screenRecording, PermissionStatus::denied);
    QMessageBox* box = guidanceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Install a portal."));
}

} // namespace
} // namespace talvorn
