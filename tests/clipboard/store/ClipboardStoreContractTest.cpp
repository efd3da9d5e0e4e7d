// The behaviour every ClipboardStoring shares, run on the file store in a temporary folder and on the
// memory store alike, so that code tested on the memory store behaves the same on disk.
#include "TALVORN/clipboard/store/ClipboardDigest.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardMemoryStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "tests/clipboard/store/ClipboardFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ClipboardError::Kind;

// Runs one set of test bodies against two stores by giving a typed fixture a maker for each, so a
// body sees nothing but the ClipboardStoring interface. The fixture builds its store before the
// body starts, and each body waits for one operation to finish before it begins the next. The
// revision a save returns is handed to the following save, so the order of calls within a body
// matters.
struct FileStoreMaker {
    static std::unique_ptr<ClipboardStoring> make(const QString& folder)
    {
        return std::make_unique<ClipboardFileStore>(folder, QStringLiteral("library-v2.json"),
                                                    QStringLiteral("library-v1.json"), QStringLiteral("images"));
    }
};
struct MemoryStoreMaker {
    // The folder goes unused, but the parameter stays so that the fixture can call either maker in
    // the same way.
    static std::unique_ptr<ClipboardStoring> make(const QString&) { return std::make_unique<ClipboardMemoryStore>(); }
};

template <typename Maker>
class ClipboardStoreContractTest : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so every test starts with a store object
    // of its own.
    std::unique_ptr<ClipboardStoring> store = Maker::make(temporaryFolder() + QStringLiteral("/TALVORN/Clipboard"));

    // The default expectation, nullopt, stands for "nothing is saved yet" and so suits just the
    // first save; later ones must pass the revision they replace. A failure is recorded without
    // stopping the test, because GoogleTest's fatal assertions cannot be used in a function that
    // returns a value.
    ClipboardStorageRevision saved(const QByteArray& bytes, ClipboardStoring::Revision expected = std::nullopt)
    {
        const auto result = store->save(bytes, expected).result();
        EXPECT_OK(result);
        return result ? result->revision : ClipboardStorageRevision{};
    }
};

using Stores = ::testing::Types<FileStoreMaker, MemoryStoreMaker>;
TYPED_TEST_SUITE(ClipboardStoreContractTest, Stores);

TYPED_TEST(ClipboardStoreContractTest, RevisionsGuardEverySave)
{
    // The fixture is a template base of the test class, so its members are found only through
    // this->.
    auto& store = *this->store;
    // The outer result tells whether the load worked, the inner optional whether there was
    // anything to load: an empty store is no error.
    EXPECT_EQ(*store.load().result(), std::nullopt);
    const ClipboardStorageRevision first = this->saved("one");
    const auto loaded = store.load().result();
    ASSERT_OK(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->data, QByteArray("one"));
    EXPECT_EQ((*loaded)->revision, first);
    EXPECT_EQ(first.digest, ClipboardDigest::sha256("one"));

    // "one" is already saved, so expecting nothing is as stale as expecting an old revision.
    EXPECT_EQ(store.save("two", std::nullopt).result().error().kind, Kind::changed);
    const ClipboardStorageRevision second = this->saved("two", first);
    EXPECT_EQ(store.save("three", first).result().error().kind, Kind::changed) << "a revision from before";
    EXPECT_EQ((*store.load().result())->data, QByteArray("two"));
    // The digest follows from the bytes, so a revision needs something besides it to tell these
    // two saves apart.
    const ClipboardStorageRevision third = this->saved("two", second);
    EXPECT_NE(third, second) << "the same bytes saved again are another revision";
    EXPECT_OK(store.save({}, third).result()) << "empty bytes can be saved";
}

TYPED_TEST(ClipboardStoreContractTest, SavesAreLimitedTo48MiB)
{
    auto& store = *this->store;
    // The limit is inclusive: one byte over is refused and leaves nothing behind, so the save at
    // exactly the limit can still expect nullopt.
    EXPECT_EQ(store.save(QByteArray(ClipboardFileStore::fileByteLimit + 1, 'x'), std::nullopt).result().error().kind,
              Kind::full);
    EXPECT_EQ(*store.load().result(), std::nullopt);
    EXPECT_OK(store.save(QByteArray(ClipboardFileStore::fileByteLimit, 'x'), std::nullopt).result());
}

TYPED_TEST(ClipboardStoreContractTest, RecoveryCopiesNeedASavedFileAndSetTheImagesApart)
{
    auto& store = *this->store;
    // A plain save accepts nullopt on an empty store, but here there is no earlier file to keep.
    EXPECT_EQ(store.saveKeepingRecoveryCopy("new", std::nullopt).result().error().kind, Kind::changed);
    const ClipboardStorageRevision first = this->saved("old");
    const QByteArray png = pngBytes(2, 2);
    const ClipboardImage image = ClipboardImage::fromPNG(png, 2, 2);
    const QString name = ClipboardProcessor::imageFileName(image.digest, std::nullopt);
    ASSERT_OK(store.writeImage(png, name, std::nullopt).result());
    ASSERT_OK(store.saveKeepingRecoveryCopy("new", first).result());
    EXPECT_EQ((*store.load().result())->data, QByteArray("new"));
    EXPECT_EQ(store.verifyImages({{name, png.size()}}).result().error().kind, Kind::library)
        << "the images went with the recovery copy";
    // The same name can be written again once the earlier image has been set apart.
    ASSERT_OK(store.writeImage(png, name, std::nullopt).result());
    EXPECT_OK(store.verifyImages({{name, png.size()}}).result());
}

TYPED_TEST(ClipboardStoreContractTest, ImagesPlainAndSealed)
{
    auto& store = *this->store;
    const QByteArray png = pngBytes(3, 3);
    const ClipboardImage image = ClipboardImage::fromPNG(png, 3, 3);
    const ClipboardHistoryKey key{QByteArray(32, 'k')};
    const QString plainName = ClipboardProcessor::imageFileName(image.digest, std::nullopt);
    // The key changes the name, so the plain and sealed forms of one image lie side by side.
    const QString sealedName = ClipboardProcessor::imageFileName(image.digest, key);

    EXPECT_EQ(store.writeImage({}, plainName, std::nullopt).result().error().kind, Kind::storage);
    EXPECT_EQ(store.writeImage(QByteArray(ClipboardFileStore::imageByteLimit + 1, 'x'), plainName, std::nullopt)
                  .result()
                  .error()
                  .kind,
              Kind::storage);
    // A name that climbs out of its folder is refused.
    EXPECT_EQ(store.writeImage(png, QStringLiteral("../escape.png"), std::nullopt).result().error().kind, Kind::storage);
    // Exactly the limit passes, and writing checks neither that the bytes are a PNG nor that they
    // match the digest in the name.
    EXPECT_OK(store.writeImage(QByteArray(ClipboardFileStore::imageByteLimit, 'x'),
                               QString(64, QLatin1Char('0')) + QStringLiteral(".png"), std::nullopt)
                  .result());

    ASSERT_OK(store.writeImage(png, plainName, std::nullopt).result());
    ASSERT_OK(store.writeImage(png, sealedName, key).result());
    EXPECT_EQ(*store.readImage(plainName, std::nullopt, image).result(), png);
    EXPECT_EQ(*store.readImage(sealedName, key, image).result(), png);
    EXPECT_EQ(store.readImage(sealedName, std::nullopt, image).result().error().kind, Kind::library)
        << "a sealed file is longer than the plain image may be";
    EXPECT_EQ(store.readImage(plainName, key, image).result().error().kind, Kind::storage);
    // Sealing adds 55 bytes, so a 200-byte image is listed as 255; listing the sealed file at its
    // plain size fails.
    EXPECT_OK(store.verifyImages({{plainName, png.size()}, {sealedName, png.size() + 55}}).result());
    EXPECT_EQ(store.verifyImages({{sealedName, png.size()}}).result().error().kind, Kind::library);

    store.removeImages({plainName}).waitForFinished();
    EXPECT_EQ(store.readImage(plainName, std::nullopt, image).result().error().kind, Kind::storage);
    // The sealed image is still stored, so an image missing from the list is no error.
    EXPECT_OK(store.verifyImages({}).result());
}

TYPED_TEST(ClipboardStoreContractTest, LegacyFilesAreOnlyReadAndRetired)
{
    auto& store = *this->store;
    // With no legacy file, loading gives an empty answer and retiring succeeds, so callers need
    // not check for one first.
    EXPECT_EQ(*store.loadLegacy().result(), std::nullopt);
    EXPECT_OK(store.retireLegacy(std::nullopt, true).result()) << "nothing to retire";
}

} // namespace
} // namespace talvorn
