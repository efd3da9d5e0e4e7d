#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"

#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Section = ConfigurationSection;

// In-memory defaults that, the first time a key is read off the main thread, change it first: a
// setting changed by someone else between the review's check and the job's own.
class ChangingDefaults final : public platform::Defaults {
public:
    explicit ChangingDefaults(const QVariantMap& initial)
        : m_inner(initial) {}

    QString changedKey;
    QVariant changedValue;

    std::optional<QVariant> value(const QString& key) const override {
        if (!changedKey.isEmpty() && QThread::currentThread() != qApp->thread() && !m_changed.exchange(true))
            (void)m_inner.setValue(changedKey, changedValue);
        return m_inner.value(key);
    }
    std::expected<void, platform::PlatformError> setValue(const QString& key, const QVariant& value) override {
        return m_inner.setValue(key, value);
    }
    std::expected<void, platform::PlatformError> remove(const QString& key) override { return m_inner.remove(key); }
    QVariantMap persistentDomain() const override { return m_inner.persistentDomain(); }
    std::expected<void, platform::PlatformError> setPersistentDomain(const QVariantMap& domain) override {
        return m_inner.setPersistentDomain(domain);
    }
    std::expected<void, platform::PlatformError> synchronize() override { return m_inner.synchronize(); }

private:
    mutable platform::FakeDefaults m_inner;
    mutable std::atomic<bool> m_changed = false;
};

class ConfigurationTransferControllerTest : public ::testing::Test {
protected:
    QString folder = temporaryFolder() + QStringLiteral("/TALVORN/Configuration");
    ChangingDefaults defaults{QVariantMap{{QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("plain")}}};
    std::unique_ptr<ConfigurationTransferController> controller;

    void make() {
        controller = std::make_unique<ConfigurationTransferController>(defaults, ConfigurationFileStore(folder));
        EXPECT_TRUE(controller->isBusy()) << "the first state reading runs at once";
        settle();
    }

    void settle() { ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); })) << "the job never ended"; }

    // A shared file of the utilities section, written where the user would pick it.
    QString sharedFile() {
        platform::FakeDefaults other;
        auto record = ConfigurationExporter::fromDefaults(other, {Section::utilities});
        EXPECT_OK(record);
        record->utilities->textTransform = QStringLiteral("uppercase");
        const QString path = temporaryFolder() + QStringLiteral("/shared.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*PortableConfiguration::encoded(*record));
        return path;
    }
};

TEST_F(ConfigurationTransferControllerTest, ANewControllerOffersEverySectionAndReadsTheStore) {
    make();
    EXPECT_EQ(controller->selectedSections.size(), 12);
    EXPECT_FALSE(controller->hasPreparedRecord());
    EXPECT_EQ(controller->message(), std::nullopt);
    EXPECT_FALSE(controller->canPrepareImport()) << "nothing under review";
    EXPECT_EQ(controller->pendingChanges().error().kind, ConfigurationTransferError::Kind::invalid);
}

TEST_F(ConfigurationTransferControllerTest, ABackupHoldsAllTwelveSectionsAndOneJobRunsAtATime) {
    make();
    controller->createBackup();
    controller->createBackup(); // refused: a job runs
    settle();
    ASSERT_EQ(controller->recoveries().size(), 1);
    EXPECT_EQ(controller->recoveries()[0].sections.size(), 12);
    EXPECT_EQ(controller->message(),
              QStringLiteral("Local configuration backup created. It can contain private paths and references; keep "
                             "it on this computer."));
    const auto copy = ConfigurationFileStore(folder).readRecovery(controller->recoveries()[0].id);
    ASSERT_OK(copy);
    EXPECT_EQ(copy->values.size(), 15);
}

TEST_F(ConfigurationTransferControllerTest, ASharedFileIsReviewedAndPreparedForTheNextLaunch) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    ASSERT_TRUE(controller->shared());
    EXPECT_EQ(controller->availableSections(), QList<Section>{Section::utilities});
    ASSERT_TRUE(controller->canPrepareImport());
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(controller->message(), QStringLiteral("Import prepared. Quit and reopen TALVORN when ready."));
    EXPECT_TRUE(controller->hasPreparedRecord());
    ASSERT_TRUE(controller->pending());
    EXPECT_EQ(controller->pending()->source, PendingConfiguration::Source::shared);
    EXPECT_FALSE(controller->hasPendingImport()) << "the review closes";

    // Nothing new opens while an import stands; cancelling lets it go.
    controller->openSharedImport(sharedFile());
    EXPECT_FALSE(controller->isBusy());
    controller->cancelPrepared();
    settle();
    EXPECT_FALSE(controller->hasPreparedRecord());
    ASSERT_TRUE(controller->status());
    EXPECT_EQ(controller->status()->state, ConfigurationTransferStatus::State::cancelled);
}

TEST_F(ConfigurationTransferControllerTest, ASettingChangedAfterTheReviewRefusesThePreparation) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    ASSERT_OK(defaults.setValue(QStringLiteral("talvorn.textActions.transform.v1"), QStringLiteral("lowercase")));
    controller->prepareForNextLaunch();
    EXPECT_FALSE(controller->isBusy()) << "refused before any job";
    EXPECT_EQ(controller->message(), ConfigurationTransferError::settingsChanged().message);
    EXPECT_FALSE(ConfigurationFileStore(folder).hasPending());
}

TEST_F(ConfigurationTransferControllerTest, ASettingChangedWhileThePreparationWaitsIsCaughtInsideTheJob) {
    make();
    controller->openSharedImport(sharedFile());
    settle();
    defaults.changedKey = QStringLiteral("talvorn.diskSpace.metric");
    defaults.changedValue = QStringLiteral("Allocated Size");
    controller->prepareForNextLaunch();
    settle();
    EXPECT_EQ(controller->message(), ConfigurationTransferError::settingsChanged().message);
    EXPECT_FALSE(controller->hasPreparedRecord());
    EXPECT_TRUE(controller->shared()) << "the review stays open to be looked at again";
}

TEST_F(ConfigurationTransferControllerTest, AFailedJobShowsItsErrorOverTheStoresOwnNotice) {
    QDir().mkpath(folder);
    for (int index = 0; index < 20; ++index) {
        ConfigurationRecovery copy = makeRecovery(makePending());
        writeRecord(folder, ConfigurationFileStore::recoveryFileName(copy.id), copy.toJson());
    }
    writeFile(folder + QStringLiteral("/status.json"), "[]");
    make();
    EXPECT_EQ(controller->message(), ConfigurationFileSnapshot::unreadableStatusMessage);
    controller->createBackup();
    settle();
    EXPECT_EQ(controller->message(), ConfigurationTransferError::tooLarge().message);
    EXPECT_EQ(controller->recoveries().size(), 20) << "the store's state is read again after the failure";
}

TEST_F(ConfigurationTransferControllerTest, ARestoreReviewOffersTheCopysSectionsAndPausesItsRules) {
    make();
    controller->createBackup();
    settle();
    controller->reviewRecovery(controller->recoveries()[0].id);
    settle();
    ASSERT_TRUE(controller->restoring());
    EXPECT_EQ(controller->availableSections().size(), 12);
    controller->selectedSections = {Section::utilities};
    const auto plan = controller->pendingChanges();
    ASSERT_OK(plan);
    EXPECT_EQ(plan->size(), 3);
    controller->cancelReview();
    EXPECT_FALSE(controller->hasPendingImport());
    EXPECT_EQ(controller->selectedSections, QSet<Section>{Section::utilities}) << "the choice stays";
}

} // namespace
} // namespace talvorn
