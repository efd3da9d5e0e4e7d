#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/store/ClipboardFileStore.h"

#include <QTemporaryDir>
#include <atomic>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Space = ClipboardFileStore::FolderSpace;

// The memory store on a disk that fills up: while `full`, every save and image write fails as the file
// store says such a failure.
class FillingStore final : public ClipboardStoring {
public:
    std::shared_ptr<ClipboardMemoryStore> disk = std::make_shared<ClipboardMemoryStore>();
    std::atomic<bool> full = false;
    std::atomic<int> refused = 0;

    Result<std::optional<ClipboardStoredData>> load() override { return disk->load(); }
    Result<ClipboardSavedData> save(QByteArray bytes, Revision expected) override {
        if (full)
            return refuse<ClipboardSavedData>(bytes.size());
        return disk->save(std::move(bytes), std::move(expected));
    }
    Result<ClipboardSavedData> saveKeepingRecoveryCopy(QByteArray bytes, Revision expected) override {
        if (full)
            return refuse<ClipboardSavedData>(bytes.size());
        return disk->saveKeepingRecoveryCopy(std::move(bytes), std::move(expected));
    }
    Result<std::optional<ClipboardStoredData>> loadLegacy() override { return disk->loadLegacy(); }
    Result<void> retireLegacy(Revision expected, bool keep) override { return disk->retireLegacy(std::move(expected), keep); }
    Result<void> writeImage(QByteArray bytes, QString fileName, Key key) override {
        if (full)
            return refuse<void>(bytes.size());
        return disk->writeImage(std::move(bytes), std::move(fileName), std::move(key));
    }
    Result<QByteArray> readImage(QString fileName, Key key, ClipboardImage image) override {
        return disk->readImage(std::move(fileName), std::move(key), std::move(image));
    }
    Result<void> verifyImages(QHash<QString, qint64> expectedSizes) override { return disk->verifyImages(std::move(expectedSizes)); }
    QFuture<void> removeImages(QSet<QString> fileNames) override { return disk->removeImages(std::move(fileNames)); }
    QFuture<void> pruneImages(QSet<QString> keep) override { return disk->pruneImages(std::move(keep)); }

private:
    template <typename T>
    Result<T> refuse(qint64 bytes) {
        ++refused;
        return QtFuture::makeReadyFuture(std::expected<T, ClipboardError>(std::unexpected(
            ClipboardFileStore::explainWriteFailure(ClipboardError::of(ClipboardError::Kind::storage), bytes, Space{4096, false}))));
    }
};

class ClipboardUnsavedTest : public ClipboardControllerFixture {
protected:
    std::shared_ptr<FillingStore> filling = std::make_shared<FillingStore>();

    // The texts the disk holds now.
    QStringList savedTexts() const {
        const auto current = filling->disk->current();
        if (!current)
            return {};
        const auto library = ClipboardLibrary::decoded(current->data);
        QStringList list;
        if (library)
            for (const ClipboardEntry& entry : library->entries)
                list.append(entry.payload.asText() ? *entry.payload.asText() : entry.title);
        return list;
    }
};

// A full disk stops nothing: history goes on watching, keeps every copy in memory and says the cause;
// once there is room again, the next copy saves them all, and the retry timer saves them without one.
TEST_F(ClipboardUnsavedTest, aFullDiskKeepsHistoryWatchingAndSavesTheCopiesOnceThereIsRoom) {
    storage = filling;
    unsavedRetry = std::chrono::milliseconds(200);
    ClipboardPreferences preferences;
    // History kept across restarts is what goes to disk.
    preferences.keepsHistoryAfterRestart = true;
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    startWatching();
    copyText(QStringLiteral("saved first"));
    tick();
    ASSERT_EQ(savedTexts(), QStringList{QStringLiteral("saved first")});

    filling->full = true;
    for (const char* text : {"while full 1", "while full 2"}) {
        copyText(QString::fromLatin1(text));
        tick();
        EXPECT_TRUE(controller->isMonitoring()) << "one failed save switched history off";
        EXPECT_EQ(message(), QStringLiteral("Not enough space to save clipboard history. Existing saved data was kept. "
                                            "History goes on: TALVORN keeps new copies and saves them as soon as it "
                                            "can, also past a quit."));
    }
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("saved first"), QStringLiteral("while full 1"), QStringLiteral("while full 2")}));
    EXPECT_EQ(savedTexts(), QStringList{QStringLiteral("saved first")});
    // The timer tries again while the disk stays full, and keeps trying.
    const int refused = filling->refused;
    ASSERT_TRUE(waitUntil([&] { return filling->refused > refused + 1; }, 5000)) << "no retry while the disk is full";
    EXPECT_TRUE(controller->isMonitoring());

    // Room again: the next copy saves what was kept with it.
    filling->full = false;
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    copyText(QStringLiteral("after room"));
    tick();
    EXPECT_EQ(savedTexts(), (QStringList{QStringLiteral("saved first"), QStringLiteral("while full 1"),
                                         QStringLiteral("while full 2"), QStringLiteral("after room")}));
    EXPECT_EQ(message(), QStringLiteral("New copy added to history."));

    // Full again, then room with no copy after it: the timer alone saves the kept copy.
    filling->full = true;
    copyText(QStringLiteral("kept by the timer"));
    tick();
    ASSERT_TRUE(controller->isMonitoring());
    filling->full = false;
    EXPECT_TRUE(waitUntil([&] { return savedTexts().contains(QStringLiteral("kept by the timer")); }, 5000))
        << message().toStdString();
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Clipboard history is saved again."); }, 5000))
        << message().toStdString();
    EXPECT_TRUE(controller->isMonitoring());
}

// The cause the user reads: no room for the bytes with their margin, a disk mounted read-only, or the
// store's own sentence when the disk tells neither.
TEST(ClipboardFileStoreCause, aFailedWriteIsSaidByWhatTheDiskTells) {
    const ClipboardError storage = ClipboardError::of(ClipboardError::Kind::storage);
    const qint64 margin = ClipboardFileStore::spaceMargin;
    const QString noSpace = QStringLiteral("Not enough space to save clipboard history. Existing saved data was kept.");
    const QString readOnly = QStringLiteral("Clipboard history can't be saved: its folder is on a disk mounted read-only. "
                                            "Existing saved data was kept.");
    const struct {
        const char* shape;
        ClipboardError failure;
        std::optional<Space> space;
        QString said;
    } cases[] = {
        {"no room left", storage, Space{0, false}, noSpace},
        {"room for the bytes but not their margin", storage, Space{1000 + margin - 1, false}, noSpace},
        {"room enough: another cause", storage, Space{1000 + margin, false}, storage.message},
        {"a read-only disk", storage, Space{1 << 30, true}, readOnly},
        {"the disk could not be read", storage, std::nullopt, storage.message},
        {"a failure not of writing", ClipboardError::of(ClipboardError::Kind::changed), Space{0, false},
         ClipboardError::of(ClipboardError::Kind::changed).message},
    };
    for (const auto& c : cases) {
        const ClipboardError said = ClipboardFileStore::explainWriteFailure(c.failure, 1000, c.space);
        EXPECT_EQ(said.message, c.said) << c.shape;
        EXPECT_EQ(said.kind, c.failure.kind) << c.shape;
    }
}

} // namespace
} // namespace talvorn
