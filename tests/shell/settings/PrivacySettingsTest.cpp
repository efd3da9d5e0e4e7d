/*
 * Checks that the privacy tab turns permission states into rows, and that its data section
 * explains where data is kept and can open the folder. Tests set a state on the fakes in
 * SettingsTestModel, then read the row's text, symbol, action and visibility. Accessibility draws
 * on two sources, the permission recorded for window management and the session's own trust, while
 * the other rows tested here follow the permissions fake. Some changes are made before the tab
 * exists and others while it is open, so both the first reading and later updates are covered.
 */
#include "TALVORN/shell/settings/PrivacySettings.h"

#include "TALVORN/shell/delegate/AllowPermissionButton.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/settings/PermissionRow.h"
#include "tests/shell/settings/SettingsTestModel.h"
#include "platform/testing/FakeFileManager.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <optional>

#include <QCoreApplication>
#include <QTest>

namespace talvorn::testing {
namespace {

using platform::PermissionStatus;
using platform::SystemPermission;

// Returns null when no row matches, yet callers use the result at once: they rely on a row object
// existing even while it is hidden from view.
PermissionRow* rowFor(const PrivacySettings& tab, SystemPermission permission) {
    for (PermissionRow* row : tab.permissionRows()) {
        if (row->permission() == permission)
            return row;
    }
    return nullptr;
}

// The cast is unchecked, so it holds only while the model's platform carries the fake
// implementation.
platform::FakeAccessibilityTrust& trustOf(SettingsTestModel& app) {
    return static_cast<platform::FakeAccessibilityTrust&>(*app.platform.accessibilityTrust);
}

TEST(PrivacySettingsTest, accessibilityRecordedForWindowManagementShowsAllowedWithoutAskingTheSession) {
    SettingsTestModel app;
    // With the session saying no, the recorded grant is the one thing that can make the row read
    // as granted.
    trustOf(app).setTrusted(false);
    app.model->setWindowPermission(ModulePermissionState::granted);
    PrivacySettings tab(*app.model);
    EXPECT_TRUE(rowFor(tab, SystemPermission::accessibility)->isGranted());

    // Recorded as required or denied: the session's trust now decides.
    for (const auto recorded : {ModulePermissionState::required, ModulePermissionState::denied}) {
        app.model->setWindowPermission(recorded);
        EXPECT_FALSE(rowFor(tab, SystemPermission::accessibility)->isGranted());
        trustOf(app).setTrusted(true);
        EXPECT_TRUE(tab.isGranted(SystemPermission::accessibility));
        // Puts trust back to false so the second recorded state starts from the same position as
        // the first.
        trustOf(app).setTrusted(false);
    }
}

TEST(PrivacySettingsTest, permissionsTheSessionGivesByItselfHaveNoRowUntilTheyAreMissing) {
    SettingsTestModel app;
    trustOf(app).setTrusted(true);
    app.permissions->setStatus(SystemPermission::screenRecording, PermissionStatus::authorized);
    app.permissions->setStatus(SystemPermission::camera, PermissionStatus::authorized);
    PrivacySettings tab(*app.model);
    tab.resize(800, 680);
    tab.show();
    QCoreApplication::processEvents();
    // isVisibleTo asks whether the row is hidden relative to the tab. A granted permission is
    // hidden here for accessibility and screen recording, but the granted camera keeps its row.
    EXPECT_FALSE(rowFor(tab, SystemPermission::accessibility)->isVisibleTo(&tab));
    EXPECT_FALSE(rowFor(tab, SystemPermission::screenRecording)->isVisibleTo(&tab));
    EXPECT_TRUE(rowFor(tab, SystemPermission::camera)->isVisibleTo(&tab)) << "a device the user can take away";

    // Outside an X11 session the portal may refuse: the row comes back with its way to allow it.
    app.permissions->setStatus(SystemPermission::screenRecording, PermissionStatus::denied);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rowFor(tab, SystemPermission::screenRecording)->isVisibleTo(&tab));
}

TEST(PrivacySettingsTest, aMissingPermissionReadsNotYetWithAnAllowButtonAndAGrantedOneOffersSettings) {
    SettingsTestModel app;
    // Never asked and refused must look the same to the user. The status is set before each tab is
    // built, so this covers what the row shows from construction.
    for (const auto status : {PermissionStatus::notDetermined, PermissionStatus::denied}) {
        app.permissions->setStatus(SystemPermission::camera, status);
        PrivacySettings tab(*app.model);
        PermissionRow* camera = rowFor(tab, SystemPermission::camera);
        EXPECT_FALSE(camera->isGranted());
        EXPECT_EQ(camera->stateText()->text(), QStringLiteral("Not yet"));
        EXPECT_EQ(camera->statusSymbol()->symbol(), QStringLiteral("circle"));
        // The action's type depends on the state: this wrapper around a button while permission is
        // missing, and a plain bordered button once it is granted.
        auto* allow = dynamic_cast<AllowPermissionButton*>(camera->action());
        ASSERT_NE(allow, nullptr);
        EXPECT_EQ(allow->button().text(), QStringLiteral("Allow…"));
        EXPECT_TRUE(allow->button().isProminent());
    }

    // The session's answer arrives while the tab is open.
    PrivacySettings tab(*app.model);
    tab.resize(800, 680);
    tab.show();
    QCoreApplication::processEvents();
    // The loop ended on denied, so the open tab starts at "Not yet" and this is a true change of
    // state.
    app.permissions->setStatus(SystemPermission::camera, PermissionStatus::authorized);
    QCoreApplication::processEvents();
    PermissionRow* camera = rowFor(tab, SystemPermission::camera);
    EXPECT_EQ(camera->stateText()->text(), QStringLiteral("Allowed"));
    EXPECT_EQ(camera->statusSymbol()->symbol(), QStringLiteral("checkmark.circle.fill"));
    shootLightAndDark(tab, QStringLiteral("settings-privacy"));

    // "Open Settings" opens the desktop's panel for it and changes nothing here.
    app.permissions->setSettings(
        SystemPermission::camera,
        {QStringLiteral("/usr/bin/gnome-control-center"), {QStringLiteral("camera")}, {}});
    // Fetched after the grant, because the action offered for a missing permission is of a
    // different type.
    auto* open = dynamic_cast<KitBorderedButton*>(camera->action());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open Settings"));
    QTest::mouseClick(open, Qt::LeftButton);
    // Stops the test unless there was exactly one launch, which also makes index 0 below valid.
    ASSERT_EQ(app.processLauncher->spawns().size(), 1);
    EXPECT_EQ(app.processLauncher->spawns()[0].arguments, QStringList{QStringLiteral("camera")});
    EXPECT_EQ(app.permissions->status(SystemPermission::camera), PermissionStatus::authorized);
    EXPECT_TRUE(camera->isGranted());
}

TEST(PrivacySettingsTest, yourDataStatesWhatStaysHereAndWhatGoesOnline) {
    SettingsTestModel app;
    PrivacySettings tab(*app.model);
    // Guards the indexes 0 to 2 used in the rest of the test.
    ASSERT_EQ(tab.dataRows().size(), std::size_t(3));
    EXPECT_EQ(tab.dataRows()[0]->titleText()->text(),
              QStringLiteral("Everything TALVORN measures and saves stays on this computer."));
    EXPECT_EQ(tab.dataRows()[1]->titleText()->text(),
              QStringLiteral("It goes online only for the features you use"));
    EXPECT_TRUE(tab.dataRows()[1]->hintText()->text().contains(QStringLiteral("European Central Bank")));

    EXPECT_EQ(tab.dataRows()[2]->titleText()->text(), QStringLiteral("Data folder"));
    auto files = std::make_unique<platform::FakeFileManager>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the platform
    // then owns the fake.
    platform::FakeFileManager* shown = files.get();
    // Replaced after the tab was built, so the button has to look up the file manager when it is
    // clicked for this fake to be the one that is called.
    app.platform.fileManager = std::move(files);
    auto* show = tab.findChild<QAbstractButton*>(QStringLiteral("show-data-folder"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("Show in File Manager"));
    show->click();
    // The outer list has one entry per request and the inner one holds its paths: one request with
    // one folder.
    EXPECT_EQ(shown->shown, QList<QStringList>{QStringList{app.platform.paths.applicationSupport}});
    EXPECT_TRUE(QFileInfo(app.platform.paths.applicationSupport).isDir()) << "made, private, before it is shown";
    // The tab is never shown in this test, so isVisible() would be false in either case;
    // isHidden() tells whether the text itself is hidden.
    KitText* said = tab.dataRows()[2]->hintText();
    EXPECT_TRUE(said->isHidden()) << "nothing to say while it works";
}

// "Show in File Manager" never fails unseen: without a file manager it starts one (or the desktop's
// handler for folders), and where nothing can open the folder its row says why and where the folder is.
TEST(PrivacySettingsTest, aDataFolderThatCannotBeShownSaysWhyOnItsRow) {
    // The first two flags set up the fake, and the last two fields are the expected outcome. An
    // empty said means the row must stay silent; otherwise its %1 is filled with the folder's
    // path.
    struct Case {
        const char* name;
        bool running;
        bool canLaunch;
        bool launched;
        std::optional<QString> said;
    };
    for (const Case& testCase : {
             Case{"a file manager answers", true, true, false, std::nullopt},
             Case{"none answers, one starts", false, true, true, std::nullopt},
             Case{"nothing opens folders", false, false, true,
                  QStringLiteral("Couldn't show the folder: No file manager could be started. It is %1.")},
         }) {
        SettingsTestModel app;
        PrivacySettings tab(*app.model);
        // Needed because isVisible() is true only inside a shown window, and the last case expects
        // the message to be visible.
        tab.show();
        auto files = std::make_unique<platform::FakeFileManager>();
        files->running = testCase.running;
        files->canLaunch = testCase.canLaunch;
        platform::FakeFileManager* manager = files.get();
        app.platform.fileManager = std::move(files);
        tab.findChild<QAbstractButton*>(QStringLiteral("show-data-folder"))->click();
        const QString folder = app.platform.paths.applicationSupport;
        // The list records attempts, not successes. With a manager running it stays empty; with
        // none running it holds the folder, even in the last case where the launch fails and the
        // row then gives the reason.
        EXPECT_EQ(manager->launched, testCase.launched ? QStringList{folder} : QStringList{}) << testCase.name;
        KitText* said = tab.dataRows()[2]->hintText();
        EXPECT_EQ(said->isVisible(), testCase.said.has_value()) << testCase.name;
        if (testCase.said) {
            EXPECT_EQ(said->text(), testCase.said->arg(folder)) << testCase.name;
        }
    }
}

} // namespace
} // namespace talvorn::testing
