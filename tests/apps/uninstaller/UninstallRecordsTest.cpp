/*
 * Tests the parts of the uninstaller that read, judge and store, without running the engine.
 * Reports and results are checked as text and JSON, then through UninstallJournal, which has to
 * load a record before it may replace it. The application reader is given menu entries it has to
 * refuse or accept, and the running check is pointed at a made-up process folder. Tests that need
 * files make their own temporary folder, so none depends on another, but within a test the steps
 * often build on the files left by the step before.
 */
#include "TALVORN/apps/uninstaller/NativeUninstallRunning.h"
#include "TALVORN/apps/uninstaller/UninstallApplicationReader.h"
#include "TALVORN/apps/uninstaller/UninstallDesktopEntry.h"
#include "tests/apps/uninstaller/UninstallFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace talvorn {
namespace {
using namespace talvorn::testing;
using Code = UninstallError::Code;

// Each call draws a fresh id, so two results made here differ even with the same outcome. The
// journal tests rely on this when they build long or repeated lists.
UninstallResult result(UninstallOutcome outcome, std::optional<QString> trash = {}, std::optional<QString> detail = {}) {
    return {QUuid::createUuid(), "/home/u/.cache/org.example.Editor", outcome, std::move(trash), std::move(detail)};
}

TEST(UninstallRecordsTest, ResultLinesAndReportTextReadAsTheRecordSays) {
    // Without a trash path and detail, the line ends after the source and the JSON leaves both
    // keys out instead of writing them as null.
    const UninstallResult bare = result(UninstallOutcome::failed);
    EXPECT_EQ(bare.summaryLine(), "Failed: /home/u/.cache/org.example.Editor");
    const QJsonObject json = bare.toJson();
    EXPECT_FALSE(json.contains("trash"));
    EXPECT_FALSE(json.contains("detail"));
    const UninstallResult full = result(UninstallOutcome::moved, "/home/u/.local/share/Trash/files/x", "Checked.");
    EXPECT_EQ(full.summaryLine(), QString("Moved to Trash: /home/u/.cache/org.example.Editor \u2192 "
                                          "/home/u/.local/share/Trash/files/x \u2014 Checked."));
    UninstallReport empty{"Editor", QDateTime::currentDateTimeUtc(), {}};
    EXPECT_FALSE(empty.needsAttention());
    EXPECT_EQ(empty.movedCount(), 0);
    // One line break means two lines, the application and the time, with no trailing break and
    // nothing for the empty result list.
    EXPECT_EQ(empty.summaryText().count('\n'), 1);
    EXPECT_TRUE(empty.summaryText().startsWith("Application: Editor\nLast Update: "));
}

TEST(UninstallRecordsTest, ReportJsonRoundTripsAndRefusesWhatIsNotExactlyIt) {
    // The time is a whole number of seconds, so it survives the trip through a JSON number
    // exactly: it is written as 721692800. The uncertain result is what makes the decoded report
    // need attention.
    UninstallReport report{"Editor", QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC),
                           {result(UninstallOutcome::moved, "/t/x"), result(UninstallOutcome::uncertain)}};
    auto decoded = UninstallReport::fromJson(report.toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->results, report.results);
    EXPECT_EQ(decoded->completedAt, report.completedAt);
    EXPECT_TRUE(decoded->needsAttention());
    // 2001-based seconds, as the record has always been written.
    EXPECT_DOUBLE_EQ(report.toJson().value("completedAt").toDouble(), 1'700'000'000.0 - 978'307'200.0);
    // toArray() and toObject() hand out copies, so the changed outcome has to be put back level by
    // level: object into array, array into report. Without that the report would stay valid and
    // the check below would prove nothing.
    QJsonObject wrongCase = report.toJson();
    QJsonArray results = wrongCase.value("results").toArray();
    QJsonObject first = results[0].toObject();
    first.insert("outcome", "moved to trash");
    results[0] = first;
    wrongCase.insert("results", results);
    EXPECT_FALSE(UninstallReport::fromJson(wrongCase));
    // Starts again from a good report, so the missing key is the one thing wrong with it.
    QJsonObject missing = report.toJson();
    missing.remove("application");
    EXPECT_FALSE(UninstallReport::fromJson(missing));
}

// A path read from the record is written back and read again unchanged, whatever characters its address
// spells: a record rewritten at the next start keeps every entry as it was.
TEST(UninstallRecordsTest, PathsSurviveBeingWrittenAndReadAgain) {
    const struct {
        // Pasted as it stands between JSON quotes, so an address with a backslash is a JSON
        // escape, while %XX is decoded later as part of the URL. A lone surrogate comes back as
        // three replacement characters, the single bad byte %FF as one.
        const char* address;
        QString path; // as read the first time
    } cases[] = {
        {"file:///home/u/a%EF%B7%90b", QStringLiteral("/home/u/a\uFDD0b")},
        {"file:///home/u/a%EF%BF%BF", QStringLiteral("/home/u/a\uFFFF")},
        {"file:///home/u/a\\ufdd0", QStringLiteral("/home/u/a\uFDD0")},
        {"file:///home/u/a\\ud800b", QStringLiteral("/home/u/a\uFFFD\uFFFD\uFFFDb")},
        {"file:///home/u/a%FFb", QStringLiteral("/home/u/a\uFFFDb")},
        {"file:///home/u/caf%C3%A9%20%25", QStringLiteral("/home/u/caf\u00E9 %")},
        {"file://server/share/x", QStringLiteral("//server/share/x")},
        {"file://[::1]/x", QStringLiteral("//[::1]/x")},
    };
    for (const auto& c : cases) {
        // The record is spelled by hand instead of with encode(), since encode() could not produce
        // some of these addresses. The same address goes into source and trash, so both fields are
        // checked.
        const QByteArray record = QByteArray(R"({"version":1,"report":{"application":"Editor","completedAt":1,"results":[)")
                                  + R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","outcome":"Needs Review","source":")" + c.address
                                  + R"(","trash":")" + c.address + R"("}]}})";
        const auto decoded = UninstallJournal::decode(record);
        // Two layers: the outer value says whether the record could be read, the inner one whether
        // it holds a report.
        ASSERT_TRUE(decoded && *decoded) << c.address;
        ASSERT_EQ((*decoded)->results.size(), 1);
        EXPECT_EQ((*decoded)->results[0].source, c.path) << c.address;
        EXPECT_EQ((*decoded)->results[0].trash, c.path) << c.address;
        // Compares the decoded results and not the bytes, so an address may be spelled differently
        // the second time as long as it reads as the same path.
        const auto again = UninstallJournal::decode(UninstallJournal::encode(*decoded));
        ASSERT_TRUE(again && *again) << c.address;
        EXPECT_EQ((*again)->results, (*decoded)->results) << c.address;
    }
    // "//M/x" would be written with "M" as a host, which comes back as "m": such a record is refused.
    const QByteArray hostLike = R"({"version":1,"report":{"application":"Editor","completedAt":1,"results":[)"
                                R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","outcome":"Needs Review","source":"file:////M/x"}]}})";
    EXPECT_FALSE(UninstallJournal::decode(hostLike));
}

TEST(UninstallRecordsTest, SelectionAndDataReviewRules) {
    // A cache candidate that is measured and has no issue can be selected. The three variants
    // after it each change one thing that matters: the category, the issue or the measured tree.
    UninstallCandidate cache{QUuid::createUuid(), "/h/.cache/x", UninstallCategory::cache, "", false, UninstallTree{}, {}, "/h/.cache", "x"};
    UninstallCandidate helper = cache;
    helper.id = QUuid::createUuid();
    helper.category = UninstallCategory::helper;
    UninstallCandidate withIssue = cache;
    withIssue.issue = "Busy.";
    UninstallCandidate unmeasured = cache;
    unmeasured.tree.reset();
    EXPECT_TRUE(cache.isSelectable());
    EXPECT_FALSE(helper.isSelectable());
    EXPECT_FALSE(withIssue.isSelectable());
    EXPECT_FALSE(unmeasured.isSelectable());
    UninstallCandidate prefs = cache;
    // The review picks candidates by id, so this copy needs its own to be told apart from the
    // cache one.
    prefs.id = QUuid::createUuid();
    prefs.category = UninstallCategory::preferences;
    // Both candidates are in the snapshot but only the cache is chosen: preferences count towards
    // a data review once selected, not by being present.
    UninstallReview review{QUuid::createUuid(), UninstallSnapshot{QUuid::createUuid(), {}, {cache, prefs}, {}, {}}, {cache.id}};
    EXPECT_FALSE(review.requiresDataReview());
    review.candidateIDs.append(prefs.id);
    EXPECT_TRUE(review.requiresDataReview());
    // An id the snapshot does not know is passed over, so three ids give two candidates.
    review.candidateIDs.append(QUuid::createUuid());
    EXPECT_EQ(review.candidates().size(), 2);
    UninstallTree a;
    UninstallTree b;
    // Trees that differ only in the root's change time are unequal, so a touched folder does not
    // pass for the one measured before.
    b.root.changedSeconds = 1;
    EXPECT_NE(a, b);
    QStringList titles;
    // Joining the raw values pins their spelling, order and number in one comparison; adding or
    // renaming a category has to be matched here.
    for (UninstallCategory category : allUninstallCategories)
        titles.append(uninstallCategoryRawValue(category));
    EXPECT_EQ(titles.join(", "), "Application, Preferences, Cache, Logs, Saved State, User Data, Container, Shared Data, "
                                 "Helper / Service");
}

TEST(UninstallRecordsTest, JournalNeverWritesOverARecordItCouldNotRead) {
    UninstallHome fixture;
    const QString file = fixture.path(".local/share/TALVORN/Uninstaller/library-v1.json");
    {
        auto journal = fixture.journal();
        // A save before any load is refused, even on an empty folder: until load() has run, the
        // journal cannot know whether there is a record it would destroy.
        EXPECT_EQ(journal->save(std::nullopt).error().code, Code::journal);
        auto loaded = journal->load();
        ASSERT_TRUE(loaded);
        // No file is a successful load with no report, and loading does not create the file. That
        // success is what allows the save below.
        EXPECT_FALSE(*loaded);
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_TRUE(journal->save(UninstallReport{"Editor", QDateTime::currentDateTimeUtc(), {result(UninstallOutcome::moved)}}));
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).path()).constData(), &folder), 0);
        // The journal makes its folder for the owner alone; the mask leaves out the file type bits
        // that st_mode also carries.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // Saving no report keeps the file and writes a record with just the version, rather than
        // deleting it.
        ASSERT_TRUE(journal->save(std::nullopt));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "{\"version\":1}");
    }
    // An unknown version, broken JSON, and a file of 1,048,577 bytes, one more than 1 MiB (1024 *
    // 1024 = 1,048,576).
    for (const QByteArray& bad : {QByteArray("{\"version\":2}"), QByteArray("{not json"), QByteArray(1'048'577, ' ')}) {
        {
            QFile replace(file);
            ASSERT_TRUE(replace.open(QIODevice::WriteOnly | QIODevice::Truncate));
            replace.write(bad);
        }
        // A new journal for each bad record, so the load that succeeded earlier cannot permit this
        // save.
        auto journal = fixture.journal();
        auto loaded = journal->load();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, Code::journal);
        // The failed load leaves saving barred, and the bytes read back below show that the
        // refused save did not touch the file.
        EXPECT_EQ(journal->save(std::nullopt).error().code, Code::journal);
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bad);
    }
    UninstallReport tooMany{"Editor", QDateTime::currentDateTimeUtc(), {}};
    // result() gives each of the 81 its own id, so the refusal does not come from a repeated one.
    for (int i = 0; i < 81; ++i)
        tooMany.results.append(result(UninstallOutcome::moved));
    EXPECT_FALSE(UninstallJournal::validate(tooMany));
    UninstallReport twice{"Editor", QDateTime::currentDateTimeUtc(), {result(UninstallOutcome::moved)}};
    // A copy keeps the id, unlike a second call to result(), so the report now lists the same
    // result twice.
    twice.results.append(twice.results.first());
    EXPECT_FALSE(UninstallJournal::validate(twice));
    EXPECT_FALSE(UninstallJournal::validate(UninstallReport{"", QDateTime::currentDateTimeUtc(), {}}));
}

TEST(UninstallRecordsTest, TheJournalReadsAndReplacesTheRecordEarlierVersionsLeft) {
    // Laid down by hand as every earlier version left it: "library-v1.json", 0600, in a 0700
    // "Uninstaller" folder of the application's data folder, beside its lock file.
    const QString support = temporaryFolder() + "/TALVORN";
    const QString folder = support + "/Uninstaller";
    // mkdir() sets the mode as the folder is made; mkpath() would leave it to the umask.
    ASSERT_EQ(::mkdir(QFile::encodeName(support).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    const UninstallReport earlier{"Editor", QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC),
                                  {result(UninstallOutcome::moved, "/t/x")}};
    // The outer object is built here and not with encode(), so a change to the layout the journal
    // writes cannot quietly change what this test feeds it.
    const QByteArray record =
        QJsonDocument(QJsonObject{{"version", 1}, {"report", earlier.toJson()}}).toJson(QJsonDocument::Compact);
    for (const QString& name : {QStringLiteral("library-v1.json"), QStringLiteral("library.lock")}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The lock file stays empty. Each file is closed at the end of its turn, so the record is
        // fully on disk before the journal opens it.
        if (name.endsWith(".json"))
            file.write(record);
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // Takes the data folder and finds "Uninstaller/library-v1.json" below it by itself, so the
    // paths made by hand above have to match.
    auto journal = UninstallJournal::makeDefault(support);
    const auto loaded = journal->load();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(*loaded);
    EXPECT_EQ((*loaded)->application, earlier.application);
    EXPECT_EQ((*loaded)->completedAt, earlier.completedAt);
    EXPECT_EQ((*loaded)->results, earlier.results);
    // Allowed because this same journal has just loaded the record; the report is then replaced by
    // the bare version.
    ASSERT_TRUE(journal->save(std::nullopt));
    QFile replaced(folder + "/library-v1.json");
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), "{\"version\":1}");
}

TEST(UninstallRecordsTest, ManagedAndForeignAppsAreProtected) {
    UninstallHome fixture;
    const QByteArray image = fixture.home.toUtf8() + "/Apps/Editor.AppImage";
    const UninstallLocations locations = fixture.locations();
    // The code matters as much as the refusal, because it tells the user's next step. A bare
    // command and a shell line fail on identity, the latter though its argument names a real
    // AppImage. The text file exists in the home but lacks the AppImage mark, so another
    // application has to be chosen.
    const struct {
        const char* name;
        QByteArray keys;
        Code expected;
    } cases[] = {
        {"Flatpak", "Name=Editor\nX-Flatpak=org.example.Editor\nExec=/usr/bin/flatpak run org.example.Editor\n", Code::flatpakApplication},
        {"Snap", "Name=Editor\nExec=/snap/bin/editor\n", Code::protectedApplication},
        {"dpkg payload", "Name=Editor\nExec=/usr/bin/editor\n", Code::protectedApplication},
        {"bare command", "Name=Editor\nExec=editor %U\n", Code::identity},
        {"shell", "Name=Editor\nExec=sh -c \"" + image + "\"\n", Code::identity},
        {"not an AppImage", "Name=Editor\nExec=" + fixture.home.toUtf8() + "/.config/Editor/recent.txt\n", Code::chooseApplication},
    };
    for (const auto& row : cases) {
        // Each row overwrites the same entry file, so the id and location stay equal and only the
        // keys decide.
        fixture.writeEntry(row.keys);
        auto read = UninstallApplicationReader(locations).read(fixture.entry());
        ASSERT_FALSE(read) << row.name;
        EXPECT_EQ(read.error().code, row.expected) << row.name;
    }
    // A Flatpak export linked into the menu folder says whose it is to remove, not that links are refused.
    {
        fixture.write(".local/share/flatpak/exports/share/applications/org.example.Editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=/usr/bin/flatpak run org.example.Editor\n");
        // QFile::link() does not replace an existing file, so the plain entry has to go first.
        QFile::remove(fixture.entry());
        ASSERT_TRUE(QFile::link(fixture.path(".local/share/flatpak/exports/share/applications/org.example.Editor.desktop"),
                                fixture.entry()));
        const auto linked = UninstallApplicationReader(locations).read(fixture.entry());
        ASSERT_FALSE(linked);
        EXPECT_EQ(linked.error().code, Code::flatpakApplication);
        EXPECT_EQ(linked.error().message(), QStringLiteral("This is a Flatpak app. Remove it with \u201Cflatpak uninstall\u201D "
                                                           "or the software manager."));
        // The link goes before the plain entry is written again, since writing through it would
        // land in the export.
        QFile::remove(fixture.entry());
        QDir(fixture.path(".local/share/flatpak")).removeRecursively();
    }
    fixture.writeEntry("Name=Editor\nExec=" + image + "\n");
    // The accepted case that the refusals below start from: each of them then changes one
    // circumstance, so the refusal can be traced to it.
    ASSERT_TRUE(UninstallApplicationReader(locations).read(fixture.entry()));
    // The same id among the system's entries: a user override of a system app.
    fixture.write("sys/applications/org.example.Editor.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(UninstallApplicationReader(locations).read(fixture.entry()).error().code, Code::protectedApplication);
    // Taken away again, or the next check would be refused because of the system entry and not
    // because of the program's own path.
    QFile::remove(fixture.path("sys/applications/org.example.Editor.desktop"));
    // TALVORN's own program, and its own ids.
    const UninstallLocations own = UninstallLocations::resolve(fixture.environment(), ::geteuid(), {QString(image)}, false);
    // The entry is the one accepted above; what differs is that the image is now listed as the
    // running program's own executable.
    EXPECT_EQ(UninstallApplicationReader(own).read(fixture.entry()).error().code, Code::protectedApplication);
    // Another entry name, but the same image, read with the ordinary locations: here the id alone
    // brings the refusal.
    fixture.writeEntry("Name=T\nExec=" + image + "\n", "app.talvorn.mac");
    EXPECT_EQ(UninstallApplicationReader(locations).read(fixture.path(".local/share/applications/app.talvorn.mac.desktop")).error().code,
              Code::protectedApplication);
    // An entry reached through a link, or not directly in the menu folder.
    QFile::link(fixture.path(".local/share/applications"), fixture.path("menu-link"));
    // The same file as fixture.entry(), refused because of the way the path leads to it.
    EXPECT_EQ(UninstallApplicationReader(locations).read(fixture.path("menu-link/org.example.Editor.desktop")).error().code,
              Code::chooseApplication);
    // Choosing the AppImage finds its one entry.
    QFile::remove(fixture.path(".local/share/applications/app.talvorn.mac.desktop"));
    // Two entries started this image until the other was removed just above, and the lookup needs
    // a single match. The result names the menu entry and not the image that was passed in.
    auto byImage = UninstallApplicationReader(locations).read(QString(image));
    ASSERT_TRUE(byImage) << byImage.error().message().toStdString();
    EXPECT_EQ(byImage->url, fixture.entry());
}

TEST(UninstallRecordsTest, IdentifiersAndEntryQuoting) {
    // At least two parts joined by dots, none of them empty, made of ASCII letters, digits, "_" or
    // "-". So "editor" fails for want of a dot and "a..b" for its empty middle part.
    for (const char* good : {"org.example.Editor", "a.b", "com.x_y-z.App2"})
        EXPECT_TRUE(UninstallApplicationReader::isValidDottedIdentifier(good)) << good;
    for (const char* bad : {"editor", ".a.b", "a.b.", "a..b", "a.b c", "a.bé", ""})
        EXPECT_FALSE(UninstallApplicationReader::isValidDottedIdentifier(QString::fromUtf8(bad))) << bad;
    // Quotes group a path with spaces and are then dropped, while field codes such as %U stay in
    // the list for the caller to deal with.
    EXPECT_EQ(UninstallDesktopEntry::splitExec("\"/home/u/My Apps/x\" --flag %U"),
              QStringList({"/home/u/My Apps/x", "--flag", "%U"}));
    // Unescaped, the input is "a\"b" c: the backslash keeps the inner quote as a character, so the
    // first word is a"b.
    EXPECT_EQ(UninstallDesktopEntry::splitExec("\"a\\\"b\" c"), QStringList({"a\"b", "c"}));
    EXPECT_FALSE(UninstallDesktopEntry::splitExec("\"unterminated"));
    EXPECT_FALSE(UninstallDesktopEntry::parse("Name=x\n"));
    // The byte 0xFF cannot occur in UTF-8, and one such byte makes the whole entry unreadable.
    EXPECT_FALSE(UninstallDesktopEntry::parse("[Desktop Entry]\nName=\xff\n"));
    // Name[de] is a key of its own and does not replace Name, and the later group's Name does not
    // leak into the entry's, so A is left.
    auto entry = UninstallDesktopEntry::parse("[Desktop Entry]\nName=A\nName[de]=B\n[Other]\nName=C\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "A");
}

TEST(UninstallRecordsTest, RunningIsFoundByExecutableEnvironmentOrUnitOnAFakeProc) {
    UninstallHome fixture;
    const QString proc = temporaryFolder();
    UninstallApplication app;
    app.url = fixture.entry();
    app.bundleID = fixture.id;
    app.payload = fixture.path("Apps/Editor.AppImage");
    // The folder given here stands in for /proc, so processes on the machine running the test have
    // no effect.
    NativeUninstallRunning running(proc);
    EXPECT_FALSE(running.isRunning(app));
    auto process = [&proc](const QString& pid) {
        QDir().mkpath(proc + "/" + pid);
        return proc + "/" + pid;
    };
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Variables are separated by zero bytes, so the length is given: 9 + 1 for PATH and 7 + 1 for
    // HOME make 18. Process 10 stays to the end as one that belongs to another app.
    write(process("10") + "/environ", QByteArray("PATH=/bin\0HOME=/h\0", 18));
    write(process("10") + "/cgroup", "0::/user.slice/app-gnome-org.example.Other-9.scope\n");
    EXPECT_FALSE(running.isRunning(app));
    QFile::link(app.payload, process("11") + "/exe");
    EXPECT_TRUE(running.isRunning(app));
    // Each clue is taken away before the next is laid, so every positive answer rests on one clue
    // alone.
    QFile::remove(proc + "/11/exe");
    // APPIMAGE stands second, behind A=1, so the search has to split the block and not just look
    // at its start.
    write(process("12") + "/environ", QByteArray("A=1", 3) + '\0' + "APPIMAGE=" + QFile::encodeName(app.payload) + '\0');
    EXPECT_TRUE(running.isRunning(app));
    QFile::remove(proc + "/12/environ");
    // No zero byte at the end: the last variable counts even when it is not terminated.
    write(process("13") + "/environ", "GIO_LAUNCHED_DESKTOP_FILE=" + QFile::encodeName(app.url));
    EXPECT_TRUE(running.isRunning(app));
    QFile::remove(proc + "/13/environ");
    write(process("14") + "/cgroup", "0::/user.slice/app-gnome-org.example.Editor-4711.scope\n");
    EXPECT_TRUE(running.isRunning(app));
    QFile::remove(proc + "/14/cgroup");
    // A launcher name may stand between "app-" and the id, and the id may be followed by "@" or
    // "-" and an instance. EditorPlus has the id as a mere beginning and must not match.
    EXPECT_TRUE(NativeUninstallRunning::unitNamesApplication("app-org.example.Editor@ab12.service", fixture.id));
    EXPECT_TRUE(NativeUninstallRunning::unitNamesApplication("app-flatpak-org.example.Editor-3.scope", fixture.id));
    EXPECT_TRUE(NativeUninstallRunning::unitNamesApplication("app-org.example.Editor-3.scope", fixture.id));
    EXPECT_FALSE(NativeUninstallRunning::unitNamesApplication("app-org.example.EditorPlus-3.scope", fixture.id));
    // With the clues gone the same checker says no again, so it looks afresh on each call and does
    // not remember an earlier yes.
    EXPECT_FALSE(running.isRunning(app));
}

} // namespace
} // namespace talvorn
