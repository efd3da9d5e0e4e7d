/*
 * Drives a model data controller through checking, scanning, copying, revealing, exporting and
 * cancelling, with the fixture standing in for its surroundings. Work starts with a call that
 * returns at once, and the result is read only after `waitUntil` sees the controller idle or the
 * expected state reached. The fixture holds what both sides share: the home folder that is
 * scanned, the stored defaults, and the copied and revealed paths. A controller has to be enabled
 * before it accepts work.
 */
#include "tests/automation/modeldata/ModelDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::ModelDataFixture;

class ModelDataControllerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new test object for each test, so copied paths and stored defaults from
    // one test cannot reach another.
    ModelDataFixture fixture;
};

TEST_F(ModelDataControllerTest, aCheckedStoreIsScannedIntoALabelledReportThatCanBeExportedAndCopied) {
    auto controller = fixture.make();
    EXPECT_FALSE(controller->checkLocations()) << "nothing runs while the module is off";
    controller->setEnabled(true);
    ASSERT_TRUE(controller->checkLocations());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::active);
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return !controller->isBusy(); }, 10'000));
    ASSERT_EQ(controller->locations().size(), 3);
    // Locations are read by position: entry 0 is the store that exists and whose reference is used
    // below, entry 1 one that is absent.
    EXPECT_EQ(controller->locations()[0].status, ModelStoreLocator::availableStatus);
    EXPECT_EQ(controller->locations()[1].status, QStringLiteral("Not found at this location"));

    ASSERT_TRUE(controller->scanLocation(ModelStoreKind::ollama));
    // Must directly follow the accepted scan. A wait in between could let that scan finish, and
    // this call would then no longer meet a busy controller.
    EXPECT_FALSE(controller->scan(std::nullopt, controller->locations()[0].reference, ModelStoreKind::ollama))
        << "one piece of work at a time";
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return !controller->isBusy(); }, 10'000));
    ASSERT_TRUE(controller->report().has_value());
    EXPECT_EQ(controller->message(), QStringLiteral("Scan finished. Sizes describe the selected folder at the scan time."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::ready);
    const ModelDataReport& report = *controller->report();
    EXPECT_EQ(report.probableOwner(), QStringLiteral("Ollama"));
    const auto candidates = report.rankedItems(ModelDataFilter::candidates, DiskSpaceMetric::logical, {});
    // Fatal on purpose, since the lines below index entries 0 and 1.
    ASSERT_GE(candidates.size(), 2);
    EXPECT_EQ(candidates[0].kind, QStringLiteral("Shared Blob")) << "the largest candidate first";
    EXPECT_EQ(candidates[1].kind, QStringLiteral("GGUF Candidate"));

    controller->copyPath(candidates[1]);
    EXPECT_EQ(fixture.copied, QStringList{QDir(fixture.home.path()).filePath(QStringLiteral(".ollama/models/small.gguf"))});
    EXPECT_EQ(controller->message(), QStringLiteral("Scanned path copied."));
    controller->reveal(candidates[1]);
    // The reveal completes later, so the test waits for it before deleting the file; otherwise the
    // first reveal could already find the file gone.
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return !fixture.revealed.isEmpty(); }));
    // The report still lists the deleted file, so the second reveal has to notice its absence at
    // the time of the call.
    QFile::remove(QDir(fixture.home.path()).filePath(QStringLiteral(".ollama/models/small.gguf")));
    controller->reveal(candidates[1]);
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] {
        return controller->message()
               == QStringLiteral("Could not reveal the item. This scanned item is no longer available. Scan the folder again.");
    }));
    // A failed reveal changes only the message: the module does not count as failed and the report
    // can still be exported.
    EXPECT_FALSE(controller->hasFailed());
    EXPECT_TRUE(controller->exportReportData().has_value());

    controller->setMetric(DiskSpaceMetric::allocated);
    EXPECT_EQ(fixture.defaults.value(ModelDataController::metricKey)->toString(), QStringLiteral("Allocated Size"));
    // A second controller from the same fixture starts with the metric set on the first, which
    // shows that it is read back from the stored defaults.
    EXPECT_EQ(fixture.make()->metric(), DiskSpaceMetric::allocated);

    // Comes last because disabling drops the report that the steps above rely on.
    controller->setEnabled(false);
    EXPECT_FALSE(controller->report().has_value());
    EXPECT_EQ(controller->exportReportData().error(), ModelDataExportError::noResult);
}

TEST_F(ModelDataControllerTest, aScanWithoutAFolderFailsAndACancelledOneKeepsThePreviousResult) {
    auto controller = fixture.make();
    controller->setEnabled(true);
    // A scan with no folder is still accepted; the failure shows up afterwards in the message and
    // the state.
    ASSERT_TRUE(controller->scan(std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(controller->message(), QStringLiteral("Could not finish. Choose a readable folder on a local or attached disk. "
                                                    "Network locations are not supported. Previous results are unchanged."));
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);

    ASSERT_TRUE(controller->scan(QDir(fixture.home.path()).filePath(QStringLiteral(".cache/huggingface/hub")), std::nullopt,
                                 std::nullopt));
    // Cancelling takes effect within the call: message and idle state are checked before any
    // events are processed.
    controller->cancelScan();
    EXPECT_EQ(controller->message(), QStringLiteral("Cancelled. Previous results are unchanged."));
    EXPECT_FALSE(controller->isBusy());
    // The condition below is never true, so the wait runs its full time and gives a late result
    // the chance to arrive.
    QCoreApplication::processEvents();
    ::talvorn::testing::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(controller->report().has_value()) << "the cancelled scan's late result is dropped";

    // The same folder is scanned again to show that a cancel does not block later work. No store
    // kind is passed, so the one in the report has to be inferred.
    ASSERT_TRUE(controller->scan(QDir(fixture.home.path()).filePath(QStringLiteral(".cache/huggingface/hub")), std::nullopt,
                                 std::nullopt));
    ASSERT_TRUE(::talvorn::testing::waitUntil([&] { return controller->report().has_value(); }, 10'000));
    EXPECT_EQ(controller->report()->inferredStore, ModelStoreKind::huggingFace) << "the hub's layout names it";
    EXPECT_GE(controller->report()->scan.skippedLinks, 1) << "the snapshot's link is not followed";
}

} // namespace
} // namespace talvorn
