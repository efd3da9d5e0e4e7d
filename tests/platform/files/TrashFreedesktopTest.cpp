/*
 * Runs the freedesktop Trash on real folders: items are moved in, then the stored files, their
 * ".trashinfo" records and the folder modes are read back. A fixed clock is passed in, so whole
 * records can be compared as text. The first tests cover the home Trash, including names that are
 * not UTF-8 and emptying. The fixture tests add a lookup function that presents plain folders as
 * separate volumes, which decides whether an item goes to the home Trash or to one on its volume.
 * The last test asks the real file system where a device begins.
 */
#include "platform/files/TrashFreedesktop.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {
namespace {

// Makes the parent folders too, so tests can name deep paths directly. ASSERT_TRUE returns from
// the function it stands in and therefore needs a void one.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file reads as empty, so this proves something only when compared with text that is not
// empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link would show its own mode and not that of its target.
mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// Passed as the clock; it appears in the records as 2024-01-02T03:04:05.
QDateTime fixedTime() {
    return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
}

TEST(TrashFreedesktopTest, CreatesTheHomeTrashPrivatelyAndNeverReusesAName) {
    const QString root = talvorn::testing::temporaryFolder();
    const QString trashFolder = root + QStringLiteral("/data/Trash");
    TrashFreedesktop trash(root + QStringLiteral("/data"), &fixedTime);
    writeFile(root + QStringLiteral("/one/report 100%.txt"), "first");
    writeFile(root + QStringLiteral("/two/report 100%.txt"), "second");

    const auto first = trash.moveToTrash(root + QStringLiteral("/one/report 100%.txt"));
    const auto second = trash.moveToTrash(root + QStringLiteral("/two/report 100%.txt"));
    ASSERT_OK(first);
    ASSERT_OK(second);
    EXPECT_EQ(*first, trashFolder + QStringLiteral("/files/report 100%.txt"));
    // The number follows the whole name, extension included: the second "report 100%.txt" is
    // stored as "report 100%.txt 2".
    EXPECT_EQ(*second, trashFolder + QStringLiteral("/files/report 100%.txt 2"));
    EXPECT_EQ(readFile(*first), QByteArray("first"));
    EXPECT_EQ(readFile(*second), QByteArray("second"));
    // The record is named after the stored item, but its Path keeps the original location without
    // the " 2". Percent-encoding turns the space into %20 and the percent sign into %25, while the
    // slashes stay.
    EXPECT_EQ(readFile(trashFolder + QStringLiteral("/info/report 100%.txt 2.trashinfo")),
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(root, "/") +
                  "/two/report%20100%25.txt\nDeletionDate=2024-01-02T03:04:05\n");
    for (const QString& folder :
         {root + QStringLiteral("/data"), trashFolder, trashFolder + QStringLiteral("/files"),
          trashFolder + QStringLiteral("/info")})
        EXPECT_EQ(modeOf(folder) & 0777, 0700u) << folder.toStdString();

    const auto absent = trash.moveToTrash(root + QStringLiteral("/nothing-here"));
    ASSERT_FALSE(absent);
    EXPECT_TRUE(absent.error().message.startsWith(
        QStringLiteral("TALVORN couldn't move “nothing-here” to the Trash")));
    // Still one record for each of the two successful moves: the failed one must not leave a
    // record without an item.
    EXPECT_EQ(QDir(trashFolder + QStringLiteral("/info")).entryList(QDir::Files).size(), 2);
}

TEST(TrashFreedesktopTest, AnEntryOfAnOpenFolderGoesAndIsRecordedByItsOwnBytes) {
    const QString root = talvorn::testing::temporaryFolder();
    const QByteArray trashFiles = QFile::encodeName(root) + "/data/Trash/files/";
    TrashFreedesktop trash(root + QStringLiteral("/data"), &fixedTime);
    writeFile(root + QStringLiteral("/one/keep"), "");
    const QByteArray folder = QFile::encodeName(root) + "/one";
    // "c\xff" is not UTF-8; "c\xef\xbf\xbd" is the name a lossy reading of it gives.
    for (const QByteArray& name : {QByteArray("c\xff"), QByteArray("c\xef\xbf\xbd"), QByteArray("c\xff")}) {
        // Plain stdio takes the name as bytes. QFile would go through a QString, which cannot hold
        // the byte 0xff from a UTF-8 name.
        FILE* file = std::fopen((folder + '/' + name).constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(name.constData(), file);
        std::fclose(file);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The text path is lossy: for "c\xff" and for "c\xef\xbf\xbd" it is the same string. Only
        // the descriptor with the byte name tells the two entries apart, so both the move and the
        // record have to be based on those.
        const auto moved = trash.moveEntryToTrash(fd, name, root + QStringLiteral("/one/") + QString::fromUtf8(name));
        ::close(fd);
        ASSERT_OK(moved);
    }
    // Reads by byte path for the same reason, with a marker for a missing file so that it differs
    // from an empty one.
    const auto bytesOf = [](const QByteArray& path) {
        FILE* handle = std::fopen(path.constData(), "r");
        if (!handle)
            return QByteArray("(missing)");
        char buffer[4096] = {};
        const size_t read = std::fread(buffer, 1, sizeof buffer, handle);
        std::fclose(handle);
        return QByteArray(buffer, qsizetype(read));
    };
    EXPECT_EQ(bytesOf(trashFiles + "c\xff"), QByteArray("c\xff"));
    EXPECT_EQ(bytesOf(trashFiles + "c\xef\xbf\xbd"), QByteArray("c\xef\xbf\xbd")) << "the two names took one place";
    // The third round reuses the first name. The source was free again after the first move, but
    // the place in the Trash was taken, so it gets the suffix.
    EXPECT_EQ(bytesOf(trashFiles + "c\xff 2"), QByteArray("c\xff"));
    // The raw byte 0xff is written as %FF. Had the name passed through a QString, the record would
    // show the encoded replacement character, %EF%BF%BD, and name a different file.
    EXPECT_EQ(bytesOf(QFile::encodeName(root) + "/data/Trash/info/c\xff 2.trashinfo"),
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(root, "/") + "/one/c%FF\nDeletionDate=2024-01-02T03:04:05\n")
        << "the record puts it back under its own name";
    // The temporary folder is removed by names Qt can spell; these go by their bytes.
    for (const QByteArray& name : {QByteArray("c\xff"), QByteArray("c\xef\xbf\xbd"), QByteArray("c\xff 2")}) {
        ::unlink((trashFiles + name).constData());
        ::unlink((QFile::encodeName(root) + "/data/Trash/info/" + name + ".trashinfo").constData());
    }
}

TEST(TrashFreedesktopTest, EmptyingDeletesEveryItemAndRecordButNothingALinkPointsTo) {
    const QString root = talvorn::testing::temporaryFolder();
    const QString trashFolder = root + QStringLiteral("/data/Trash");
    TrashFreedesktop trash(root + QStringLiteral("/data"), &fixedTime);
    writeFile(root + QStringLiteral("/notes.txt"), "notes");
    writeFile(root + QStringLiteral("/cache/pkg/mod.go"), "module");
    writeFile(root + QStringLiteral("/outside/keep.txt"), "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/outside")).constData(),
                        QFile::encodeName(root + QStringLiteral("/link")).constData()), 0);
    for (const char* item : {"/notes.txt", "/cache", "/link"})
        ASSERT_OK(trash.moveToTrash(root + QString::fromLatin1(item)));
    // A trashed module cache is read-only all the way down.
    ASSERT_EQ(::chmod(QFile::encodeName(trashFolder + QStringLiteral("/files/cache/pkg/mod.go")).constData(), 0444), 0);
    // Removing an entry needs write permission on its folder, and 0555 denies that to an ordinary
    // user. Emptying has to cope with this on two nested levels.
    ASSERT_EQ(::chmod(QFile::encodeName(trashFolder + QStringLiteral("/files/cache/pkg")).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(trashFolder + QStringLiteral("/files/cache")).constData(), 0555), 0);
    // A record with no item beside it, and below it the size cache. Both have to go, though
    // neither is an item.
    writeFile(trashFolder + QStringLiteral("/info/gone.trashinfo"), "[Trash Info]\n");
    writeFile(trashFolder + QStringLiteral("/directorysizes"), "4096 0 cache\n");

    const auto emptied = trash.empty();
    ASSERT_OK(emptied);
    // The three items moved above: the file, the folder with everything in it as one, and the
    // link. The orphaned record does not count.
    EXPECT_EQ(*emptied, 3);
    EXPECT_TRUE(QDir(trashFolder + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(trashFolder + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(trashFolder + QStringLiteral("/directorysizes")));
    EXPECT_EQ(readFile(root + QStringLiteral("/outside/keep.txt")), QByteArray("keep"));

    // A "files" that is a link (planted or made by hand) is never followed.
    QDir(trashFolder + QStringLiteral("/files")).removeRecursively();
    // The real folder is removed first because symlink fails on a name already taken. Emptying is
    // still expected to succeed, while the file behind the link stays.
    ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/outside")).constData(),
                        QFile::encodeName(trashFolder + QStringLiteral("/files")).constData()), 0);
    ASSERT_OK(trash.empty());
    EXPECT_EQ(readFile(root + QStringLiteral("/outside/keep.txt")), QByteArray("keep"));
}

// Each folder "<root>/usb/<n>" plays a volume of its own; everything else lies on the volume of the
// home Trash.
class TrashVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The volume lookup compares path prefixes, so links in the temporary path are resolved up
        // front to keep both sides spelled alike.
        root = QFileInfo(talvorn::testing::temporaryFolder()).canonicalFilePath();
        usb = root + QStringLiteral("/usb");
        QDir().mkpath(usb);
    }

    // Builds a fresh object for each call, so what carries over between calls is what lies on
    // disk. The lookup holds copies of the two paths and does not depend on the fixture's
    // lifetime.
    TrashFreedesktop trash() const {
        return TrashFreedesktop(root + QStringLiteral("/home/.local/share"), &fixedTime,
                                [usb = usb, root = root](const QString& path) {
                                    if (!path.startsWith(usb + QLatin1Char('/')))
                                        return root;
                                    // Keeps the first path part below "usb": for "<usb>/3/docs/a
                                    // b.txt" the rest is "3/docs/a b.txt", its first section is
                                    // "3", and the volume's top is "<usb>/3".
                                    return usb + QLatin1Char('/') + path.mid(usb.size() + 1).section('/', 0, 0);
                                });
    }

    QString root;
    QString usb;
    const QString uid = QString::number(::getuid());
};

TEST_F(TrashVolumeTest, AnItemOnAnotherVolumeGoesToThatVolumesTrashWithAPathFromItsTop) {
    struct Case {
        const char* name;
        // Receives the top of the case's own volume, not the shared "usb" folder, and runs before
        // the item is written.
        std::function<void(const QString& usb)> prepare;
        // Below the volume's top; empty: the item is refused and stays.
        QString trashFolder;
    };
    // The two places a volume may offer: a folder for this user directly at the top, or a
    // subfolder named after the user id inside a shared ".Trash".
    const QString own = QStringLiteral(".Trash-") + uid;
    const QString shared = QStringLiteral(".Trash/") + uid;
    const QList<Case> cases = {
        {"no trash yet", [](const QString&) {}, own},
        {"a shared trash with the sticky bit",
         [](const QString& top) {
             // The sticky bit in 01777 stops users from removing or renaming each other's entries
             // in a folder that everyone can write to. The mode is set by chmod because the umask
             // would trim it at creation.
             QDir().mkpath(top + QStringLiteral("/.Trash"));
             ::chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(), 01777);
         },
         shared},
        {"a shared trash without the sticky bit is passed over",
         [](const QString& top) {
             // Same folder and permissions as before except for the sticky bit, so that bit alone
             // decides. The item is not refused; it goes to the per-user folder instead.
             QDir().mkpath(top + QStringLiteral("/.Trash"));
             ::chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(), 0777);
         },
         own},
        {"a shared trash that is a link is passed over",
         [](const QString& top) {
             // The target would qualify as a shared trash, sticky bit included, so only its being
             // a link can rule it out.
             QDir().mkpath(top + QStringLiteral("/elsewhere"));
             ::chmod(QFile::encodeName(top + QStringLiteral("/elsewhere")).constData(), 01777);
             QFile::link(top + QStringLiteral("/elsewhere"), top + QStringLiteral("/.Trash"));
         },
         own},
        {"a per-user trash that is a link is refused",
         [uid = uid](const QString& top) {
             // The target has the right mode, 0700, which leaves the link as the one reason to
             // refuse. With no further place to fall back on, the move fails.
             QDir().mkpath(top + QStringLiteral("/planted"));
             ::chmod(QFile::encodeName(top + QStringLiteral("/planted")).constData(), 0700);
             QFile::link(top + QStringLiteral("/planted"), top + QStringLiteral("/.Trash-") + uid);
         },
         {}},
        {"a per-user trash others can enter is refused",
         [uid = uid](const QString& top) {
             // A real folder this time, but open to others. It has to be refused and not narrowed
             // and used.
             const QString folder = top + QStringLiteral("/.Trash-") + uid;
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0777);
         },
         {}},
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets a numbered volume, "1" to "6", so the trash folders of one cannot
        // influence the next.
        const QString volume = usb + QStringLiteral("/%1").arg(++index);
        QDir().mkpath(volume);
        each.prepare(volume);
        const QString item = volume + QStringLiteral("/docs/a b.txt");
        writeFile(item, "payload");

        const auto moved = trash().moveToTrash(item);
        // A refusal has to leave the item in place with its contents; the checks after this block
        // apply to successful moves only.
        if (each.trashFolder.isEmpty()) {
            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error().message,
                      QStringLiteral("TALVORN couldn't move “a b.txt” to the Trash (its volume has no Trash "
                                     "that TALVORN may use)."));
            EXPECT_EQ(readFile(item), QByteArray("payload"));
            continue;
        }
        ASSERT_OK(moved);
        const QString folder = volume + QLatin1Char('/') + each.trashFolder;
        EXPECT_EQ(*moved, folder + QStringLiteral("/files/a b.txt"));
        EXPECT_EQ(readFile(*moved), QByteArray("payload"));
        EXPECT_FALSE(QFileInfo::exists(item));
        // On a volume the Path is relative to the volume's top: "<volume>/docs/a b.txt" is
        // recorded as "docs/a%20b.txt", unlike the absolute path in a home Trash record. That
        // keeps it valid when the volume is mounted elsewhere.
        EXPECT_EQ(readFile(folder + QStringLiteral("/info/a b.txt.trashinfo")),
                  QByteArray("[Trash Info]\nPath=docs/a%20b.txt\nDeletionDate=2024-01-02T03:04:05\n"));
        for (const QString& sub : {folder, folder + QStringLiteral("/files"), folder + QStringLiteral("/info")})
            EXPECT_EQ(modeOf(sub) & 07777, 0700u) << sub.toStdString();
        // The home Trash must not have received the item as well.
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/home/.local/share/Trash/files/a b.txt")));
    }
}

TEST_F(TrashVolumeTest, AnItemBesideTheHomeTrashNeverGoesToAVolumeTrash) {
    // The path lies outside "usb", so the lookup answers `root` for it, the same volume as the
    // home Trash. A ".Trash-" folder at `root` would mean the volume route was taken by mistake.
    const QString item = root + QStringLiteral("/home/notes.txt");
    writeFile(item, "notes");
    const auto moved = trash().moveToTrash(item);
    ASSERT_OK(moved);
    EXPECT_EQ(*moved, root + QStringLiteral("/home/.local/share/Trash/files/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/.Trash-") + uid));
}

// Uses the machine's real mounts, so no fixed path can be expected. Three properties pin the
// answer down instead: it is on the same device as the folder, it lies above the folder, and its
// own parent is on another device.
TEST(TrashFreedesktopDeviceTopTest, ClimbsToTheTopOfTheDevice) {
    const QString folder = talvorn::testing::temporaryFolder();
    const QString top = TrashFreedesktop::deviceTop(folder);
    struct stat here {};
    struct stat atTop {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &here), 0);
    ASSERT_EQ(::stat(QFile::encodeName(top).constData(), &atTop), 0);
    EXPECT_EQ(here.st_dev, atTop.st_dev);
    // The root already ends in a slash; adding another would give "//", which no ordinary path
    // starts with.
    EXPECT_TRUE(folder.startsWith(top == QStringLiteral("/") ? top : top + QLatin1Char('/')));
    const QString above = QFileInfo(top).path();
    // The parent of "/" is "/" itself, so at the root there is nothing above to compare.
    if (above != top) {
        struct stat parent {};
        ASSERT_EQ(::stat(QFile::encodeName(above).constData(), &parent), 0);
        EXPECT_NE(parent.st_dev, here.st_dev);
    }
}

} // namespace
} // namespace talvorn::platform
