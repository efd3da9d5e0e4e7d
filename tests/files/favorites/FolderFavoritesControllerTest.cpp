/*
 * Drives the favorites controller from request to stored library, with a fake in place of the disk
 * and lists in place of the file manager and clipboard. Adding, opening and checking run in the
 * background: a call returns whether it was accepted, and its outcome is read from the message,
 * library or availability once the controller is no longer busy. Edits such as rename, remove and
 * reset answer at once. The tests share one defaults store and one fake per fixture, so a second
 * controller sees what the first one saved.
 */
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QMutex>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using E = FolderFavoritesError;

// Folders by path: each path has an identity; a folder moves by changing its present path.
class FakeFolderAccess final : public FolderAccessing {
public:
    std::expected<SavedFolderReference, E> makeReference(const QString& path, std::stop_token) override {
        // The lock is needed because the controller calls the fake from its worker while a test
        // may be moving folders.
        QMutexLocker lock(&m_mutex);
        if (!m_inodes.contains(path))
            return std::unexpected(E::chooseFolder);
        // The path's bytes serve as the bookmark, which keeps it non-empty as the archive's rules
        // demand.
        return SavedFolderReference{path.toUtf8(), path, identityOf(m_inodes.value(path))};
    }
    std::expected<QString, E> resolve(const SavedFolderReference& reference, std::stop_token) override {
        QMutexLocker lock(&m_mutex);
        ++resolves;
        // Looks for the identity under any path, without the real search's limit on distance, and
        // returns the path where the folder is now.
        for (auto it = m_inodes.cbegin(); it != m_inodes.cend(); ++it)
            if (identityOf(it.value()) == reference.identity)
                return it.key();
        // With the identity gone, the saved path decides: another folder there means changed,
        // nothing there means unavailable.
        return std::unexpected(m_inodes.contains(reference.lastKnownPath) ? E::changed : E::unavailable);
    }
    // Moves as well as creates, since an inode keeps one path at a time. After
    // place("/home/al/Work", 1) and place("/home/al/Moved", 1) just the second path is left. If
    // the inode is new, the removal finds nothing.
    void place(const QString& path, quint64 inode) {
        QMutexLocker lock(&m_mutex);
        m_inodes.remove(m_inodes.key(inode));
        m_inodes.insert(path, inode);
    }
    void remove(const QString& path) {
        QMutexLocker lock(&m_mutex);
        m_inodes.remove(path);
    }
    // Volume and birth time are fixed, so two folders are the same exactly when their inodes are.
    // The birth seconds are above zero because the archive refuses 0.
    static FolderIdentity identityOf(quint64 inode) { return {QStringLiteral("fsid:1"), inode, 1'700'000'000, 0}; }
    int resolves = 0;

private:
    QMutex m_mutex;
    QHash<QString, quint64> m_inodes;
};

class FolderFavoritesControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<FolderFavoritesController> make() {
        // Both callbacks record their text and then answer through the comma operator. Opening
        // reports success, while copying reports m_clipboardOwned as it is at the time of the
        // call, so a test can change it later. They capture the fixture, so the controller must
        // not outlive it.
        auto controller = std::make_unique<FolderFavoritesController>(FolderFavoritesController::Dependencies{
            m_defaults, m_access, [this](const QString& folder) { return m_opened.append(folder), true; },
            [this](const QString& text) { return m_copied.append(text), m_clipboardOwned; }});
        // Requests are refused while the controller is disabled, so it is handed out ready for
        // use.
        controller->setEnabled(true);
        return controller;
    }
    // Call this after each accepted request and before reading its result. A timeout is a fatal
    // failure, but it leaves just this function: the calling test goes on.
    static void settle(FolderFavoritesController& controller) {
        ASSERT_TRUE(testing::waitUntil([&] { return !controller.isBusy(); }, 20'000));
    }
    // A missing message becomes an empty string, so a comparison fails cleanly where reading an
    // empty optional would not.
    QString messageOf(const FolderFavoritesController& controller) { return controller.message().value_or(QString()); }
    // Checks that the request was accepted, not that a folder was saved: a duplicate or a full
    // library is accepted too and shows up in the message.
    void add(FolderFavoritesController& controller, const QString& path) {
        ASSERT_TRUE(controller.addFolder(path));
        settle(controller);
    }

    // Holds the stored bytes outside any controller, so tests can plant a library before the start
    // and inspect it afterwards.
    platform::FakeDefaults m_defaults;
    std::shared_ptr<FakeFolderAccess> m_access = std::make_shared<FakeFolderAccess>();
    QStringList m_opened;
    QStringList m_copied;
    bool m_clipboardOwned = true;
};

TEST_F(FolderFavoritesControllerTest, AddsOnceByIdentityAndNamesAfterTheFolder) {
    // Ten characters over the limit of 80 for a name, so the name taken from the folder has to be
    // cut.
    const QString longName = QString(90, QLatin1Char('n'));
    m_access->place(QStringLiteral("/home/al/Work"), 1);
    m_access->place(QStringLiteral("/home/al/") + longName, 2);
    auto controller = make();
    add(*controller, QStringLiteral("/home/al/Work"));
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Folder saved."));
    // Inode 1 now lives at another path. Adding that path must find the existing entry by
    // identity, even though the path is new to the library.
    m_access->place(QStringLiteral("/home/al/Moved"), 1);
    add(*controller, QStringLiteral("/home/al/Moved"));
    EXPECT_EQ(messageOf(*controller), QStringLiteral("This folder is already saved."));
    add(*controller, QStringLiteral("/home/al/") + longName);
    ASSERT_EQ(controller->library().folders.size(), 2);
    // Adding the moved folder again did not rename the entry after it.
    EXPECT_EQ(controller->library().folders[0].name, QStringLiteral("Work"));
    EXPECT_EQ(controller->library().folders[1].name, QString(80, QLatin1Char('n')));
    EXPECT_EQ(controller->library().folders[0].kind, SavedFolderKind::favorite);
    // Stored, and read back by the next start.
    auto again = std::make_unique<FolderFavoritesController>(
        FolderFavoritesController::Dependencies{m_defaults, m_access, {}, {}});
    // The second controller was not enabled, so the library is loaded when it is constructed.
    EXPECT_EQ(again->library(), controller->library());
}

TEST_F(FolderFavoritesControllerTest, AFullLibraryRefusesANewFolderButStillSaysADuplicateIsSaved) {
    FolderFavoritesArchive full;
    // A hundred entries is the most an archive may hold. They share one path, which is allowed
    // because their inodes, 1 to 100, keep the identities apart.
    for (quint64 i = 1; i <= 100; ++i)
        full.folders.append(SavedFolder{QUuid::createUuid(), QStringLiteral("F"), SavedFolderKind::favorite,
                                        {"b", QStringLiteral("/f"), FakeFolderAccess::identityOf(i)}, std::nullopt});
    ASSERT_TRUE(m_defaults.setValue(FolderFavoritesController::libraryKey, *full.encoded()).has_value());
    m_access->place(QStringLiteral("/one"), 1);
    m_access->place(QStringLiteral("/new"), 500);
    // Must come after the library is planted, because the controller reads it when constructed.
    auto controller = make();
    // Inode 1 is already in the library, so the search for a duplicate has to come before the
    // check for room.
    add(*controller, QStringLiteral("/one"));
    EXPECT_EQ(messageOf(*controller), QStringLiteral("This folder is already saved."));
    // Inode 500 is not in the library, so this one needs a place of its own and is refused.
    add(*controller, QStringLiteral("/new"));
    EXPECT_EQ(messageOf(*controller), errorDescription(E::libraryFull));
    EXPECT_EQ(controller->library().folders.size(), 100);
}

TEST_F(FolderFavoritesControllerTest, RelinkKeepsTheEntryAndRefusesAFolderSavedElsewhereOrAStaleCopy) {
    m_access->place(QStringLiteral("/a"), 1);
    m_access->place(QStringLiteral("/b"), 2);
    m_access->place(QStringLiteral("/c"), 3);
    auto controller = make();
    add(*controller, QStringLiteral("/a"));
    add(*controller, QStringLiteral("/b"));
    // A copy by value: it goes on showing the entry as it was, which is what the controller
    // compares against.
    SavedFolder first = controller->library().folders[0];
    // Folder /b belongs to the other entry, and relinking to it would put one identity in the
    // library twice.
    ASSERT_TRUE(controller->addFolder(QStringLiteral("/b"), first));
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), errorDescription(E::staleEdit));
    // The refusal changed nothing, so the same copy is still current and can be used again.
    ASSERT_TRUE(controller->addFolder(QStringLiteral("/c"), first));
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Folder relinked."));
    const SavedFolder relinked = controller->library().folders[0];
    EXPECT_EQ(relinked.id, first.id);
    // The name stays that of /a: relinking replaces the reference and does not name the entry
    // after the new folder.
    EXPECT_EQ(relinked.name, first.name);
    EXPECT_EQ(relinked.reference.lastKnownPath, QStringLiteral("/c"));
    // No entry points to /a any more, so it is free to be saved, and the outdated copy is the sole
    // reason for the refusal.
    ASSERT_TRUE(controller->addFolder(QStringLiteral("/a"), first)); // the copy from before the relink
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), errorDescription(E::staleEdit));
}

TEST_F(FolderFavoritesControllerTest, TwentyRecentsNewestFirstAndAnOlderRecentNeverUndoesARename) {
    auto controller = make();
    ASSERT_TRUE(controller->setRemembersRecents(true).has_value());
    // Opens 22 folders where 20 recents are kept. The newest goes to the front, so f22 comes
    // first, f3 last, and f1 and f2 have dropped out.
    for (quint64 i = 1; i <= 22; ++i) {
        m_access->place(QStringLiteral("/f%1").arg(i), i);
        add(*controller, QStringLiteral("/f%1").arg(i));
        // New folders are appended, so the last entry is the one just added.
        ASSERT_TRUE(controller->openFolder(controller->library().folders.last(), FolderOpenAction::open));
        settle(*controller);
    }
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Opened in the file manager."));
    ASSERT_EQ(controller->library().recents.size(), 20);
    EXPECT_EQ(controller->library().recents.first().reference.lastKnownPath, QStringLiteral("/f22"));
    EXPECT_EQ(controller->library().recents.last().reference.lastKnownPath, QStringLiteral("/f3"));

    // Rename the newest saved folder, then open its older recent copy: the name stays.
    const SavedFolder saved = controller->library().folders.last();
    // Taken before the rename, so it still carries the old name, kind and path.
    const SavedFolder olderRecent = controller->library().recents.first();
    SavedFolder renamed = saved;
    renamed.name = QStringLiteral("Renamed");
    renamed.kind = SavedFolderKind::project;
    // The second argument is the entry as the caller last saw it, so that an edit based on an old
    // copy can be noticed.
    ASSERT_TRUE(controller->updateFolder(renamed, saved).has_value());
    // Now the recent copy is out of date in its path as well, and the folder can be found by its
    // identity alone.
    m_access->place(QStringLiteral("/moved"), 22);
    ASSERT_TRUE(controller->openFolder(olderRecent, FolderOpenAction::open));
    settle(*controller);
    // The saved entry follows the move after the open has finished, on the worker.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return controller->library().folders.last().reference.lastKnownPath == QStringLiteral("/moved"); }, 20'000))
        << "the saved entry follows the folder to where it was found";
    const SavedFolder after = controller->library().folders.last();
    // Name and kind come from the saved entry and not from the recent that was opened; the move
    // changes nothing but the reference.
    EXPECT_EQ(after.name, QStringLiteral("Renamed"));
    EXPECT_EQ(after.kind, SavedFolderKind::project);
    EXPECT_EQ(after.reference.lastKnownPath, QStringLiteral("/moved"));
    EXPECT_EQ(m_opened.last(), QStringLiteral("/moved"));
    EXPECT_EQ(controller->library().recents.size(), 20);
    // The recent written by this open takes the saved entry's present name, not the one in the
    // copy passed in.
    EXPECT_EQ(controller->library().recents.first().name, QStringLiteral("Renamed"));
}

TEST_F(FolderFavoritesControllerTest, CopyAndParentRecordNothingAndAClipboardNotOursFails) {
    m_access->place(QStringLiteral("/home/al/Work"), 1);
    m_access->place(QStringLiteral("/home/al"), 2);
    auto controller = make();
    add(*controller, QStringLiteral("/home/al/Work"));
    // Equality with this copy covers the recents and the last opened dates, so any trace left by
    // copying or opening the parent would show.
    const FolderFavoritesArchive before = controller->library();
    const SavedFolder folder = before.folders[0];
    ASSERT_TRUE(controller->openFolder(folder, FolderOpenAction::copyPath));
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Folder path copied."));
    ASSERT_TRUE(controller->openFolder(folder, FolderOpenAction::openParent));
    settle(*controller);
    // One entry proves that copying the path opened nothing and that openParent opened the parent,
    // not the folder itself.
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("/home/al")});
    EXPECT_EQ(controller->library(), before);
    // Availability is kept by folder id outside the library, which is why it can change while the
    // library stays equal.
    EXPECT_EQ(controller->availability().value(folder.id), QStringLiteral("Available"));
    // The callback now answers false, as when another program holds the clipboard, and the
    // controller must not report a copy.
    m_clipboardOwned = false;
    ASSERT_TRUE(controller->openFolder(folder, FolderOpenAction::copyPath));
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), errorDescription(E::copyFailed));
    // The fake now has neither the identity nor the path, so the open fails as unavailable. That
    // is noted as availability, and the entry stays in the library.
    m_access->remove(QStringLiteral("/home/al/Work"));
    ASSERT_TRUE(controller->openFolder(folder, FolderOpenAction::open));
    settle(*controller);
    EXPECT_EQ(controller->availability().value(folder.id), errorDescription(E::unavailable));
    EXPECT_EQ(controller->library(), before);
}

TEST_F(FolderFavoritesControllerTest, ChecksEverySavedFolder) {
    m_access->place(QStringLiteral("/a"), 1);
    auto controller = make();
    // Nothing is saved yet, but the check is still accepted and reports a count. Zero takes the
    // plural and one the singular.
    ASSERT_TRUE(controller->checkAvailability());
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Checked 0 saved locations."));
    add(*controller, QStringLiteral("/a"));
    ASSERT_TRUE(controller->checkAvailability());
    settle(*controller);
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Checked 1 saved location."));
}

TEST_F(FolderFavoritesControllerTest, AnUnreadableLibraryIsNeverRewrittenAndResetKeepsItsRecoveryCopy) {
    // Planted before the controller exists, so that its first load fails to read it.
    ASSERT_TRUE(m_defaults.setValue(FolderFavoritesController::libraryKey, QByteArray("{not json")).has_value());
    auto controller = make();
    EXPECT_TRUE(controller->needsRecovery());
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::failed);
    EXPECT_EQ(messageOf(*controller), errorDescription(E::invalidLibrary));
    // The id is unknown as well, yet the error is about the library: its state is checked before
    // the entry is looked up.
    EXPECT_EQ(controller->removeFolder(QUuid::createUuid()).error(), E::invalidLibrary);
    EXPECT_EQ(controller->clearRecents().error(), E::invalidLibrary);
    // Refused at the call itself, so no background work starts and there is nothing to wait for.
    EXPECT_FALSE(controller->addFolder(QStringLiteral("/a")));
    EXPECT_EQ(m_defaults.data(FolderFavoritesController::libraryKey).value_or(QByteArray()), QByteArray("{not json"));
    // Before a reset the recovery data is the unreadable library itself, read from its own key.
    EXPECT_EQ(controller->savedDataForRecovery().value_or(QByteArray()), QByteArray("{not json"));

    controller->setEnabled(false);
    // Being disabled takes precedence over the broken library, and the refused reset leaves the
    // data in place for the next try.
    EXPECT_EQ(controller->resetLibrary().error(), E::disabled);
    EXPECT_EQ(controller->runtimeState(), ModuleRuntimeState::disabled);
    controller->setEnabled(true);
    ASSERT_TRUE(controller->resetLibrary().has_value());
    EXPECT_FALSE(controller->needsRecovery());
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Saved locations reset. Original folders are unchanged."));
    // The old bytes are kept unchanged under their own key, so they can still be had after the
    // library key has been replaced.
    EXPECT_EQ(m_defaults.data(FolderFavoritesController::recoveryKey).value_or(QByteArray()), QByteArray("{not json"));
    EXPECT_EQ(controller->savedDataForRecovery().value_or(QByteArray()), QByteArray("{not json"));
    EXPECT_TRUE(controller->library().folders.isEmpty());
}

TEST_F(FolderFavoritesControllerTest, RemoveAndRequestsFollowTheSavedFolders) {
    m_access->place(QStringLiteral("/a"), 1);
    auto controller = make();
    add(*controller, QStringLiteral("/a"));
    const QUuid id = controller->library().folders[0].id;
    const QUuid before = controller->requestGeneration();
    // An id that is not in the library is ignored and leaves the generation as it was, so nothing
    // reacts to it.
    controller->requestFolder(QUuid::createUuid());
    EXPECT_EQ(controller->requestGeneration(), before);
    controller->requestFolder(id);
    EXPECT_EQ(controller->requestedFolderID(), id);
    // The generation is an opaque id to be compared for a difference; it has no order.
    EXPECT_NE(controller->requestGeneration(), before);
    // Removing works on the entry alone, which the message tells the user too.
    ASSERT_TRUE(controller->removeFolder(id).has_value());
    EXPECT_EQ(messageOf(*controller), QStringLiteral("Saved location removed. The folder is unchanged."));
    EXPECT_TRUE(controller->library().folders.isEmpty());
}

// The home folder is passed in, so the results do not depend on who runs the tests.
TEST(FolderPathTextTest, TildeReplacesOnlyALeadingHomeFolder) {
    const QString home = QStringLiteral("/home/al");
    EXPECT_EQ(FolderFavoritesController::abbreviatedPath(QStringLiteral("/home/al/Work"), home), QStringLiteral("~/Work"));
    EXPECT_EQ(FolderFavoritesController::abbreviatedPath(QStringLiteral("/home/al"), home), QStringLiteral("~"));
    // The match must end at a path separator: "/home/alice" starts with the text "/home/al" but is
    // another folder.
    EXPECT_EQ(FolderFavoritesController::abbreviatedPath(QStringLiteral("/home/alice/x"), home), QStringLiteral("/home/alice/x"));
    // Here the home path appears in the middle, and a plain search and replace would wrongly
    // shorten it.
    EXPECT_EQ(FolderFavoritesController::abbreviatedPath(QStringLiteral("/media/b/home/al/x"), home),
              QStringLiteral("/media/b/home/al/x"));
}

} // namespace
} // namespace talvorn
