/*
 * Tests the charging profile editor and the chooser view against a real controller whose settings
 * live in memory. An edit starts as a draft in the editor, reaches the controller's library when
 * it is saved, and comes back to the view as picker entries, a selection and enabled or disabled
 * actions. The cases walk through coupled limits and name checks, the new, edit and delete flows,
 * and the states in which profiles may not change. Events are settled after clicks and picker
 * signals, so that the view has caught up before it is examined.
 */
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/power/charge/ChargeControlText.h"
#include "TALVORN/power/chargepages/BatteryChargeProfileEditor.h"
#include "TALVORN/power/chargepages/BatteryChargeProfilesView.h"
#include "tests/power/chargepages/ChargePagesFixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace talvorn {
namespace {

using testing::ChargePagesFixture;

class BatteryChargeProfilesTest : public ChargePagesFixture {
protected:
    // Tops the stored library up to the given count and leaves a controller that has read it. The
    // first make() supplies the current library, the copy is saved straight to the store, and the
    // second make() loads it. Because the loop looks at the present size, a call with 32 after one
    // with 31 appends a single profile.
    void fillLibrary(int count) {
        make();
        ChargeProfileLibrary library = *controller->profileLibrary();
        while (library.profiles.size() < count)
            library.profiles.append({QUuid::createUuid(), QStringLiteral("Profile %1").arg(library.profiles.size() + 1),
                                     ChargeProfile{80, 75, 40}});
        ASSERT_TRUE(library.save(store));
        make();
    }
    QAction* menuItem(BatteryChargeProfilesView& view, const QString& name) {
        return view.actionsMenu()->findChild<QAction*>(name);
    }
};

TEST_F(BatteryChargeProfilesTest, theEditorCouplesItsSteppersAndChecksTheName) {
    make();
    // The editor stands alone here, without the view, on a profile that is not in the library yet.
    BatteryChargeProfileEditor editor(*controller, BatteryChargeProfilesView::freshProfile());
    editor.show();
    EXPECT_EQ(editor.draft().name, QStringLiteral("New Profile"));
    EXPECT_EQ(editor.draft().configuration, (ChargeProfile{60, 55, 40}));

    editor.setLimit(80);
    editor.setResumeBelow(75);
    // The resume level has to stay below the limit, so lowering the limit to 50 pulls 75 down to
    // 49.
    editor.setLimit(50);
    EXPECT_EQ(editor.draft().configuration.resumeBelow, 49);
    EXPECT_EQ(text(editor, QStringLiteral("resumeLabel")), QStringLiteral("Resume at or below: 49%"));
    // Raising the limit again does not bring the earlier 75 back: the lowered value has replaced
    // it in the draft.
    editor.setLimit(80);
    EXPECT_EQ(editor.draft().configuration.resumeBelow, 49);
    editor.setLimit(20);
    ASSERT_TRUE(editor.resumeStepper());
    // The stepper's range moves with the limit. At a limit of 20 the resume level may run from 10
    // to 19, so 49 is cut to 19.
    EXPECT_EQ(editor.resumeStepper()->minimum(), 10);
    EXPECT_EQ(editor.resumeStepper()->maximum(), 19);
    EXPECT_EQ(editor.draft().configuration.resumeBelow, 19);
    // 15 lies below the lowest limit, so the draft stays at 20.
    editor.setLimit(15);
    EXPECT_EQ(editor.draft().configuration.limit, 20);
    EXPECT_EQ(text(editor, QStringLiteral("limitLabel")), QStringLiteral("Charge limit: 20%"));

    editor.setMaximumTemperature(45);
    EXPECT_EQ(text(editor, QStringLiteral("temperatureLabel")), QStringLiteral("Pause at: 45 \u00B0C"));
    // Charging resumes three degrees below the pause temperature, here 45 - 3 = 42.
    EXPECT_TRUE(text(editor, QStringLiteral("temperatureNote")).startsWith(QStringLiteral("Temperature protection resumes charging at 42 \u00B0C.")));
    // 60 is above the highest temperature the editor takes, and the draft ends at 50.
    editor.setMaximumTemperature(60);
    EXPECT_EQ(editor.draft().configuration.maximumTemperature, 50);

    struct Case {
        QString name;
        bool saves;
    };
    // The cases sit on both sides of each name rule: blank names are refused, 80 characters pass
    // while 81 do not, and a control character is refused even after readable text.
    for (const Case& c : {Case{QStringLiteral("   "), false}, Case{QString(81, QLatin1Char('x')), false},
                          Case{QString(80, QLatin1Char('x')), true}, Case{QStringLiteral("Desk\u0007"), false},
                          Case{QStringLiteral("Travel"), true}}) {
        editor.setName(c.name);
        EXPECT_EQ(editor.saveButton()->isEnabled(), c.saves) << c.name.toStdString();
    }
    // A refused button leaves the library alone even when pressed another way.
    editor.setName(QStringLiteral("  "));
    const auto before = controller->profileLibrary();
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(controller->profileLibrary(), before);
    EXPECT_TRUE(editor.isVisible());
    // The surrounding spaces are there on purpose: the name is stored without them, as the check
    // for "Travel" below shows.
    editor.setName(QStringLiteral("  Travel  "));
    editor.resize(BatteryChargeProfileEditor::sheetWidth, editor.sizeHint().height());
    settle();
    talvorn::testing::writeShot(editor, QStringLiteral("battery-charge-profile-editor"));
    EXPECT_TRUE(editor.save());
    EXPECT_FALSE(editor.isVisible());
    ASSERT_TRUE(controller->selectedProfile());
    EXPECT_EQ(controller->selectedProfile()->name, QStringLiteral("Travel"));
    // These numbers are what the steps above left in the draft: limit 20, resume 19 and
    // temperature 50, the last two after being cut to their ranges.
    EXPECT_EQ(controller->selectedProfile()->configuration, (ChargeProfile{20, 19, 50}));
}

TEST_F(BatteryChargeProfilesTest, newCancelEditAndDeleteGoThroughTheController) {
    make();
    BatteryChargeProfilesView view(*controller);
    view.resize(560, 160);
    view.show();
    const auto original = *controller->profileLibrary();
    ASSERT_EQ(original.profiles.size(), 1);
    // The only profile in the library cannot be deleted, so the action stays disabled until there
    // is a second one.
    EXPECT_FALSE(menuItem(view, QStringLiteral("deleteSelectedProfile"))->isEnabled());

    view.newProfile();
    ASSERT_TRUE(view.editor());
    // Cancelling must drop the draft without touching the library, which is compared as a whole
    // with the copy taken above.
    view.editor()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    settle();
    EXPECT_FALSE(view.editor());
    EXPECT_EQ(*controller->profileLibrary(), original);

    view.newProfile();
    ASSERT_TRUE(view.editor());
    view.editor()->setName(QStringLiteral("Travel"));
    EXPECT_TRUE(view.editor()->save());
    settle();
    const auto& grown = *controller->profileLibrary();
    ASSERT_EQ(grown.profiles.size(), 2);
    EXPECT_EQ(grown.profiles[1].name, QStringLiteral("Travel"));
    // A newly saved profile becomes the selected one, and the picker has to follow it to index 1.
    EXPECT_EQ(grown.selectedID, grown.profiles[1].id);
    auto* picker = view.findChild<KitPicker*>(QStringLiteral("profilePicker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->choices(), (QStringList{QStringLiteral("Desk"), QStringLiteral("Travel")}));
    EXPECT_EQ(picker->currentIndex(), 1);

    // Editing the first profile keeps its place and its id.
    emit picker->activated(0);
    settle();
    EXPECT_EQ(controller->profileLibrary()->selectedID, original.profiles[0].id);
    view.editSelected();
    ASSERT_TRUE(view.editor());
    view.editor()->setName(QStringLiteral("Office"));
    view.editor()->setLimit(80);
    EXPECT_TRUE(view.editor()->save());
    settle();
    EXPECT_EQ(controller->profileLibrary()->profiles[0].id, original.profiles[0].id);
    EXPECT_EQ(controller->profileLibrary()->profiles[0].name, QStringLiteral("Office"));
    // Saving the selected profile also moves the controller's own limit to the new 80.
    EXPECT_EQ(controller->limit(), 80);
    settle();
    talvorn::testing::writeShot(view, QStringLiteral("battery-charge-profiles"));

    // Deleting asks first; Cancel keeps the profile, Delete Profile selects the first remaining one.
    emit picker->activated(0);
    settle();
    ASSERT_TRUE(menuItem(view, QStringLiteral("deleteSelectedProfile"))->isEnabled());
    view.requestDelete();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->text(), QStringLiteral("Delete this charging profile?"));
    view.confirmation()->button(QMessageBox::Cancel)->click();
    settle();
    EXPECT_EQ(controller->profileLibrary()->profiles.size(), 2);
    // Cancel closed the first question, so deletion has to be requested again to get another one.
    view.requestDelete();
    ASSERT_TRUE(view.confirmation());
    view.confirmation()->findChild<QPushButton*>(QStringLiteral("deleteProfile"))->click();
    settle();
    ASSERT_EQ(controller->profileLibrary()->profiles.size(), 1);
    EXPECT_EQ(controller->profileLibrary()->profiles[0].name, QStringLiteral("Travel"));
    // The selected profile was the one deleted, so the selection must move to Travel and not keep
    // an id that no longer exists.
    EXPECT_EQ(controller->profileLibrary()->selectedID, controller->profileLibrary()->profiles[0].id);
}

TEST_F(BatteryChargeProfilesTest, theChooserFollowsWhetherProfilesMayChange) {
    fillLibrary(31);
    {
        BatteryChargeProfilesView view(*controller);
        EXPECT_TRUE(menuItem(view, QStringLiteral("newProfile"))->isEnabled());
        EXPECT_TRUE(menuItem(view, QStringLiteral("deleteSelectedProfile"))->isEnabled());
        EXPECT_EQ(text(view, QStringLiteral("profilesNote")),
                  QStringLiteral("Choose a profile, then Start Limit to apply it. Saving a profile does not start charging control."));
    }
    fillLibrary(32);
    {
        BatteryChargeProfilesView view(*controller);
        EXPECT_FALSE(menuItem(view, QStringLiteral("newProfile"))->isEnabled());
        // Calling the method directly goes past the disabled menu item; at 32 profiles it must
        // still open no editor.
        view.newProfile();
        EXPECT_FALSE(view.editor());

        // A running limit makes the chooser read-only, though its menu still opens.
        answerWith(activeReply());
        EXPECT_EQ(text(view, QStringLiteral("profilesNote")), QStringLiteral("Return to system control before changing profiles."));
        EXPECT_FALSE(view.findChild<KitPicker*>(QStringLiteral("profilePicker"))->isEnabled());
        EXPECT_FALSE(button(view, QStringLiteral("editProfile"))->isEnabled());
        EXPECT_TRUE(button(view, QStringLiteral("profileActionsButton"))->isEnabled());
        EXPECT_FALSE(menuItem(view, QStringLiteral("deleteSelectedProfile"))->isEnabled());
        view.editSelected();
        EXPECT_FALSE(view.editor());
    }

    make(ChargeCompatibility::unsupportedMac);
    {
        BatteryChargeProfilesView view(*controller);
        EXPECT_EQ(text(view, QStringLiteral("profilesNote")), QStringLiteral("Saving a profile does not start charging control."));
    }

    // Stored profiles that cannot be read: only the failure shows.
    store.values.insert(ChargeProfileLibrary::storageSuffix, QByteArray("{broken"));
    make();
    BatteryChargeProfilesView view(*controller);
    // The lookup finds hidden widgets too, so a false result means that the picker does not exist
    // at all.
    EXPECT_FALSE(has(view, QStringLiteral("profilePicker")));
    EXPECT_FALSE(has(view, QStringLiteral("profilesNote")));
    EXPECT_EQ(text(view, QStringLiteral("profileError")), ChargeControlText::profilesUnreadable);
}

} // namespace
} // namespace talvorn
