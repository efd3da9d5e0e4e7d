#include "TALVORN/files/rules/FileRuleController.h"
#include "tests/files/rules/FakeRuleFiles.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>

namespace talvorn::files {
namespace {

using namespace talvorn::files::testing;
using talvorn::testing::StoreFault;
using talvorn::testing::StoreFaultScope;

QStringList ruleNamesOnDisk(const QString& folder) {
    FileRuleStore reader(folder);
    const auto book = reader.load();
    QStringList names;
    if (book)
        for (const FileRule& rule : book->rules)
            names.append(rule.name);
    return names;
}

class FileRuleStoreFault : public ::testing::TestWithParam<StoreFault> {};

// Through the real store: a rule saved while the disk refuses the record stays in the list, the page
// says the record is not saved (with the cause the system gave), and with no action of the user's the
// retry writes it once the fault goes. A folder in the record's place is never written over.
TEST_P(FileRuleStoreFault, aRuleTheDiskRefusedIsKeptSaidAndSavedByTheRetryWhenTheFaultGoes) {
    const QString folder = talvorn::testing::temporaryFolder() + QStringLiteral("/FileRules");
    const QString file = folder + u'/' + QString(FileRuleStore::fileName);
    auto store = std::make_shared<FileRuleStore>(folder);
    std::atomic<const StoreFaultScope*> fault = nullptr;
    // The engine writes on a thread of its own, where a read-only fault must hold for root as well.
    store->setStepHook([&fault](FileRuleStore::Step) {
        if (const StoreFaultScope* scope = fault.load())
            scope->holdOnThisThread();
    });
    FileRuleController controller(std::make_shared<FileRuleEngine>(std::make_shared<FakeRuleFiles>(), store), nullptr);
    const auto idle = [&] { return talvorn::testing::waitUntil([&] { return !controller.isBusy(); }, 30000); };
    controller.setEnabled(true);
    ASSERT_TRUE(idle());
    controller.updateDraft(fakeRule(QStringLiteral("First")));
    ASSERT_TRUE(controller.save());
    ASSERT_TRUE(idle());
    ASSERT_EQ(ruleNamesOnDisk(folder), QStringList{QStringLiteral("First")});

    StoreFaultScope scope(GetParam(), folder, file);
    fault = &scope;
    controller.updateDraft(fakeRule(QStringLiteral("Second")));
    ASSERT_TRUE(controller.save());
    ASSERT_TRUE(idle());
    QCoreApplication::processEvents();
    const QStringList both{QStringLiteral("First"), QStringLiteral("Second")};
    ASSERT_EQ(controller.book().rules.size(), 2) << "the rule stays in memory";
    if (GetParam() == StoreFault::readOnlyFile) {
        // The record is replaced by a rename in its folder, which a read-only file does not stop.
        EXPECT_FALSE(controller.isUnsaved()) << controller.message().toStdString();
        EXPECT_EQ(ruleNamesOnDisk(folder), both);
        return;
    }
    EXPECT_TRUE(controller.isUnsaved()) << controller.message().toStdString();
    EXPECT_TRUE(controller.message().startsWith(FileRuleError::make(FileRuleError::Code::store).message))
        << controller.message().toStdString();
    const QString cause = GetParam() == StoreFault::folderInPlace    ? QStringLiteral("A folder stands where its file goes.")
                          // The store keeps its record only in a folder closed to others: 0555 is not.
                          : GetParam() == StoreFault::readOnlyFolder
                              ? QStringLiteral("Its folder must belong to you and be open to you alone (mode 0700).")
                                                                     : QStringLiteral("There is no room on the disk to write it.");
    EXPECT_TRUE(controller.message().endsWith(cause)) << controller.message().toStdString();
    if (GetParam() == StoreFault::folderInPlace) {
        EXPECT_TRUE(QFileInfo(file).isDir()) << "what someone put there is never written over";
    }

    fault = nullptr;
    scope.lift();
    ASSERT_TRUE(talvorn::testing::waitUntil(
        [&] { return !controller.isUnsaved() && !controller.isBusy(); },
        int(FileRuleController::unsavedRetryInterval.count()) * 3))
        << "the retry alone writes the record: " << controller.message().toStdString();
    EXPECT_EQ(controller.message(), QStringLiteral("File Rules record saved."));
    EXPECT_EQ(ruleNamesOnDisk(folder), both);
}

INSTANTIATE_TEST_SUITE_P(Faults, FileRuleStoreFault, ::testing::ValuesIn(talvorn::testing::everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return talvorn::testing::storeFaultName(info.param); });

} // namespace
} // namespace talvorn::files
