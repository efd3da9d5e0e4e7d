#include "TALVORN/files/shelf/ShelfController.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::StoreFault;
using testing::StoreFaultScope;

std::unique_ptr<ShelfController> shelfOver(platform::Defaults& defaults) {
    auto shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{defaults, nullptr, [] { return 5'000.0; }});
    shelf->setEnabled(true);
    return shelf;
}

QStringList titles(const ShelfController& shelf) {
    QStringList found;
    for (const ShelfCollection& collection : shelf.collections())
        for (const ShelfItem& item : collection.items)
            found.append(item.title);
    return found;
}

class ShelfStoreFault : public ::testing::TestWithParam<StoreFault> {};

// The Shelf lives in the settings database: an item added while the disk refuses it stays on the
// Shelf, the page says it is not on disk yet, and it is on disk once the fault goes.
TEST_P(ShelfStoreFault, anItemTheDiskRefusedStaysOnTheShelfSaidAndIsSavedWhenTheFaultGoes) {
    const QString folder = testing::temporaryFolder() + QStringLiteral("/TALVORN");
    const QString database = folder + QStringLiteral("/settings.sqlite3");
    { platform::DefaultsSqlite(folder).setValue(QStringLiteral("talvorn.unrelated"), true); }
    StoreFaultScope fault(GetParam(), folder, database);
    auto defaults = std::make_unique<platform::DefaultsSqlite>(folder);
    {
        auto shelf = shelfOver(*defaults);
        // Kept collections only: a temporary one does not outlive a restart by design.
        QList<ShelfCollection> collections = shelf->collections();
        collections.first().keepsItemsAfterRestart = true;
        ASSERT_OK(shelf->save(collections));
        ASSERT_TRUE(shelf->add({QStringLiteral("Call the plumber")}, collections.first().id).has_value());
        ASSERT_TRUE(testing::waitUntil([&] { return !shelf->isBusy(); }, 5'000)) << "the add to finish";
        EXPECT_EQ(titles(*shelf), QStringList{QStringLiteral("Call the plumber")});
        const auto unsaved = defaults->unsavedChanges();
        ASSERT_TRUE(unsaved.has_value()) << "the refusal is said";
        EXPECT_EQ(shelf->message(), QStringLiteral("Added 1 item. ") + ShelfController::unsavedMessage(unsaved->message));

        fault.lift();
        ASSERT_OK(defaults->saveUnsavedChanges());
        shelf->settingsSaveChanged();
        EXPECT_EQ(shelf->message(), QStringLiteral("Added 1 item.")) << "once on disk, no longer said to be unsaved";
    }
    defaults.reset();
    platform::DefaultsSqlite later(folder);
    EXPECT_EQ(titles(*shelfOver(later)), QStringList{QStringLiteral("Call the plumber")});
}

INSTANTIATE_TEST_SUITE_P(Faults, ShelfStoreFault, ::testing::ValuesIn(testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn
