/*
 * Checks on a real file system that private data ends up readable by its owner alone and that
 * symbolic links are not followed on the way. Each test lays out folders, files and links under a
 * fresh temporary root, calls the folder helper, then reads back modes and contents. Results are
 * tested for success first and then give either a value or an error with a message and an errno
 * code. Targets outside the private folder start with wide modes or known contents, so a change
 * made through a link would show.
 */
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using talvorn::platform::PrivateFolder;

namespace {

// lstat describes a link itself and not its target, which lets a test tell a regular file from a
// link left in its place. A missing path gives 0.
mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// The marker keeps a file that cannot be opened distinct from an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The mode is set by chmod after the file exists, so the umask cannot trim it: 0664 stays 0664.
bool writePlain(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

class PrivateFolderTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString at(const QString& name) const { return root.filePath(name); }
};

TEST_F(PrivateFolderTest, MakesEveryMissingFolderOwnerOnlyAndLeavesExistingParentsAlone) {
    // QTemporaryDir makes its folder owner-only, so it is widened first; otherwise an unwanted
    // narrowing of the parent would go unnoticed.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const auto made = PrivateFolder::make(at(QStringLiteral("share/TALVORN/Notes")));
    ASSERT_TRUE(made) << made.error().message.toStdString();
    EXPECT_EQ(modeOf(at(QStringLiteral("share"))) & 07777, 0700u);
    EXPECT_EQ(modeOf(at(QStringLiteral("share/TALVORN"))) & 07777, 0700u);
    EXPECT_EQ(modeOf(at(QStringLiteral("share/TALVORN/Notes"))) & 07777, 0700u);
    EXPECT_EQ(modeOf(root.path()) & 07777, 0755u) << "a folder above the one asked for is the user's";
}

TEST_F(PrivateFolderTest, NarrowsAWiderFolderItIsAskedFor) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("TALVORN"))));
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("TALVORN"))).constData(), 0755), 0);
    ASSERT_TRUE(PrivateFolder::make(at(QStringLiteral("TALVORN"))));
    EXPECT_EQ(modeOf(at(QStringLiteral("TALVORN"))) & 07777, 0700u);
}

TEST_F(PrivateFolderTest, RefusesALinkInPlaceOfTheFolderAndWritesNothingWhereItLeads) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("elsewhere"))));
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("elsewhere"))).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(at(QStringLiteral("elsewhere")), at(QStringLiteral("TALVORN"))));

    // The link leads to a usable folder, so the refusal comes from the link itself and not from a
    // missing target. Writing below it and narrowing it must fail as well, leaving the target
    // empty and still 0755.
    const auto made = PrivateFolder::make(at(QStringLiteral("TALVORN")));
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.error().message.contains(QStringLiteral("is a link"))) << made.error().message.toStdString();
    EXPECT_FALSE(PrivateFolder::writeFile(at(QStringLiteral("TALVORN/Reminders.json")), "secret"));
    EXPECT_FALSE(PrivateFolder::narrow(at(QStringLiteral("TALVORN"))));
    EXPECT_TRUE(QDir(at(QStringLiteral("elsewhere"))).isEmpty());
    EXPECT_EQ(modeOf(at(QStringLiteral("elsewhere"))) & 07777, 0755u);
}

TEST_F(PrivateFolderTest, WriteFileReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    ASSERT_TRUE(PrivateFolder::make(at(QStringLiteral("TALVORN"))));
    // The victim is writable by this user, so writing through the link would succeed and change
    // its contents. The checks below therefore prove that the link's own name was taken over by a
    // new regular file.
    ASSERT_TRUE(writePlain(at(QStringLiteral("victim")), "theirs", 0644));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("victim")), at(QStringLiteral("TALVORN/Reminders.json"))));

    const auto written = PrivateFolder::writeFile(at(QStringLiteral("TALVORN/Reminders.json")), "[{\"title\":\"x\"}]");
    ASSERT_TRUE(written) << written.error().message.toStdString();
    EXPECT_EQ(contents(at(QStringLiteral("victim"))), "theirs");
    const mode_t mode = modeOf(at(QStringLiteral("TALVORN/Reminders.json")));
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(mode & 07777, 0600u);
    EXPECT_EQ(contents(at(QStringLiteral("TALVORN/Reminders.json"))), "[{\"title\":\"x\"}]");
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would raise
    // the count above 1.
    EXPECT_EQ(QDir(at(QStringLiteral("TALVORN"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
        << "no temporary file is left beside it";
}

TEST_F(PrivateFolderTest, WriteFileMakesAMissingFolderAndReplacesAnOldFileWhole) {
    const QString path = at(QStringLiteral("data/TALVORN/Reminders.json"));
    ASSERT_TRUE(PrivateFolder::writeFile(path, "first"));
    // The second write meets the file and folders made by the first, and its longer text must
    // stand alone, not appended.
    ASSERT_TRUE(PrivateFolder::writeFile(path, "second"));
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(modeOf(path) & 07777, 0600u);
    EXPECT_EQ(modeOf(at(QStringLiteral("data/TALVORN"))) & 07777, 0700u);
}

TEST_F(PrivateFolderTest, CreateFileTakesANewNameOnlyAndRefusesAnyThatIsTaken) {
    // Nothing has made "Notes" yet, so this call has to create the folder along with the file.
    ASSERT_TRUE(PrivateFolder::createFile(at(QStringLiteral("Notes/a.md"))));
    EXPECT_EQ(modeOf(at(QStringLiteral("Notes/a.md"))) & 07777, 0600u);

    const auto again = PrivateFolder::createFile(at(QStringLiteral("Notes/a.md")));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().error, EEXIST);

    // The link dangles on purpose. A plain creating open would follow it and make "nowhere"; an
    // exclusive one fails with EEXIST because the name is taken, even by a broken link.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("Notes/b.md"))));
    const auto linked = PrivateFolder::createFile(at(QStringLiteral("Notes/b.md")));
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().error, EEXIST);
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("nowhere"))));
}

TEST_F(PrivateFolderTest, NarrowWalksTheTreeWithoutFollowingLinks) {
    const QString top = at(QStringLiteral("TALVORN"));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/History/deep")));
    for (const QString& folder : {top, top + QStringLiteral("/History"), top + QStringLiteral("/History/deep")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(writePlain(top + QStringLiteral("/Reminders.json"), "[]", 0644));
    ASSERT_TRUE(writePlain(top + QStringLiteral("/History/deep/points"), "1", 0664));
    ASSERT_TRUE(writePlain(top + QStringLiteral("/History/tool"), "#!", 0755));
    ASSERT_TRUE(writePlain(at(QStringLiteral("outside")), "x", 0644));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("outsideFolder"))));
    ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("outsideFolder"))).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outside")), top + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("outsideFolder")), top + QStringLiteral("/History/linkedFolder")));

    const auto narrowed = PrivateFolder::narrow(top);
    ASSERT_TRUE(narrowed) << narrowed.error().message.toStdString();
    // Counts the entries whose mode changed: three folders, "Reminders.json", "points" and "tool"
    // make 6. The two links and what they lead to are not counted.
    EXPECT_EQ(*narrowed, 6);
    for (const QString& folder : {top, top + QStringLiteral("/History"), top + QStringLiteral("/History/deep")})
        EXPECT_EQ(modeOf(folder) & 07777, 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(top + QStringLiteral("/Reminders.json")) & 07777, 0600u);
    EXPECT_EQ(modeOf(top + QStringLiteral("/History/deep/points")) & 07777, 0600u);
    // Group and other bits go while the owner's remain: 0755 becomes 0700 here, where 0644 and
    // 0664 become 0600.
    EXPECT_EQ(modeOf(top + QStringLiteral("/History/tool")) & 07777, 0700u) << "the owner's own bits stay";
    EXPECT_EQ(modeOf(at(QStringLiteral("outside"))) & 07777, 0644u);
    EXPECT_EQ(modeOf(at(QStringLiteral("outsideFolder"))) & 07777, 0755u);

    const auto again = PrivateFolder::narrow(top);
    ASSERT_TRUE(again);
    // A second pass finds nothing left to change, and a folder that does not exist also counts as
    // success with 0.
    EXPECT_EQ(*again, 0);
    const auto missing = PrivateFolder::narrow(at(QStringLiteral("never-made")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, 0);
}

} // namespace
