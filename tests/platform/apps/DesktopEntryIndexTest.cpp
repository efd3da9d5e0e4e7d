#include "platform/apps/DesktopEntryIndex.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <algorithm>
#include <sys/stat.h>

using talvorn::platform::DesktopEntry;
using talvorn::platform::DesktopEntryCatalogue;
using talvorn::platform::DesktopEntryIndex;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/apps/") +
           name;
}

DesktopEntryIndex::Locations fixtureLocations() {
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {fixture("home/applications"), fixture("system/applications")};
    locations.executableSearchPath = {fixture("bin")};
    locations.locale = "de_CH.UTF-8";
    return locations;
}

QStringList ids(const DesktopEntryCatalogue& catalogue) {
    QStringList list;
    for (const DesktopEntry& entry : catalogue.entries())
        list.append(entry.id);
    return list;
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray application(const char* name) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + name + "\n";
}

TEST(DesktopEntryIndexTest, EarlierFoldersWinAndHiddenOrOtherTypesRemoveTheId) {
    const DesktopEntryCatalogue catalogue = DesktopEntryIndex::read(fixtureLocations());

    // "removed" is hidden by the user's folder; "website" is a link; both "not-an-entry" files are no
    // entries at all; subfolders join the id with "-".
    EXPECT_EQ(ids(catalogue), (QStringList{"dolphin", "editor", "firefox", "gimp", "kde4-dolphin",
                                           "libreoffice-calc", "libreoffice-writer", "org.gnome.Maps",
                                           "org.gnome.Nautilus", "settings-helper", "tool"}));
    ASSERT_TRUE(catalogue.find("editor"));
    EXPECT_EQ(catalogue.find("editor")->name, "Editor (mine)");
    // The entry knows the file it came from: the user's, which hides the system's.
    EXPECT_EQ(catalogue.find("editor")->path, QDir::cleanPath(fixture("home/applications/editor.desktop")));
    EXPECT_EQ(catalogue.find("kde4-dolphin")->name, "Dolphin (kde4)");
    EXPECT_EQ(catalogue.find("firefox")->displayName(), "Firefox Browser (CH)");
    // The desktop action's Exec is not the entry's.
    EXPECT_EQ(catalogue.find("firefox")->program, "firefox");
}

TEST(DesktopEntryIndexTest, FindsProgramsOnTheSearchPathWithTheFilesTheirLinksLeadTo) {
    const DesktopEntryCatalogue catalogue = DesktopEntryIndex::read(fixtureLocations());
    const QString bin = QDir::cleanPath(fixture("bin"));
    const QString lib = QFileInfo(fixture("lib/firefox/firefox")).canonicalFilePath();

    EXPECT_EQ(catalogue.find("firefox")->programPaths, (QStringList{bin + "/firefox", lib}));
    EXPECT_EQ(catalogue.find("libreoffice-writer")->programPaths, QStringList{bin + "/libreoffice"});
    EXPECT_EQ(catalogue.find("settings-helper")->programPaths, QStringList{bin + "/settings-helper"});
    // An absolute program is kept as written even when it is not installed here.
    EXPECT_EQ(catalogue.find("gimp")->programPaths, QStringList{"/usr/local/bin/gimp 2.10"});
    // Not executable, or nowhere on the path.
    EXPECT_EQ(catalogue.find("editor")->programPaths, QStringList{});
    EXPECT_EQ(catalogue.find("org.gnome.Maps")->programPaths, QStringList{});
}

TEST(DesktopEntryIndexTest, ReadsOnlyRegularFilesOfSaneSize) {
    const QString folder = talvorn::testing::temporaryFolder() + "/applications";
    writeFile(folder + "/plain.desktop", application("plain"));
    writeFile(folder + "/huge.desktop",
              application("huge") + QByteArray(DesktopEntryIndex::maxFileBytes, '#'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.desktop").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(folder + "/plain.desktop", folder + "/linked.desktop"));
    QDir().mkpath(folder + "/folder.desktop");

    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {folder};
    // A FIFO would block a plain read forever; this must come back.
    EXPECT_EQ(ids(DesktopEntryIndex::read(locations)), (QStringList{"linked", "plain"}));
}

TEST(DesktopEntryIndexTest, ReadsAgainWhenEntriesChangeOrTheFolderAppearsLater) {
    const QString home = talvorn::testing::temporaryFolder();
    const QString existing = home + "/share/applications";
    const QString later = home + "/later/data/applications";
    writeFile(existing + "/first.desktop", application("first"));

    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {later, existing};
    DesktopEntryIndex index(locations, 50);
    QSignalSpy changed(&index, &DesktopEntryIndex::entriesChanged);
    EXPECT_EQ(ids(*index.catalogue()), QStringList{"first"});
    ASSERT_TRUE(changed.wait(2000)); // the first reading's publication
    changed.clear();

    const auto waitFor = [&](const QStringList& expected) {
        for (int attempt = 0; attempt < 20 && ids(*index.catalogue()) != expected; ++attempt)
            changed.wait(250);
        return ids(*index.catalogue());
    };

    writeFile(existing + "/second.desktop", application("second"));
    EXPECT_EQ(waitFor({"first", "second"}), (QStringList{"first", "second"}));

    writeFile(existing + "/sub/third.desktop", application("third"));
    EXPECT_EQ(waitFor({"first", "second", "sub-third"}), (QStringList{"first", "second", "sub-third"}));

    // The earlier folder does not exist yet: it is created parent by parent, then shadows "first".
    QDir().mkpath(later);
    writeFile(later + "/first.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_EQ(waitFor({"second", "sub-third"}), (QStringList{"second", "sub-third"}));

    QFile::remove(existing + "/second.desktop");
    EXPECT_EQ(waitFor({"sub-third"}), QStringList{"sub-third"});
}

// An index told to read later answers a question asked before then from the folders, read there and
// then; once begun, it reads and publishes as one that read at once.
TEST(DesktopEntryIndexTest, AnIndexThatReadsLaterAnswersAnEarlyQuestionFromTheFolders) {
    const QString home = talvorn::testing::temporaryFolder();
    writeFile(home + "/applications/first.desktop", application("first"));
    DesktopEntryIndex::Locations locations;
    locations.applicationFolders = {home + "/applications"};
    DesktopEntryIndex index(locations, 50, nullptr, DesktopEntryIndex::Reading::later);
    QSignalSpy changed(&index, &DesktopEntryIndex::entriesChanged);
    EXPECT_FALSE(changed.wait(100)) << "nothing read until asked or begun";
    EXPECT_EQ(ids(*index.catalogue()), QStringList{"first"});

    index.beginReading();
    EXPECT_TRUE(changed.wait(2000)) << "the first reading's publication";
    EXPECT_EQ(ids(*index.catalogue()), QStringList{"first"});
}

} // namespace
