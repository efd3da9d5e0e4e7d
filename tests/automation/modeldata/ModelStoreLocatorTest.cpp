/*
 * Checks how the locator judges the three conventional store folders below a home folder, using
 * real folders, files and links in a temporary directory. What the disk can't easily provide is
 * passed in: folder references that can be made to look replaced, an answer to whether a path is
 * local, and a clock that moves on with each reading. Each test prepares the home folder first,
 * then runs checkLocations and compares one status per store, in a fixed order. The last test
 * looks at the file system type numbers alone.
 */
#include "TALVORN/automation/modeldata/ModelStoreLocator.h"

#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/vocabulary/FolderFavoritesError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// References made from what the folder is when asked; a test may make the folder seem replaced.
class FixtureAccess final : public FolderAccessing {
public:
    // The identity is read from the path itself without following a link in its last part, so a
    // link would be identified as the link and not as its target. A path that can't be read gives
    // chooseFolder.
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path, std::stop_token) override {
        // Counted before anything can fail, so made is the number of requests, not of successes.
        ++made;
        struct statx status {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) != 0)
            return std::unexpected(FolderFavoritesError::chooseFolder);
        SavedFolderReference reference{path.toUtf8(), path, FolderIdentity{QStringLiteral("volume"), status.stx_ino, 0, 0}};
        // Not every file system reports a birth time. Without one both birth fields stay at the
        // zeros set above.
        if (status.stx_mask & STATX_BTIME) {
            reference.identity.birthSeconds = status.stx_btime.tv_sec;
            reference.identity.birthNanoseconds = status.stx_btime.tv_nsec;
        }
        // One step in the inode number is enough to make the reference disagree with the folder on
        // disk, which itself stays untouched.
        if (replaced)
            reference.identity.inode += 1;
        return reference;
    }
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token) override {
        return reference.lastKnownPath;
    }
    int made = 0;
    bool replaced = false;
};

class ModelStoreLocatorTest : public ::testing::Test {
protected:
    // Without an argument every path counts as local. The clock starts at 1'700'000'000 seconds
    // for each new locator and gives one second more on each call, so the times of two stores
    // differ however fast the check runs.
    ModelStoreLocator locator(std::function<std::optional<bool>(int, const QString&)> isLocal = {}) {
        int tick = 0;
        return ModelStoreLocator({home.path(), access, isLocal ? std::move(isLocal) : [](int, const QString&) {
                                      return std::optional<bool>(true);
                                  },
                                  [tick]() mutable { return QDateTime::fromSecsSinceEpoch(1'700'000'000 + tick++, Qt::UTC); }});
    }
    // A failed ASSERT leaves only this helper. The test records the failure but carries on after
    // the call.
    void make(const QString& relative) { ASSERT_TRUE(QDir(home.path()).mkpath(relative)); }
    QStringList statuses(const QList<ModelStoreLocation>& locations) {
        QStringList out;
        for (const ModelStoreLocation& location : locations)
            out.append(location.status);
        return out;
    }

    QTemporaryDir home;
    // Shared with the locator, so a test can set replaced, or read made, from outside.
    std::shared_ptr<FixtureAccess> access = std::make_shared<FixtureAccess>();
};

const QString notFound = QStringLiteral("Not found at this location");
const QString unavailable = QStringLiteral("Not accessible, or a symbolic link. Use Choose Folder to select the intended location.");

TEST_F(ModelStoreLocatorTest, eachStoreIsFoundMissingOrRefusedOnItsOwnInOrder) {
    make(QStringLiteral(".ollama"));                       // present, but not its models folder
    ASSERT_TRUE(QFile(home.filePath(QStringLiteral(".lmstudio"))).open(QIODevice::WriteOnly)); // a plain file
    // The link leads to a folder that exists, so the refusal is due to the link and not to a
    // missing target.
    QTemporaryDir elsewhere;
    make(QStringLiteral(".cache/huggingface"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), home.filePath(QStringLiteral(".cache/huggingface/hub"))));
    const auto checked = locator().checkLocations();
    ASSERT_TRUE(checked.has_value());
    ASSERT_EQ(checked->size(), 3);
    EXPECT_EQ((*checked)[0].kind, ModelStoreKind::ollama);
    EXPECT_EQ((*checked)[2].kind, ModelStoreKind::huggingFace);
    // The plain file stands where a parent folder should be. That counts as not accessible, unlike
    // the first store, whose parent exists and merely lacks the models folder.
    EXPECT_EQ(statuses(*checked), (QStringList{notFound, unavailable, unavailable})) << "a linked store is not followed";
    EXPECT_TRUE(std::ranges::none_of(*checked, [](const ModelStoreLocation& l) { return l.reference.has_value(); }));
    EXPECT_LT((*checked)[0].checkedAt, (*checked)[2].checkedAt) << "each store's own time";
    // A reference is requested only once a folder has passed the earlier checks, and none of the
    // three did.
    EXPECT_EQ(access->made, 0);
}

TEST_F(ModelStoreLocatorTest, aRealLocalStoreIsAvailableAndANetworkOrReplacedOneIsNot) {
    make(QStringLiteral(".ollama/models"));
    make(QStringLiteral(".lmstudio/models"));
    const QString hub = home.filePath(QStringLiteral(".cache/huggingface/hub"));
    make(QStringLiteral(".cache/huggingface/hub"));
    // All three folders are real. The callback says no for the hub path alone, so the other two
    // must stay available.
    const auto checked = locator([hub](int, const QString& path) { return std::optional<bool>(path != hub); }).checkLocations();
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(statuses(*checked),
              (QStringList{ModelStoreLocator::availableStatus, ModelStoreLocator::availableStatus,
                           QStringLiteral("Choose a readable folder on a local or attached disk. Network locations are not supported.")}));
    ASSERT_TRUE((*checked)[0].reference.has_value());
    EXPECT_EQ((*checked)[0].reference->lastKnownPath, home.filePath(QStringLiteral(".ollama/models")));

    // The folders on disk are the same as before; just the references made from now on carry a
    // different inode. The locator has to notice this and hand out no reference.
    access->replaced = true;
    const auto changed = locator().checkLocations();
    EXPECT_EQ((*changed)[0].status, QStringLiteral("The selected folder or disk changed. Choose the intended folder again."));
    EXPECT_FALSE((*changed)[0].reference.has_value());

    std::stop_source stop;
    // The stop is requested before the check begins, and the result is then an error, not an empty
    // or partial list.
    stop.request_stop();
    EXPECT_FALSE(locator().checkLocations(stop.get_token()).has_value()) << "a stop gives no list";
}

TEST(ModelStoreLocality, networkFileSystemsAreNotLocalAndUserSpaceOnesAskTheirMount) {
    // The answer has three states. Comparing with false passes only for a definite no, because an
    // optional without a value is not equal to false; the last line expects exactly that missing
    // value, which leaves the decision to the mount.
    EXPECT_EQ(ModelStoreLocator::localByType(0x6969), false);
    EXPECT_EQ(ModelStoreLocator::localByType(long(0xFF534D42)), false);
    EXPECT_EQ(ModelStoreLocator::localByType(0xEF53), true);
    EXPECT_FALSE(ModelStoreLocator::localByType(0x65735546).has_value());
}

} // namespace
} // namespace talvorn
