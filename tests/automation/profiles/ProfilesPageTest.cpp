/*
 * Drives the profiles page, its list view and its editor as a user would, by clicking the visible
 * buttons, and checks the outcome both on screen and in the controller. The page opens a sheet for
 * editing or previewing; the sheet's primary button saves or starts, and the controller's state
 * then decides whether the sheet closes. Small finders look up widgets by their text after pumping
 * the event loop. The first and last cases need no controller and check the suggested profiles,
 * summary lines and device titles directly.
 */
#include "TALVORN/automation/profiles/ProfilesPageV2.h"

#include "TALVORN/automation/profiles/TalvornProfileEditor.h"
#include "TALVORN/automation/profiles/TalvornProfilesView.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3SheetFrame.h"
#include "tests/automation/profiles/ProfileFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace talvorn::testing {
namespace {

using ProfilesPageTest = ProfileFixture;

// Rebuilt parts are shown from the event loop, once the click that changed them is over.
QStringList buttonTitles(const QWidget& root) {
    pumpEvents();
    QStringList titles;
    for (const KitBorderedButton* button : root.findChildren<KitBorderedButton*>()) {
        // Visibility is judged relative to the root. The "(off)" suffix puts the enabled state
        // into the title, so looking for a plain title also asserts that the button can be
        // clicked.
        if (button->isVisibleTo(&root))
            titles.push_back(button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return titles;
}

bool shows(const QWidget& root, const QString& text) {
    pumpEvents();
    for (const KitText* view : root.findChildren<KitText*>()) {
        // The whole text of one label has to match; a fragment is not found.
        if (view->text() == text && view->isVisibleTo(&root))
            return true;
    }
    return false;
}

KitBorderedButton* button(const QWidget& root, const QString& title) {
    pumpEvents();
    // Returns the first visible match, or null. A disabled button is found too, but Qt ignores a
    // click on it. Look the button up again after each action, since the parts around it may have
    // been rebuilt.
    for (KitBorderedButton* each : root.findChildren<KitBorderedButton*>()) {
        if (each->text() == title && each->isVisibleTo(&root))
            return each;
    }
    return nullptr;
}

// The records share one object id, so they are told apart by uid, which also serves as the name.
AudioDeviceRecord record(const QString& uid, const QString& transport, bool output) {
    AudioDeviceRecord device;
    device.objectID = 7;
    device.uid = uid;
    device.name = uid;
    device.transport = transport;
    device.alive = true;
    (output ? device.outputEligible : device.inputEligible) = true;
    (output ? device.outputChannels : device.inputChannels) = 2;
    return device;
}

TEST(ProfilesPageIdeasTest, IdeasPickTheFirstExternalDeviceAndNeverABuiltInOne) {
    // The built-in output comes first, so taking simply the first output would fail, and the
    // upper-case spelling checks that the transport is compared without regard to case.
    const QList<AudioDeviceRecord> devices{record(QStringLiteral("laptop"), QStringLiteral("Built-in"), true),
                                           record(QStringLiteral("usb-dac"), QStringLiteral("USB"), true),
                                           record(QStringLiteral("internal-mic"), QStringLiteral("BUILT-IN"), false)};
    const TalvornProfile call = ProfilesPageV2::ideas()[0].make(devices);
    EXPECT_EQ(call.name, QStringLiteral("Call"));
    EXPECT_EQ(call.maximumMinutes, 90);
    EXPECT_EQ(call.output, std::optional(AudioPreferredDevice{QStringLiteral("usb-dac"), QStringLiteral("usb-dac")}));
    EXPECT_EQ(call.input, std::nullopt) << "the only input is built in";
    EXPECT_TRUE(call.isValid()) << "valid through Keep Awake";
    // With only the built-in output on offer the idea still yields a profile, but one that does
    // nothing and so cannot be saved as it stands.
    const TalvornProfile music = ProfilesPageV2::ideas()[2].make({devices[0]});
    EXPECT_EQ(music.name, QStringLiteral("Music"));
    EXPECT_EQ(music.validationMessage(), QStringLiteral("Choose an audio device or enable Keep Awake."));
    EXPECT_EQ(ProfilesPageV2::ideas()[3].make({}).name, QStringLiteral("Long Download"));
    EXPECT_TRUE(ProfilesPageV2::ideas()[1].make({}).keepDisplayAwake);

    TalvornProfile profile;
    profile.maximumMinutes = 1;
    EXPECT_EQ(TalvornProfilesView::summaryLine(profile), QStringLiteral("1 minute"));
    profile.maximumMinutes = 30;
    profile.output = AudioPreferredDevice{QStringLiteral("dac"), QStringLiteral("Desk DAC")};
    profile.keepAwake = true;
    EXPECT_EQ(TalvornProfilesView::summaryLine(profile), QStringLiteral("30 minutes \u00b7 Output: Desk DAC \u00b7 Keep Awake"));
    profile.keepDisplayAwake = true;
    // The two summaries differ on purpose of place: the view's begins with the duration and labels
    // the output, the page's begins with the bare device name and ends with the duration.
    EXPECT_EQ(ProfilesPageV2::summaryLine(profile), QStringLiteral("Desk DAC \u00b7 Computer and screen awake \u00b7 up to 30 min"));
}

TEST_F(ProfilesPageTest, ThePageListsStartsAndEndsProfilesAndItsSheetSavesOrStarts) {
    // The page refers to the fixture's controller. As a local it is destroyed before TearDown
    // resets that controller.
    ProfilesPageV2 page({QStringLiteral("profiles"), QStringLiteral("Profiles"), QStringLiteral("rectangle.stack"), {}},
                        {*controller, defaults, {}, {}});
    page.resize(1100, 900);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !controller->devices().isEmpty(); })) << "shown with no devices: read once";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shows(page, QStringLiteral("No profiles yet. Start from an idea below, or make your own.")));
    writeShot(page, QStringLiteral("profiles-page-empty"));
    writeShot(page, QStringLiteral("profiles-page-ideas"));

    // A fresh profile cannot be saved until it does something; cancelling it unchanged closes the sheet.
    page.newProfile();
    ASSERT_TRUE(page.page().sheet());
    ASSERT_TRUE(page.profilesView() && page.profilesView()->editor());
    V3SheetFrame* frame = page.page().sheetFrame();
    ASSERT_NE(frame, nullptr);
    TalvornProfileEditor& editor = *page.profilesView()->editor();
    EXPECT_EQ(editor.statusTexts(), QStringList{QStringLiteral("Choose an audio device or enable Keep Awake.")});
    EXPECT_FALSE(editor.keepDisplayToggle()->isEnabled());
    editor.outputPicker()->setCurrentIndex(editor.outputPicker()->findData(QStringLiteral("headset")));
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the test emits it. The name field below needs the same for textEdited.
    emit editor.outputPicker()->activated(editor.outputPicker()->currentIndex());
    editor.nameField()->setText(QStringLiteral("Calls"));
    emit editor.nameField()->textEdited(QStringLiteral("Calls"));
    EXPECT_EQ(controller->draft()->output->uid, QStringLiteral("headset"));
    EXPECT_TRUE(editor.statusTexts().isEmpty());
    writeShot(*page.profilesView(), QStringLiteral("profiles-editor"));
    writeShot(*frame, QStringLiteral("profile-editor"));

    // Cancel with changes asks first.
    frame->cancelButton()->click();
    ASSERT_TRUE(page.discardConfirmation());
    // Dismissing the question must leave the sheet open as well as the draft, because the save
    // below uses the same frame.
    page.discardConfirmation()->reject();
    EXPECT_TRUE(controller->draft()) << "kept when the question is dismissed";
    ASSERT_TRUE(frame->primaryButton()->isEnabled());
    frame->primaryButton()->click();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->draft());
    EXPECT_FALSE(page.page().sheet()) << "a save that cleared the draft closes the sheet";
    ASSERT_EQ(controller->profiles().size(), 1);
    // A copy, so that it can be compared with the running profile later whatever happens to the
    // list.
    const TalvornProfile saved = controller->profiles().first();
    writeShot(page, QStringLiteral("profiles-list"));

    // Despite the name this only leads to a preview; no route changes until the sheet's primary
    // button is clicked below.
    page.startProfile(saved.id);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(controller->preview());
    ASSERT_TRUE(page.profilesView());
    EXPECT_TRUE(shows(*page.profilesView(), QStringLiteral("Audio changes affect the system's default inputs and outputs. "
                                                           "Apps can use their own audio routes. This profile does not "
                                                           "change volume or microphone mute.")));
    writeShot(*page.profilesView(), QStringLiteral("profiles-preview"));
    ASSERT_TRUE(page.page().sheetFrame()->primaryButton()->isEnabled());
    page.page().sheetFrame()->primaryButton()->click();
    ASSERT_TRUE(settle());
    ASSERT_EQ(controller->active(), saved);
    EXPECT_EQ(defaultSink(), QStringLiteral("headset"));
    writeShot(page, QStringLiteral("profiles-page-active"));
    EXPECT_TRUE(buttonTitles(page).contains(QStringLiteral("End")));

    // The user picks the speakers again while it runs: End leaves that choice alone.
    ASSERT_TRUE(audio.setDefaultDevice(true, QStringLiteral("speakers"), 1s));
    button(page, QStringLiteral("End"))->click();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->active());
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    // The sink alone proves little here, since restoring would also have ended on the speakers.
    // The message shows that the later choice was recognised and left alone.
    EXPECT_EQ(controller->message(), QStringLiteral("Profile ended. Output: a later route was preserved."));
    EXPECT_TRUE(shows(page, *controller->message())) << "shown under the list";
}

TEST_F(ProfilesPageTest, TheViewShowsARestorationIssueWithItsWayOutAndAsksBeforeDeleting) {
    TalvornProfile profile = calls(false);
    // Without an output and without Keep Awake, the input is the one thing the run has to put
    // back.
    profile.output.reset();
    run(profile);
    server.devices.removeAt(2); // the microphone the profile replaced is gone
    // The default stays on the microphone the profile set. Any other value would count as a later
    // choice to preserve, and no restoration issue would arise.
    server.defaultSource = QStringLiteral("headset-mic");
    audio.setServerDevices(server);
    TalvornProfilesView view({*controller, {}, {}});
    view.resize(700, 800);
    view.show();
    controller->end(TalvornProfileController::endedReason);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(controller->restorationIssue());
    EXPECT_TRUE(buttonTitles(view).contains(QStringLiteral("Retry Ending Profile")));
    // Creating and previewing stay off while the unfinished run still holds the input.
    EXPECT_TRUE(buttonTitles(view).contains(QStringLiteral("New Profile… (off)")));
    EXPECT_TRUE(buttonTitles(view).contains(QStringLiteral("Preview… (off)")));
    writeShot(view, QStringLiteral("profiles-restoration"));
    // The click returns with the question still open, so the test can answer it through
    // confirmation().
    button(view, QStringLiteral("Leave Current Audio…"))->click();
    ASSERT_TRUE(view.confirmation());
    EXPECT_TRUE(view.isLeavingAudio());
    view.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(view.isLeavingAudio());
    EXPECT_TRUE(controller->restorationIssue()) << "dismissed: nothing left";
    view.askToLeaveAudio();
    for (QAbstractButton* each : view.confirmation()->buttons()) {
        // Found by its text because it has its own label, while Cancel above is a standard button.
        if (each->text() == QStringLiteral("Leave Current Audio"))
            each->click();
    }
    ASSERT_TRUE(settle());
    EXPECT_FALSE(controller->active());

    // The list is rebuilt from the event loop once the run is over, so the button may take a
    // moment to appear.
    ASSERT_TRUE(waitUntil([&] { return button(view, QStringLiteral("Delete…")) != nullptr; }));
    button(view, QStringLiteral("Delete…"))->click();
    // The view remembers which profile the question is about, and cancelling has to clear it.
    EXPECT_EQ(view.deleteID(), std::optional(profile.id));
    view.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(view.deleteID());
    EXPECT_EQ(controller->profiles().size(), 1) << "nothing deleted";
}

TEST(TalvornProfileEditorDevices, DevicesThatShareANameAreToldApartByTheirServerName) {
    const auto device = [](const char* uid, const char* name) {
        AudioDeviceRecord record;
        record.uid = QString::fromLatin1(uid);
        record.name = QString::fromLatin1(name);
        return record;
    };
    // All three sharing a name get the suffix, the first included, while the unique "Headset"
    // stays bare. Titles keep the order of the devices.
    EXPECT_EQ(TalvornProfileEditor::deviceTitles({device("auto_null", "Null Output"), device("headset", "Headset"),
                                                  device("auto_null.2", "Null Output"), device("auto_null.3", "Null Output")}),
              (QStringList{QStringLiteral("Null Output (auto_null)"), QStringLiteral("Headset"),
                           QStringLiteral("Null Output (auto_null.2)"), QStringLiteral("Null Output (auto_null.3)")}));
}

} // namespace
} // namespace talvorn::testing
