#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "tests/support/StoreFaults.h"

#include <QTemporaryDir>
#include <atomic>

namespace talvorn {
namespace {

using namespace talvorn::testing;

const QString fileName = QStringLiteral("library-v2.json");
const QString historyGoesOn =
    QStringLiteral("History goes on: TALVORN keeps new copies and saves them as soon as it can, also past a quit.");

class ClipboardStoreFault : public ClipboardControllerFixture, public ::testing::WithParamInterface<StoreFault> {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        auto fileStore = std::make_shared<ClipboardFileStore>(folder, fileName, std::nullopt, QStringLiteral("images"));
        // The store writes on a thread of its own, where a read-only fault must hold for root as well.
        fileStore->setStepHook([this](ClipboardFileStore::Step) {
            if (const StoreFaultScope* scope = fault.load())
                scope->holdOnThisThread();
        });
        storage = fileStore;
        unsavedRetry = std::chrono::milliseconds(200);
        ClipboardPreferences preferences;
        // History kept across restarts is what goes to disk.
        preferences.keepsHistoryAfterRestart = true;
        defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    }
    void TearDown() override {
        controller.reset();
        storage.reset();
    }

    // The texts a fresh store over the same folder reads: what a later start finds.
    QStringList savedTexts() const {
        ClipboardFileStore reader(folder, fileName, std::nullopt, QStringLiteral("images"));
        const auto loaded = reader.load().result();
        if (!loaded || !*loaded)
            return {};
        const auto library = ClipboardLibrary::decoded((*loaded)->data);
        QStringList list;
        if (library)
            for (const ClipboardEntry& entry : library->entries)
                list.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
        return list;
    }

    QTemporaryDir home;
    QString folder = home.path() + QStringLiteral("/Clipboard");
    std::atomic<const StoreFaultScope*> fault = nullptr;
};

// Through the real file store: a copy the disk refuses stops nothing. History keeps watching, keeps the
// copy in memory and says so; once the fault goes the retry alone saves every copy it held. A folder
// someone put in the file's place is never written over while it stands there.
TEST_P(ClipboardStoreFault, aCopyTheDiskRefusesKeepsHistoryWatchingAndIsSavedWhenTheFaultGoes) {
    startWatching();
    copyText(QStringLiteral("saved first"));
    tick();
    ASSERT_TRUE(waitUntil([&] { return savedTexts() == QStringList{QStringLiteral("saved first")}; }))
        << message().toStdString();

    StoreFaultScope scope(GetParam(), folder, folder + u'/' + fileName);
    fault = &scope;
    copyText(QStringLiteral("while refused"));
    tick();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_TRUE(controller->isMonitoring()) << "one failed save switched history off: " << message().toStdString();
    const QStringList both{QStringLiteral("saved first"), QStringLiteral("while refused")};
    EXPECT_EQ(texts(), both) << "the copy stays in memory";
    // A read-only file is refused as well: the store keeps only a private file it can write.
    EXPECT_TRUE(message().endsWith(historyGoesOn)) << message().toStdString();
    // Home's attention list says the rest in its own words: the store gives it the cause alone.
    ASSERT_TRUE(controller->unsavedHistory().has_value());
    EXPECT_FALSE(controller->unsavedHistory()->contains(QStringLiteral("History goes on")));
    EXPECT_TRUE(message().startsWith(*controller->unsavedHistory())) << message().toStdString();
    if (GetParam() == StoreFault::folderInPlace) {
        EXPECT_TRUE(QFileInfo(folder + u'/' + fileName).isDir()) << "what someone put there is never written over";
    }

    fault = nullptr;
    scope.lift();
    EXPECT_TRUE(waitUntil([&] { return savedTexts() == both; })) << "the retry saves what was held: " << message().toStdString();
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Clipboard history is saved again."); }))
        << message().toStdString();
    EXPECT_FALSE(controller->unsavedHistory().has_value());
    EXPECT_TRUE(controller->isMonitoring());
}

INSTANTIATE_TEST_SUITE_P(Faults, ClipboardStoreFault, ::testing::ValuesIn(everyStoreFault),
                         [](const ::testing::TestParamInfo<StoreFault>& info) { return storeFaultName(info.param); });

} // namespace
} // namespace talvorn
