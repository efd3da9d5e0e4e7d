/*
 * Runs the profile controller over a real SQLite settings store while the disk faults, once for
 * each value in testing::everyStoreFault. A healthy store first creates the database, then the
 * fault is put in place, and a profile is saved through a store opened under it. Once the fault is
 * lifted, the pending change is written and the controller is told. A second store over the same
 * folder then shows what really reached the disk.
 */
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

// The controller gets a plain pointer to the store, so the store must outlive it.
std::unique_ptr<TalvornProfileController> controllerOver(platform::Defaults& defaults) {
    TalvornProfileController::Dependencies dependencies;
    dependencies.defaults = &defaults;
    dependencies.timers = false;
    return std::make_unique<TalvornProfileController>(std::move(dependencies));
}

class TalvornProfileStoreFault : public ::testing::TestWithParam<StoreFault> {};

// Profiles live in the settings database: one saved while the disk refuses it is listed, the page
// says it is kept but not on disk yet (never "Profile saved"), and it is on disk once the fault goes.
TEST_P(TalvornProfileStoreFault, aProfileTheDiskRefusedIsKeptSaidAndSavedWhenTheFaultGoes) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/TALVORN");
    const QString database = folder + QStringLiteral("/settings.sqlite3");
    { platform::DefaultsSqlite(folder).setValue(QStringLiteral("talvorn.unrelated"), true); }
    TalvornProfile focus;
    focus.name = QStringLiteral("Focus");
    focus.maximumMinutes = 45;
    focus.keepAwake = true;
    // Set before the store below is opened, so that opening meets the fault as well as the write.
    StoreFaultScope fault(GetParam(), folder, database);
    auto defaults = std::make_unique<platform::DefaultsSqlite>(folder);
    {
        // The inner block ends this controller before defaults.reset() destroys the store it
        // points to.
        auto profiles = controllerOver(*defaults);
        profiles->beginDraft(focus);
        profiles->saveDraft();
        ASSERT_EQ(profiles->profiles().size(), 1) << profiles->message().value_or(QString()).toStdString();
        EXPECT_EQ(profiles->profiles().first().name, QStringLiteral("Focus"));
        EXPECT_FALSE(profiles->draft().has_value()) << "the draft is taken, not left open as if refused";
        const QString message = profiles->message().value_or(QString());
        EXPECT_TRUE(message.startsWith(QStringLiteral("The profile is kept, but not saved to disk yet."))) << message.toStdString();
        EXPECT_NE(message, TalvornProfileController::savedMessage);
        ASSERT_TRUE(defaults->unsavedChanges().has_value());

        // The order matters: the fault goes first, then the store writes what it held back, and
        // the controller changes its message when told.
        fault.lift();
        ASSERT_OK(defaults->saveUnsavedChanges());
        profiles->settingsSaveChanged();
        EXPECT_EQ(profiles->message(), TalvornProfileController::savedMessage) << "saved once it is on disk";
    }
    // Closed before the next store opens, so the profile read below comes from disk and not from
    // this store's memory.
    defaults.reset();
    platform::DefaultsSqlite later(folder);
    const auto again = controllerOver(later);
    ASSERT_EQ(again->profiles().size(), 1);
    EXPECT_EQ(again->profiles().first().name, QStringLiteral("Focus"));
}

INSTANTIATE_TEST_SUITE_P(Faults, TalvornProfileStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
