/*
 * Checks a reader that walks application folders and turns desktop entries and AppImage files into
 * sorted records, with notes on what it couldn't read. The fixture builds a small file tree in a
 * temporary directory and gives it to the reader as the system's root, while the home and data
 * folders keep their usual absolute paths. A test writes its files first and then scans, and each
 * scan uses a new reader, so a changed tree can be scanned again. The AppImage parser is also
 * tested directly on images built in memory, some cut short and some with altered offsets.
 */
#include "TALVORN/apps/inventory/AppImageFile.h"
#include "TALVORN/apps/inventory/AppInventoryReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

namespace talvorn {
namespace {

// A 64-bit little-endian AppImage carrying `update` in its .upd_info section (none: no such section).
QByteArray appImage(const std::optional<QByteArray>& update) {
    // The lengths are given because the text holds zero bytes and would otherwise end at the
    // first. The names start at offsets 1 and 11, which the section entries below refer to.
    const QByteArray names = update ? QByteArray("\0.shstrtab\0.upd_info\0", 21) : QByteArray("\0.shstrtab\0", 11);
    QByteArray section = update ? *update : QByteArray();
    // Pads the text with zeros to 1024 bytes, so a reader has to stop at the first zero to get the
    // text back.
    if (update)
        section.append(QByteArray(1024 - section.size(), '\0'));
    QByteArray image(64, '\0');
    // The literal is split because E is a hex digit: written as one, the escape would run on into
    // it.
    image.replace(0, 4, "\x7f" "ELF");
    // The next three bytes say 64-bit, little-endian and ELF version 1.
    image[4] = 2;
    image[5] = 1;
    image[6] = 1;
    // The marker at byte 8 is what tells an AppImage of type 2 from any other ELF file.
    image.replace(8, 3, "AI\x02");
    // The parts follow each other without gaps. With an update the names are at 64, the section at
    // 64 + 21 = 85 and the table at 85 + 1024 = 1109; without one the table is at 64 + 11 = 75.
    const quint64 namesAt = 64, sectionAt = namesAt + names.size(), tableAt = sectionAt + section.size();
    // The table starts with an empty entry, as ELF requires, then the names and, if there is one,
    // the update section.
    const quint16 count = update ? 3 : 2;
    // The header's fields for the section table: its offset, the size of an entry, the number of
    // entries and the index of the entry that holds the names.
    qToLittleEndian<quint64>(tableAt, image.data() + 0x28);
    qToLittleEndian<quint16>(64, image.data() + 0x3A);
    qToLittleEndian<quint16>(count, image.data() + 0x3C);
    qToLittleEndian<quint16>(1, image.data() + 0x3E);
    image += names + section;
    // Fills in only the name, offset and size of a 64-byte section header; its other fields, the
    // type included, stay zero.
    auto entry = [](quint32 name, quint64 offset, quint64 size) {
        QByteArray bytes(64, '\0');
        qToLittleEndian<quint32>(name, bytes.data());
        qToLittleEndian<quint64>(offset, bytes.data() + 0x18);
        qToLittleEndian<quint64>(size, bytes.data() + 0x20);
        return bytes;
    };
    // The order matters: the header says that entry 1 holds the names, and a test below patches
    // the update section as entry 2.
    image += entry(0, 0, 0) + entry(1, namesAt, names.size());
    if (update)
        image += entry(11, sectionAt, section.size());
    return image;
}

class InventoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Only the root points into the temporary directory. The other paths are written as on a
        // real system, and the reader has to look for them below the root.
        system.root = m_dir.path();
        system.home = QStringLiteral("/home/u");
        system.dataHome = QStringLiteral("/home/u/.local/share");
        system.dataDirs = {QStringLiteral("/usr/share")};
    }

    // Joins without a separator, so the path has to start with a slash.
    QString at(const QString& path) const { return m_dir.path() + path; }
    // Creates missing parent folders and replaces a file that is already there.
    void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(at(path)).path());
        QFile file(at(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The target comes first, as in symlink(), and is stored as given. A target inside the tree
    // therefore has to go through at() at the call, while the link's own path is mapped here.
    void link(const QString& target, const QString& path) {
        QDir().mkpath(QFileInfo(at(path)).path());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at(path)).constData()), 0)
            << path.toStdString();
    }
    // Extra keys are appended as they are, so each needs its own line break.
    static QByteArray entry(const QByteArray& name, const QByteArray& extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/usr/bin/true\n" + extra;
    }
    AppInventorySnapshot scan() {
        AppInventoryReader reader(system);
        std::atomic<bool> cancelled{false};
        std::optional<AppInventorySnapshot> snapshot = reader.scan(AppInventoryReader::applicationFolders(system), cancelled);
        EXPECT_TRUE(snapshot);
        // A missing snapshot fails the test above but continues with an empty one, so callers
        // never read an unset optional.
        return snapshot.value_or(AppInventorySnapshot{});
    }
    // The pointer goes into the given snapshot, so it is valid only as long as that lives
    // unchanged. Records without an ID all read "Unavailable" and have to be looked up by name
    // instead.
    static const InstalledApplication* byId(const AppInventorySnapshot& snapshot, const QString& id) {
        for (const InstalledApplication& app : snapshot.apps)
            if (app.bundleID == id)
                return &app;
        return nullptr;
    }

    AppInventoryReader::System system;

private:
    QTemporaryDir m_dir;
};

TEST_F(InventoryFixture, EachKindOfApplicationHasItsFieldsUpdaterAndAdvice) {
    // dpkg: the entry is in a package's list and the status has its version.
    write("/usr/share/applications/org.example.Editor.desktop", entry("Editor"));
    // The list's file name carries the architecture while the status says just "editor", so the
    // two have to be matched without ":amd64".
    write("/var/lib/dpkg/info/editor:amd64.list", "/usr\n/usr/share/applications/org.example.Editor.desktop\n");
    write("/var/lib/dpkg/status", "Package: editor\nStatus: install ok installed\nVersion: 2:1.4-3\n\n"
                                  "Package: other\nStatus: deinstall ok config-files\nVersion: 9\n");
    // Flatpak of the user: the export links into the deployed commit, whose AppStream file names the release.
    write("/home/u/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc123/files/share/metainfo/org.example.Paint.metainfo.xml",
          "<component><releases><release version=\"3.2\"/><release version=\"3.1\"/></releases></component>");
    // Two links lead to the deployed files: "current" to the architecture and branch, and "active"
    // from there to the commit, whose folder name abc123 becomes the build.
    link(at("/home/u/.local/share/flatpak/app/org.example.Paint/x86_64/stable"), "/home/u/.local/share/flatpak/app/org.example.Paint/current");
    link(at("/home/u/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc123"), "/home/u/.local/share/flatpak/app/org.example.Paint/x86_64/stable/active");
    write("/home/u/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop", entry("Paint"));
    // Flatpak of the system, told by its key.
    write("/var/lib/flatpak/exports/share/applications/org.example.Chat.desktop", entry("Chat", "X-Flatpak=org.example.Chat\n"));
    // Snap.
    write("/var/lib/snapd/desktop/applications/notes_notes.desktop", entry("Notes", "X-SnapInstanceName=notes\n"));
    // The version comes from this file without its quotes, and the build from the revision folder
    // 42 that "current" points to.
    write("/snap/notes/42/meta/snap.yaml", "name: notes\nversion: '5.0.1'\n");
    link(at("/snap/notes/42"), "/snap/notes/current");
    // AppImages: one with update information, one without, and one an integrated entry already lists.
    write("/home/u/Applications/Viewer.AppImage", appImage(QByteArray("zsync|https://example.org/Viewer.zsync")));
    write("/home/u/Applications/Plain.AppImage", appImage(std::nullopt));
    write("/home/u/Applications/Tool.AppImage", appImage(std::nullopt));
    // TryExec names Tool.AppImage, which ties the file to this entry and keeps it from being
    // listed a second time.
    write("/home/u/.local/share/applications/appimagekit-tool.desktop",
          entry("Tool", "TryExec=/home/u/Applications/Tool.AppImage\nX-AppImage-Version=0.9\n"));
    // Not applications: a hidden entry, a link, a plain file in ~/Applications.
    write("/usr/share/applications/org.example.Gone.desktop", entry("Gone", "Hidden=true\n"));
    write("/usr/share/applications/org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://x\n");
    write("/home/u/Applications/readme.txt", "hello");
    // An id without a dot, shown only to the desktop's background.
    write("/usr/share/applications/vim.desktop", entry("Vim", "NoDisplay=true\n"));

    const AppInventorySnapshot snapshot = scan();
    QStringList names;
    for (const InstalledApplication& app : snapshot.apps)
        names << app.name;
    // Tool appears once, and the hidden entry, the link and the text file are missing. Vim is
    // there, because NoDisplay doesn't drop an entry as Hidden does.
    EXPECT_EQ(names, (QStringList{"Chat", "Editor", "Notes", "Paint", "Plain", "Tool", "Viewer", "Vim"}));

    struct Expected {
        QString id, version, build, source;
        AppUpdater updater;
        bool store;
        QString advice;
    };
    // A package has one version, so Editor shows it as its build too. Paint takes the first
    // release of its AppStream file. Chat has no deployed files here, so its source is known but
    // its version isn't.
    const QList<Expected> table = {
        {"org.example.Editor", "2:1.4-3", "2:1.4-3", "System package (dpkg)", AppUpdater::system, false,
         "Editor is updated by the system's updater."},
        {"org.example.Paint", "3.2", "abc123", "Flatpak", AppUpdater::appStore, true, "Update Paint with Flatpak."},
        {"org.example.Chat", "Unavailable", "Unavailable", "Flatpak", AppUpdater::appStore, true, "Update Chat with Flatpak."},
        {"notes_notes", "5.0.1", "42", "Snap", AppUpdater::appStore, true, "Update Notes with Snap."},
        {"appimagekit-tool", "0.9", "Unavailable", "AppImage", AppUpdater::unknown, false,
         "Open Tool and look for Check for Updates in its menu or settings. If it has none, get the new version from its website."},
        {"vim", "Unavailable", "Unavailable", "Unknown", AppUpdater::unknown, false,
         "Open Vim and look for Check for Updates in its menu or settings. If it has none, get the new version from its website."},
    };
    for (const Expected& want : table) {
        const InstalledApplication* app = byId(snapshot, want.id);
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_NE(app, nullptr) << want.id.toStdString();
        EXPECT_EQ(app->version, want.version) << want.id.toStdString();
        EXPECT_EQ(app->build, want.build) << want.id.toStdString();
        EXPECT_EQ(app->sourceHint, want.source) << want.id.toStdString();
        EXPECT_EQ(app->updater, want.updater) << want.id.toStdString();
        EXPECT_EQ(app->hasAppStoreReceipt, want.store) << want.id.toStdString();
        EXPECT_EQ(app->updateAdvice(), want.advice) << want.id.toStdString();
        // A version that can't be found is no metadata issue: Chat and Vim are "Unavailable" there
        // and still count as read.
        EXPECT_FALSE(app->metadataIssue);
    }
    EXPECT_TRUE(byId(snapshot, "vim")->isMenuBarApp);
    // Records name the files as the system does, not below the fixture's root.
    EXPECT_EQ(byId(snapshot, "org.example.Editor")->id(), "/usr/share/applications/org.example.Editor.desktop");

    // Bare AppImages: never run, so only their file and update information are known.
    const auto viewer = std::find_if(snapshot.apps.begin(), snapshot.apps.end(), [](const auto& a) { return a.name == "Viewer"; });
    ASSERT_NE(viewer, snapshot.apps.end());
    EXPECT_EQ(viewer->updater, AppUpdater::sparkle);
    EXPECT_TRUE(viewer->hasUpdateFeed);
    // The feed is what follows "zsync|" in the update information.
    EXPECT_EQ(viewer->updateFeed, QUrl("https://example.org/Viewer.zsync"));
    EXPECT_EQ(viewer->bundleID, "Unavailable");
    EXPECT_EQ(viewer->updateAdvice(), "Open Viewer, then choose Check for Updates\u2026 in the Viewer menu. It downloads and "
                                      "installs the update itself.");
    const auto plain = std::find_if(snapshot.apps.begin(), snapshot.apps.end(), [](const auto& a) { return a.name == "Plain"; });
    ASSERT_NE(plain, snapshot.apps.end());
    EXPECT_EQ(plain->updater, AppUpdater::unknown);
    EXPECT_FALSE(plain->hasUpdateFeed);
}

TEST_F(InventoryFixture, TheFirstEntryOfAnIdWinsAndHiddenShadowsLaterFolders) {
    // The home folder comes before the system's, so its Editor is kept and the one in /usr/share
    // is dropped as a repeat.
    write("/home/u/.local/share/applications/org.example.Editor.desktop", entry("My Editor"));
    write("/usr/share/applications/org.example.Editor.desktop", entry("Editor"));
    // Hidden in the first folder removes the id altogether: the visible entry in /usr/share must
    // not bring it back.
    write("/home/u/.local/share/applications/org.example.Mail.desktop", entry("Mail", "Hidden=true\n"));
    write("/usr/share/applications/org.example.Mail.desktop", entry("Mail"));
    write("/usr/share/applications/kde4/dolphin.desktop", entry("Dolphin"));
    const AppInventorySnapshot snapshot = scan();
    ASSERT_EQ(snapshot.apps.size(), 2);
    EXPECT_EQ(snapshot.apps[0].name, "Dolphin");
    // The id is the path below the applications folder with its slashes turned into dashes, so
    // kde4/dolphin.desktop becomes kde4-dolphin.
    EXPECT_EQ(snapshot.apps[0].bundleID, "kde4-dolphin");
    EXPECT_EQ(snapshot.apps[1].name, "My Editor");
    EXPECT_EQ(snapshot.apps[1].id(), "/home/u/.local/share/applications/org.example.Editor.desktop");
}

TEST_F(InventoryFixture, EntriesOverTheSizeLimitOrWithoutTheirGroupAreUnreadable) {
    QByteArray exact = entry("Exact");
    // The 9 stands for the eight characters of "Comment=" and the line break, so that the file
    // ends exactly at the limit.
    exact += "Comment=" + QByteArray(AppInventoryReader::maximumEntrySize - exact.size() - 9, 'x') + "\n";
    ASSERT_EQ(exact.size(), AppInventoryReader::maximumEntrySize);
    write("/usr/share/applications/org.example.Exact.desktop", exact);
    // One byte more than the file that is accepted, and otherwise the same, so only the size can
    // make it unreadable.
    write("/usr/share/applications/org.example.Large.desktop", exact + "x");
    write("/usr/share/applications/org.example.Broken.desktop", "Name=No group\n");
    const AppInventorySnapshot snapshot = scan();
    ASSERT_TRUE(byId(snapshot, "org.example.Exact"));
    EXPECT_EQ(byId(snapshot, "org.example.Exact")->name, "Exact");
    EXPECT_FALSE(byId(snapshot, "org.example.Exact")->metadataIssue);
    // Unreadable entries are still listed, under their file name. Their ID is "Unavailable", so
    // they are looked up by name.
    for (const QString& name : {QStringLiteral("org.example.Large"), QStringLiteral("org.example.Broken")}) {
        const auto app = std::find_if(snapshot.apps.begin(), snapshot.apps.end(), [&](const auto& a) { return a.name == name; });
        ASSERT_NE(app, snapshot.apps.end()) << name.toStdString();
        EXPECT_EQ(app->metadataIssue, "Application metadata could not be read.");
        EXPECT_EQ(app->bundleID, "Unavailable");
        EXPECT_EQ(app->version, "Unavailable");
    }
}

TEST_F(InventoryFixture, TheWalkKeepsItsLimitsAndNotes) {
    // Depth: an entry in a folder of depth 5 is read; a folder of depth 6 is noted and not entered.
    write("/usr/share/applications/a/b/c/d/e/deep.desktop", entry("Deep"));
    write("/usr/share/applications/a/b/c/d/e/f/deeper.desktop", entry("Deeper"));
    AppInventorySnapshot snapshot = scan();
    EXPECT_TRUE(byId(snapshot, "a-b-c-d-e-deep"));
    EXPECT_FALSE(byId(snapshot, "a-b-c-d-e-f-deeper"));
    // The note gives the path as the system would, without the temporary directory in front.
    EXPECT_TRUE(snapshot.issues.contains("/usr/share/applications/a/b/c/d/e/f: nested more than 6 folders deep, so it wasn't scanned."));
    // Folders that are not there are no notes (a home without Snap, Flatpak or ~/Applications reads
    // clean); a file where a folder should be is one.
    for (const QString& issue : snapshot.issues)
        EXPECT_FALSE(issue.contains(QStringLiteral("/var/lib/snapd/desktop/applications"))) << issue.toStdString();
    // Works because nothing in this test has made ~/Applications a folder yet.
    write("/home/u/Applications", "not a folder");
    snapshot = scan();
    EXPECT_TRUE(snapshot.issues.contains("/home/u/Applications: folder unavailable."));
    // A folder that is too deep or unavailable gives a note, but doesn't mark the scan as
    // truncated.
    EXPECT_FALSE(snapshot.isTruncated);

    // Entries: the 5,001st stops the walk, and later folders are not read.
    for (int i = 0; i < AppInventoryReader::maximumEntries + 1; ++i)
        write(QStringLiteral("/home/u/.local/share/applications/f%1.txt").arg(i), {});
    // The text files above are no applications but use up the limit all the same. They are in the
    // home folder, which is read first, so the walk stops before it gets to this entry.
    write("/usr/share/applications/late.desktop", entry("Late"));
    snapshot = scan();
    EXPECT_TRUE(snapshot.isTruncated);
    EXPECT_FALSE(byId(snapshot, "late"));
}

TEST_F(InventoryFixture, NamesSortByNumbersAndCaseAndCancelLeavesNothing) {
    // With case ignored, "app 10" would sort before "App 9" by characters, since 1 comes before 9;
    // only comparing the numbers turns them round. The file names run the other way, so the order
    // can't come from the walk either.
    write("/usr/share/applications/a.desktop", entry("app 10"));
    write("/usr/share/applications/b.desktop", entry("App 9"));
    write("/usr/share/applications/c.desktop", entry("beta"));
    const AppInventorySnapshot snapshot = scan();
    ASSERT_EQ(snapshot.apps.size(), 3);
    EXPECT_EQ(snapshot.apps[0].name, "App 9");
    EXPECT_EQ(snapshot.apps[1].name, "app 10");
    EXPECT_EQ(snapshot.apps[2].name, "beta");

    AppInventoryReader reader(system);
    // Cancelled before it starts, a scan returns no snapshot at all, rather than an empty or
    // partial one.
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(reader.scan(AppInventoryReader::applicationFolders(system), cancelled));
}

TEST(AppImageFileTest, UpdateInformationIsReadOnlyFromAWellFormedSection) {
    // The section table ends the image, so any shorter copy loses part of it. The image has 1109 +
    // 3 * 64 = 1301 bytes, and the longest cut below, at 35 * 37 = 1295, still misses the last
    // six.
    const QByteArray image = appImage(QByteArray("gh-releases-zsync|o|r|latest|*.zsync"));
    EXPECT_TRUE(AppImageFile::isAppImageHeader(image));
    // The text fills 36 of the section's 1024 bytes, and the zeros after it must not come back
    // with it.
    EXPECT_EQ(AppImageFile::updateInformation(QByteArrayView(image)), "gh-releases-zsync|o|r|latest|*.zsync");
    EXPECT_FALSE(AppImageFile::updateInformation(QByteArrayView(appImage(std::nullopt))));
    // Cut anywhere, the image never reads past its end.
    for (qsizetype cut = 0; cut < image.size(); cut += 37)
        EXPECT_FALSE(AppImageFile::updateInformation(QByteArrayView(image).first(cut))) << cut;
    QByteArray plainElf = image;
    // Clears the first byte of the AppImage marker. What is left is still an ELF header, which
    // isn't enough.
    plainElf[8] = 0;
    EXPECT_FALSE(AppImageFile::isAppImageHeader(plainElf));
}

// Offsets and sizes past 32 bits, and sums that overflow 64: each is refused without a read past the
// image; cut to 32 bits, most of them would land back on the real section and read it.
TEST(AppImageFileTest, OffsetsAndSizesPast32BitsNeverWrapBackIntoTheImage) {
    const QByteArray image = appImage(QByteArray("gh-releases-zsync|o|r|latest|*.zsync"));
    // The unchanged image has to be readable, or the refusals below would prove nothing about the
    // altered fields.
    ASSERT_TRUE(AppImageFile::updateInformation(QByteArrayView(image)));
    const quint64 tableAt = qFromLittleEndian<quint64>(image.constData() + 0x28);
    // The section table's entries: the empty one, the names, then .upd_info.
    const qsizetype names = qsizetype(tableAt) + 64;
    // Entries are 64 bytes each, so with the table at 1109 the names' entry is at 1173 and this
    // one at 1237.
    const qsizetype update = qsizetype(tableAt) + 128;
    // 0x18 is where an entry keeps its section's offset: here 64 for the names, and 85 for the
    // update section below.
    const quint64 namesAt = qFromLittleEndian<quint64>(image.constData() + names + 0x18);
    const quint64 updateAt = qFromLittleEndian<quint64>(image.constData() + update + 0x18);
    // Adding this leaves the low 32 bits as they were: 85 + 2^32 cut to 32 bits is 85 again, the
    // real section.
    const quint64 wrap = quint64(1) << 32;
    // Changes one 64-bit field in a fresh copy, so each case differs from the good image in a
    // single value.
    const auto with = [&image](qsizetype at, quint64 value) {
        QByteArray bytes = image;
        qToLittleEndian<quint64>(value, bytes.data() + at);
        return bytes;
    };
    // The name field has only 32 bits; a 64-bit write would overwrite the section type behind it.
    const auto nameAt = [&image, update](quint32 value) {
        QByteArray bytes = image;
        qToLittleEndian<quint32>(value, bytes.data() + update);
        return bytes;
    };
    // Some sums wrap as well. The name table at 2^64 - 5 with its 21 bytes would end at 16, and
    // the update section at 2^32 - 1 with 1024 bytes would end at 1023 in 32 bits. Both ends lie
    // inside the image, so checking a wrapped sum would let them through.
    const struct {
        const char* label;
        QByteArray image;
    } cases[] = {
        {"section table 2^32 past its place", with(0x28, tableAt + wrap)},
        {"section table at 2^64 - 1", with(0x28, ~quint64(0))},
        {"name table 2^32 past its place", with(names + 0x18, namesAt + wrap)},
        {"name table running past 2^64", with(names + 0x18, ~quint64(0) - 4)},
        {"update section 2^32 past its place", with(update + 0x18, updateAt + wrap)},
        {"update section at 2^32 - 1", with(update + 0x18, 0xFFFFFFFFu)},
        {"update section of 2^32 + 1024 bytes", with(update + 0x20, wrap + 1024)},
        {"update section's name at 2^32 - 1", nameAt(0xFFFFFFFFu)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(AppImageFile::updateInformation(QByteArrayView(c.image))) << c.label;
}

} // namespace
} // namespace talvorn
