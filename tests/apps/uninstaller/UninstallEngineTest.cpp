/*
 * Runs the uninstall engine, its Trash mover, its journal and its controller against real files in
 * throwaway home folders and compares the disk before and after. A test writes a home through the
 * fixture, scans the app's menu entry into a snapshot, turns the selectable candidates into a
 * review and hands that to the move, which reports one result per item. The tests load the journal
 * before they call the move directly; those that go through the controller enable it and wait for
 * the journal first. The crash tests start this same test program again as a child, tell it
 * through environment variables which home to use, and read what the killed child left behind.
 */
#include "TALVORN/apps/uninstaller/NativeUninstallTrash.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "TALVORN/apps/uninstaller/UninstallReservedNames.h"
#include "TALVORN/apps/uninstaller/UninstallMeasurer.h"
#include "TALVORN/apps/uninstaller/UninstallSharedUse.h"
#include "tests/apps/uninstaller/UninstallFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <csignal>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

namespace talvorn {
namespace {
using namespace talvorn::testing;
using Code = UninstallError::Code;
using Phase = UninstallController::Phase;

// Every file and folder under a path with its content digest: what must stay exactly as it was.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> found;
    // Hidden and System are needed so that dot files, dangling links and special files are seen
    // too. Links are not followed, so a link to a folder is listed as one item and not walked
    // into.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A link is recorded by its target, so a retargeted link shows up as a change even when
        // both targets hold the same bytes. Anything that is neither a link nor a readable regular
        // file is recorded as "dir".
        QByteArray digest = it.fileInfo().isSymLink() ? it.fileInfo().symLinkTarget().toUtf8() : QByteArray("dir");
        // isFile() looks through a link, so links have to be ruled out by themselves; otherwise
        // the target's bytes would replace the link's own record.
        if (it.fileInfo().isFile() && !it.fileInfo().isSymLink() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        // Keys are relative to the root and start with a slash, such as "/link". A missing root
        // gives an empty map, so two comparisons of a folder that was never there also agree.
        found.insert(path.mid(root.size()), digest);
    }
    return found;
}

// GoogleTest builds a new object of this type for each test, so no test sees the home or the
// journal of another. The fixture is declared first because the journal is made from it, and
// members are initialised in the order of their declaration.
struct EngineTest : ::testing::Test {
    UninstallHome fixture;
    std::shared_ptr<FakeUninstallRunning> running = std::make_shared<FakeUninstallRunning>();
    std::shared_ptr<UninstallJournal> journal = fixture.journal();

    std::unique_ptr<UninstallEngine> engine(const UninstallLocations& locations) {
        // The running probe and the journal are shared with the engine, not handed over: a test
        // can change the probe after the engine is built, or read the journal back after a move.
        return std::make_unique<UninstallEngine>(engineDependencies(locations, running, journal));
    }
    // A failed scan is reported but does not stop the test, since a helper that returns a value
    // cannot use ASSERT. The caller then gets an empty snapshot, in which its own candidate
    // lookups find nothing.
    UninstallSnapshot scan(UninstallEngine& engine) {
        auto snapshot = engine.scanNow(fixture.entry(), nullptr);
        EXPECT_TRUE(snapshot.has_value()) << (snapshot ? std::string() : snapshot.error().message().toStdString());
        return snapshot ? *snapshot : UninstallSnapshot{};
    }
};

TEST_F(EngineTest, ScanFindsTheEntryPayloadAndExactAndNamedPlacesOnly) {
    const UninstallLocations locations = fixture.locations();
    auto eng = engine(locations);
    const UninstallSnapshot snapshot = scan(*eng);
    // Cutting the home's length plus one also drops the slash, so the list below can be written
    // relative to the home.
    QStringList paths;
    for (const UninstallCandidate& candidate : snapshot.candidates)
        paths.append(candidate.url.mid(fixture.home.size() + 1));
    // The comparison covers the order as well: the menu entry, the program, the two places that
    // carry the id, and last the one that carries only the name.
    EXPECT_EQ(paths, QStringList({".local/share/applications/org.example.Editor.desktop", "Apps/Editor.AppImage",
                                  ".config/org.example.Editor", ".cache/org.example.Editor", ".config/Editor"}));
    EXPECT_EQ(snapshot.application.name, "Editor");
    EXPECT_EQ(snapshot.application.version, "");
    const UninstallCandidate* named = candidateAt(snapshot, fixture.path(".config/Editor"));
    ASSERT_TRUE(named);
    // A folder that matches by the name "Editor" alone could belong to another program, so it is
    // listed but marked as uncertain.
    EXPECT_TRUE(named->uncertain);
    EXPECT_EQ(named->category, UninstallCategory::preferences);
    EXPECT_EQ(snapshot.notes.last(), UninstallEngine::scopeNote());
    // The sibling whose name only begins like the id is never a candidate.
    EXPECT_FALSE(candidateAt(snapshot, fixture.path(".config/org.example.EditorPlus")));
}

// The top folder under ~/Applications is the payload only when it holds the program and nothing else.
TEST_F(EngineTest, AnApplicationFolderIsThePayloadOnlyWhenItHoldsNothingButTheProgram) {
    // All three fields are paths relative to the home; the payload is what the scan should offer
    // for that program.
    struct Case {
        QStringList files;
        QString program;
        QString payload;
    };
    // Solo holds one program at any depth, so the whole folder counts. Tools and Kit each hold a
    // second file, and in Hidden the second file lies in a dot folder, which counts as well; there
    // only the program itself is the payload. The last case has no folder of its own below
    // Applications.
    const QList<Case> cases = {
        {{"Applications/Solo/bin/solo"}, "Applications/Solo/bin/solo", "Applications/Solo"},
        {{"Applications/Tools/demo", "Applications/Tools/other"}, "Applications/Tools/demo", "Applications/Tools/demo"},
        {{"Applications/Kit/bin/kit", "Applications/Kit/lib/libkit.so"}, "Applications/Kit/bin/kit",
         "Applications/Kit/bin/kit"},
        {{"Applications/Hidden/run", "Applications/Hidden/.profile/data"}, "Applications/Hidden/run",
         "Applications/Hidden/run"},
        {{"Applications/direct"}, "Applications/direct", "Applications/direct"},
    };
    // The cases share one home and earlier files stay in place, so each case needs a folder name
    // of its own. The menu entry is overwritten each time to point to the program in question.
    for (const Case& c : cases) {
        for (const QString& file : c.files)
            fixture.write(file, "#!/bin/sh\n");
        fixture.writeEntry("Name=Editor\nExec=" + fixture.path(c.program).toUtf8() + "\n");
        auto eng = engine(fixture.locations());
        const UninstallSnapshot snapshot = scan(*eng);
        const UninstallCandidate* payload = candidateAt(snapshot, fixture.path(c.payload));
        ASSERT_TRUE(payload) << c.program.toStdString();
        EXPECT_EQ(payload->category, UninstallCategory::application);
        EXPECT_FALSE(payload->uncertain);
        // The expected flag follows from the case: for Solo the payload "Applications/Solo"
        // differs from the program path, so it must be a folder; for "Applications/direct" both
        // are equal, so it must not be.
        EXPECT_EQ(snapshot.application.payloadIsFolder, c.payload != c.program) << c.program.toStdString();
    }
}

TEST_F(EngineTest, StartupEntriesRunningTheAppsProgramAreShownNeverSelectable) {
    const QByteArray program = fixture.home.toUtf8() + "/Apps/Editor.AppImage";
    // The path is quoted and followed by an argument, so a match needs the Exec line split into
    // words and not compared as a whole.
    fixture.write(".config/autostart/editor-tray.desktop", "[Desktop Entry]\nType=Application\nExec=\"" + program + "\" --tray\n");
    // Here the program path is only the beginning of a longer one, "Editor.AppImage2", so a plain
    // prefix comparison would wrongly list this entry.
    fixture.write(".config/autostart/similar.desktop", "[Desktop Entry]\nExec=" + program + "2 --tray\n");
    fixture.write(".config/autostart/wrapped.desktop", "[Desktop Entry]\nExec=env A=1 " + program + "\n");
    // The Exec line does name the program, but 71,680 bytes of filler follow it. The entry is
    // expected to be left out because of its size, not its content.
    fixture.write(".config/autostart/huge.desktop", "[Desktop Entry]\nExec=" + program + "\n#" + QByteArray(70 * 1024, 'x'));
    // A link to the one entry that does match: it must not add a second row for the same startup
    // entry.
    QFile::link(fixture.path(".config/autostart/editor-tray.desktop"), fixture.path(".config/autostart/linked.desktop"));
    const auto before = tree(fixture.path(".config/autostart"));
    auto eng = engine(fixture.locations());
    const UninstallSnapshot snapshot = scan(*eng);
    QStringList startup;
    for (const UninstallCandidate& candidate : snapshot.candidates)
        if (candidate.url.contains("/autostart/"))
            startup << candidate.url.section('/', -1);
    // Exactly one of the five entries may appear; the other four are near misses by path, by
    // wrapper, by size and by being a link.
    EXPECT_EQ(startup, QStringList{"editor-tray.desktop"});
    const UninstallCandidate* tray = candidateAt(snapshot, fixture.path(".config/autostart/editor-tray.desktop"));
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->category, UninstallCategory::helper);
    // The row is there to inform. Since it cannot be selected, it cannot get into a review made of
    // the selectable candidates.
    EXPECT_FALSE(tray->isSelectable());
    EXPECT_EQ(tray->evidence, "This startup entry runs the app's program.");
    EXPECT_TRUE(snapshot.notes.contains(UninstallEngine::servicesNote()));
    // The scan only reads: the folder has the same names, contents and link targets as before.
    EXPECT_EQ(tree(fixture.path(".config/autostart")), before);
}

// Gamma's program folder, or a folder named after it, that another installed app also starts or
// reads: through the controller, the engine and the real Trash, such a row is shown uncertain, names
// the other app, is not ticked, and a removal of what was ticked leaves every file of the other app.
// A size is what removing frees: two names of one file inside count it once, as du does, and a file
// that keeps a name outside counts nothing, since its bytes stay on the disk.
TEST(UninstallMeasurerTest, HardLinkedNamesCountTheirFileOnceAndOnlyWhenEveryNameGoes) {
    const QString root = temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(root + "/Editor"));
    // The file object closes at the end of each call, so the bytes are on the file system before
    // links are made and sizes are measured. The ASSERT inside leaves only this lambda, not the
    // test.
    const auto put = [&](const QString& relative, qint64 size) {
        QFile file(root + "/" + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    };
    put("Editor/model.bin", 50'000);
    put("Editor/plain.txt", 700);
    // This file lies beside the measured folder. Its second name is linked into the folder below,
    // so removing the folder would leave the first name and its bytes in place.
    put("kept.db", 9'000);
    // A hard link gives the same file a second name inside the folder. The system call takes
    // bytes, hence the encoding of both paths.
    ASSERT_EQ(::link(QFile::encodeName(root + "/Editor/model.bin").constData(),
                     QFile::encodeName(root + "/Editor/model copy.bin").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(root + "/kept.db").constData(), QFile::encodeName(root + "/Editor/kept.db").constData()), 0);
    const auto measured = UninstallMeasurer({}).measure(root, "Editor", UninstallFiles::boottimeNow() + 10'000'000'000);
    ASSERT_TRUE(measured) << measured.error().message().toStdString();
    // model.bin counts 50,000 once for its two names, plain.txt counts 700, and kept.db counts
    // nothing because one of its names is outside: 50,700 together.
    EXPECT_EQ(measured->bytes, 50'000 + 700);
    // Four names lie in the folder, and the folder itself makes five. The count of entries does
    // not shrink when a file's bytes are left out of the sum.
    EXPECT_EQ(measured->entries, 5) << "every name is still listed";
}

TEST(UninstallSharedUseTest, WhatAnotherAppUsesIsNeverTickedAndSurvivesTheRemoval) {
    struct Case {
        const char* name;
        // Files of the other app, written before the scan: path and contents (a leading "->" makes a link).
        QList<std::pair<QString, QByteArray>> theirs;
        // The location of Gamma's that they use, and the apps named on its row; none: nobody else.
        QString shared;
        QStringList users;
    };
    // $HOME is a placeholder in these texts. The loop below replaces it with the path of the
    // case's own home before writing, in the wrapper script too.
    const QByteArray tool = "$HOME/Applications/Pair/pairtool";
    const QByteArray entry = "[Desktop Entry]\nType=Application\n";
    // The first case is the control: Delta has its own program, so Gamma's folder is ticked and
    // goes. Eight cases share the program folder or a data folder by one kind of reference, and
    // one has two apps using the same program, to check that both names are listed. All paths are
    // relative to the home.
    const QList<Case> cases = {
        {"nobody else", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=$HOME/Applications/Delta/delta\n"},
                         {"Applications/Delta/delta", "#!/bin/sh\n"}},
         "Applications/Pair", {}},
        {"two entries one program", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=" + tool + " --delta\n"}},
         "Applications/Pair", {"Delta"}},
        {"wrapper script", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=$HOME/bin/delta-run %U\n"},
                            {"bin/delta-run", "#!/bin/sh\n# starts the shared tool\nexec \"$HOME/Applications/Pair/pairtool\" --delta \"$@\"\n"}},
         "Applications/Pair", {"Delta"}},
        {"symlinked program", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=pairtool-link --delta\n"},
                               {".local/bin/pairtool-link", "->Applications/Pair/pairtool"}},
         "Applications/Pair", {"Delta"}},
        {"TryExec only", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nTryExec=" + tool + "\nExec=delta-launcher\n"}},
         "Applications/Pair", {"Delta"}},
        {"autostart entry", {{".config/autostart/delta-tray.desktop", entry + "Name=Delta Tray\nExec=env A=1 " + tool + " --tray\n"}},
         "Applications/Pair", {"Delta Tray"}},
        {"two other apps", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=" + tool + " --delta\n"},
                            {".config/autostart/epsilon-tray.desktop", entry + "Name=Epsilon Tray\nExec=" + tool + " --tray\n"}},
         "Applications/Pair", {"Delta", "Epsilon Tray"}},
        {"user service", {{".config/systemd/user/delta-sync.service", "[Service]\nExecStart=-" + tool + " --sync\n"}},
         "Applications/Pair", {"delta-sync"}},
        {"icon by path", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nIcon=$HOME/.local/share/org.example.Gamma/pair.png\nExec=$HOME/Applications/Delta/delta\n"},
                          {"Applications/Delta/delta", "#!/bin/sh\n"},
                          {".local/share/org.example.Gamma/pair.png", "png"}},
         ".local/share/org.example.Gamma", {"Delta"}},
        {"shared data folder", {{".local/share/applications/org.example.Delta.desktop", entry + "Name=Delta\nExec=$HOME/Applications/Delta/delta --config=$HOME/.config/Suite\n"},
                                {"Applications/Delta/delta", "#!/bin/sh\n"},
                                {".config/Suite/delta.ini", "theirs\n"}},
         ".config/Suite", {"Delta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves real files, so it needs a new home; nothing from an earlier case can be
        // counted as a use in a later one.
        UninstallHome fixture;
        // The id is set before the entry is written, so that the entry carries Gamma's id. The
        // check after the move looks for exactly that file name.
        fixture.id = "org.example.Gamma";
        const QByteArray home = fixture.home.toUtf8();
        fixture.write("Applications/Pair/pairtool", "#!/bin/sh\necho pair\n");
        // Neither the id nor the name Gamma leads to a folder called Suite; the window class in
        // this entry is what ties .config/Suite to the app.
        fixture.writeEntry("Name=Gamma\nStartupWMClass=Suite\nExec=" + home + "/Applications/Pair/pairtool --gamma\n");
        fixture.write(".config/Suite/gamma.ini", "ours\n");
        QStringList theirs;
        for (const auto& [path, bytes] : c.theirs) {
            if (bytes.startsWith("->")) {
                // QFile::link does not create folders, so the link's parent has to exist first.
                QDir().mkpath(QFileInfo(fixture.path(path)).path());
                // Skipping two characters removes the "->" marker; "->Applications/Pair/pairtool"
                // leaves the path the link has to point to, below this home.
                ASSERT_TRUE(QFile::link(fixture.path(QString::fromUtf8(bytes.mid(2))), fixture.path(path)));
            } else {
                // The case list is const and replace() changes its object in place, so the work is
                // done on a copy.
                QByteArray text = bytes;
                fixture.write(path, text.replace("$HOME", home));
            }
            theirs << path;
        }
        // Only when others use the program folder must it survive the move. In the icon and the
        // Suite cases there are users too, but of another folder, so Gamma's program is still
        // moved.
        const bool pairShared = !c.users.isEmpty() && c.shared == "Applications/Pair";
        if (pairShared)
            theirs << "Applications/Pair/pairtool";

        auto journal = fixture.journal();
        // The engine and the controller get the same journal object, so the record the controller
        // loads is the one the engine writes to.
        UninstallController controller{{std::make_shared<UninstallEngine>(engineDependencies(
                                            fixture.locations(), std::make_shared<FakeUninstallRunning>(), journal)),
                                        journal, {}}};
        controller.setEnabled(true);
        // Enabling starts work that finishes later. A scan is asked for only once the journal is
        // loaded and the controller is idle.
        ASSERT_TRUE(waitUntil([&] { return controller.journalReady() && controller.phase() == Phase::idle; }, 10000));
        ASSERT_TRUE(controller.scan(fixture.entry()));
        // The scan runs on while this waits; idle means it has ended, well or badly. The snapshot
        // check on the next line tells the two apart and shows the controller's message.
        ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::idle; }, 20000));
        ASSERT_TRUE(controller.snapshot()) << controller.message().value_or("").toStdString();
        const UninstallCandidate* row = candidateAt(*controller.snapshot(), fixture.path(c.shared));
        ASSERT_TRUE(row);
        // A row is uncertain for either of two reasons: someone else uses it, or it was found by a
        // name match only, as Suite is.
        EXPECT_EQ(row->uncertain, !c.users.isEmpty() || c.shared == ".config/Suite");
        // The opposite of the line above: a row starts out ticked exactly when it is not
        // uncertain. "Applications/Pair" without users is ticked; with Delta as a user it is not.
        EXPECT_EQ(controller.selectedIDs().contains(row->id), c.users.isEmpty() && c.shared != ".config/Suite");
        if (!c.users.isEmpty()) {
            EXPECT_EQ(row->evidence, UninstallEngine::sharedEvidence(c.users));
            if (c.users.size() > 1) {
                // The line above compares with the engine's own helper, so a change of wording
                // would pass there. This one pins the sentence and the order of the names for two
                // users.
                EXPECT_EQ(row->evidence, "Also used by other apps: Delta, Epsilon Tray. Moving it would break them.");
            }
        }
        // The menu entry is Gamma's alone and stays ticked.
        const UninstallCandidate* own = candidateAt(*controller.snapshot(), fixture.entry());
        ASSERT_TRUE(own);
        EXPECT_TRUE(controller.selectedIDs().contains(own->id));

        // Reads one path in a form that can be compared: a link gives its target, a file its
        // bytes. A path that cannot be opened gives "missing", so losing a file between the two
        // readings shows as a difference.
        auto contents = [&fixture](const QString& path) {
            const QFileInfo info(fixture.path(path));
            if (info.isSymLink())
                return info.symLinkTarget().toUtf8();
            QFile file(info.filePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
        };
        std::map<QString, QByteArray> before;
        for (const QString& path : theirs)
            before[path] = contents(path);
        // The review is made from what the controller ticked by itself. The test changes no tick,
        // so this is what a user gets who accepts the defaults.
        const std::optional<UninstallReview> review = controller.makeReview();
        ASSERT_TRUE(review);
        ASSERT_TRUE(controller.move(*review, true));
        ASSERT_TRUE(waitUntil([&] { return controller.phase() == Phase::idle; }, 20000));
        ASSERT_TRUE(controller.report());
        EXPECT_FALSE(controller.report()->needsAttention()) << controller.message().value_or("").toStdString();
        EXPECT_FALSE(fixture.exists(".local/share/applications/org.example.Gamma.desktop"));
        // The folder stays exactly when another app needs it. In the other cases its absence
        // proves that the move did remove the program.
        EXPECT_EQ(fixture.exists("Applications/Pair"), pairShared);
        for (const QString& path : theirs) {
            EXPECT_TRUE(fixture.exists(path)) << path.toStdString();
            EXPECT_EQ(contents(path), before[path]) << path.toStdString();
        }
        // Holds in all the cases, also where nobody else uses the folder: Suite is an uncertain
        // match and therefore was not ticked.
        EXPECT_TRUE(fixture.exists(".config/Suite/gamma.ini"));
    }
}

// A program folder whose name holds a space, named by another app in each way an entry or its
// wrapper can: every one of them is a use of the whole folder, not of the words before the space.
TEST(UninstallSharedUseTest, AFolderNameWithASpaceIsOneFolderWhereverAnotherAppNamesIt) {
    // The name is part of the shared beginning, since each case expects the same user, Delta.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Delta\n";
    const QString delta = ".local/share/applications/org.example.Delta.desktop";
    // The marker is @HOME@ here and not $HOME, so that the wrapper script keeps a real $HOME after
    // the replacement and the search has to resolve the variable itself. Where Exec says only
    // "delta", the tested key is the one place that names the folder.
    const QList<std::pair<const char*, QList<std::pair<QString, QByteArray>>>> cases = {
        {"quoted Exec", {{delta, entry + "Exec=\"@HOME@/Applications/My Tools/tool\" --delta %U\n"}}},
        {"working folder", {{delta, entry + "Path=@HOME@/Applications/My Tools\nExec=delta\n"}}},
        {"TryExec", {{delta, entry + "TryExec=@HOME@/Applications/My Tools/tool\nExec=delta\n"}}},
        {"icon", {{delta, entry + "Icon=@HOME@/Applications/My Tools/tool.png\nExec=delta\n"}}},
        {"quoted in a wrapper", {{delta, entry + "Exec=@HOME@/bin/delta-run\n"},
                                 {"bin/delta-run", "#!/bin/sh\nexec \"$HOME/Applications/My Tools/tool\" \"$@\"\n"}}},
    };
    for (const auto& [name, theirs] : cases) {
        SCOPED_TRACE(name);
        UninstallHome fixture;
        fixture.write("Applications/My Tools/tool", "#!/bin/sh\n");
        for (const auto& [path, bytes] : theirs)
            fixture.write(path, QByteArray(bytes).replace("@HOME@", fixture.home.toUtf8()));
        const UninstallLocations locations = fixture.locations();
        // Asks the search directly, without an engine or a scan. The app's own entry and id are
        // passed along so that its own use can be told from that of others.
        const UninstallSharedUse shared = UninstallSharedUse::gather(locations, fixture.entry(), fixture.id, nullptr);
        EXPECT_EQ(shared.usersOf(fixture.path("Applications/My Tools"), locations), QStringList{"Delta"});
        // "Applications/My" is what remains when the path is cut at the space. Nobody may be
        // reported for it.
        EXPECT_EQ(shared.usersOf(fixture.path("Applications/My"), locations), QStringList{});
    }
}

TEST_F(EngineTest, MoveTrashesEachItemAfterItsRecordAndLeavesEverythingElseUnchanged) {
    // Sentinels: a link inside the data folder whose target lies outside, and a bind-like neighbour.
    fixture.write("outside/target.txt", "outside\n");
    // The data folder is moved with this link inside. The link has to travel as a link; following
    // it would drag the outside folder along or change it.
    QFile::link(fixture.path("outside"), fixture.path(".config/org.example.Editor/link"));
    const auto before = tree(fixture.path("outside"));
    const auto siblingBefore = tree(fixture.path(".config/org.example.EditorPlus"));
    const auto autostartBefore = tree(fixture.path(".config/autostart"));

    const UninstallLocations locations = fixture.locations();
    auto eng = engine(locations);
    ASSERT_TRUE(journal->load());
    const UninstallSnapshot snapshot = scan(*eng);
    const UninstallReview review = reviewOfAllSelectable(snapshot);
    // The five are the menu entry, the program, the two folders with the id and the uncertain one
    // with the name. The helper takes whatever can be selected, so the uncertain folder is
    // included although the controller would not tick it.
    ASSERT_EQ(review.candidateIDs.size(), 5);
    QList<UninstallReport> written;
    // The callback keeps each report it is given. There must be as many as there are items, so
    // progress is told item by item and not only at the end.
    auto report = eng->moveNow(review, nullptr, [&written](const UninstallReport& r) { written.append(r); });
    ASSERT_TRUE(report) << report.error().message().toStdString();
    ASSERT_EQ(report->results.size(), 5);
    for (const UninstallResult& result : report->results) {
        EXPECT_EQ(result.outcome, UninstallOutcome::moved) << result.source.toStdString();
        ASSERT_TRUE(result.trash);
        // exists() looks through links and says no for a dangling one, so a moved link needs the
        // second test.
        EXPECT_TRUE(QFileInfo::exists(*result.trash) || QFileInfo(*result.trash).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(result.source));
        const QString name = QFileInfo(*result.trash).fileName();
        // In the Trash layout the record has the full name of the moved item plus ".trashinfo".
        // The name is taken from the result because a collision may have changed it.
        QFile info(fixture.path(".local/share/Trash/info/" + name + ".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        const QByteArray text = info.readAll();
        // The path is percent-encoded with its slashes kept, as the Trash specification asks. The
        // date changes with each run, so only its key is compared.
        EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(result.source, "/") + "\nDeletionDate="));
    }
    // Data first, then the payload, and the menu entry last.
    EXPECT_EQ(report->results[3].source, fixture.path("Apps/Editor.AppImage"));
    // The entry goes last because the app is found through it: if the move stops earlier, the app
    // can still be scanned and the rest removed.
    EXPECT_EQ(report->results[4].source, fixture.entry());
    EXPECT_EQ(written.size(), 5);
    EXPECT_EQ(tree(fixture.path("outside")), before);
    EXPECT_EQ(tree(fixture.path(".config/org.example.EditorPlus")), siblingBefore);
    EXPECT_EQ(tree(fixture.path(".config/autostart")), autostartBefore);
    // The shared parents stay, although the app's folders in them have gone.
    EXPECT_TRUE(QFileInfo(fixture.path(".config")).isDir());
    EXPECT_TRUE(QFileInfo(fixture.path(".cache")).isDir());
    auto stored = journal->load();
    // Two things can be absent here: the first test is for an error while loading, the second for
    // a journal without a report.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->movedCount(), 5);
}

TEST_F(EngineTest, ACollidingTrashNameTakesTheNextFreeOne) {
    // Only the record is taken; no item of that name lies in the files folder. The name must still
    // count as used, or someone else's record would be overwritten.
    fixture.write(".local/share/Trash/info/org.example.Editor.trashinfo", "taken");
    const UninstallLocations locations = fixture.locations();
    auto eng = engine(locations);
    ASSERT_TRUE(journal->load());
    const UninstallSnapshot snapshot = scan(*eng);
    const UninstallCandidate* config = candidateAt(snapshot, fixture.path(".config/org.example.Editor"));
    ASSERT_TRUE(config);
    NativeUninstallTrash trash(locations);
    // Calls the mover directly, so no engine check and no journal write takes part.
    auto result = trash.moveToTrash(*config);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, UninstallOutcome::moved);
    EXPECT_EQ(*result->trash, fixture.path(".local/share/Trash/files/org.example.Editor.2"));
    struct stat moved {};
    ASSERT_EQ(::lstat(QFile::encodeName(*result->trash).constData(), &moved), 0);
    // A rename keeps the inode number, so an equal number shows that the very item seen by the
    // scan was moved, and not a copy or a replacement.
    EXPECT_EQ(quint64(moved.st_ino), config->tree->root.inode);
}

// Each row: how the home is spoiled, what the scan or the move must say, and what stays.
TEST_F(EngineTest, SafetyTable) {
    {   // Reserved names never become name rows, also when they are the app's own name.
        // The blocks of this test share one home. A block that spoils something a later one relies
        // on puts it back before it ends.
        for (const QString& name : QStringList{"autostart", "Trash", "dconf", "applications", "keyrings", "TALVORN",
                                               "plasma-workspace", "Documents", "systemd"})
            EXPECT_TRUE(UninstallReservedNames::isReserved(name)) << name.toStdString();
        // The second argument adds names for this call, so a folder with a localised name can be
        // reserved as well.
        EXPECT_TRUE(UninstallReservedNames::isReserved("Projekte", {"Projekte"}));
        EXPECT_FALSE(UninstallReservedNames::isReserved("Editor"));
        // Gives the app a reserved name. Without the check, its name would lead straight to the
        // autostart folder of all programs.
        fixture.writeEntry("Name=autostart\nExec=" + fixture.home.toUtf8() + "/Apps/Editor.AppImage\n");
        auto eng = engine(fixture.locations());
        const UninstallSnapshot snapshot = scan(*eng);
        EXPECT_FALSE(candidateAt(snapshot, fixture.path(".config/autostart")));
        // The reserved name is dropped at the source, so no later step can look for folders by it.
        EXPECT_TRUE(snapshot.application.nameVariants.isEmpty());
        // Restores the ordinary entry, since the blocks below expect candidates found by the name
        // Editor.
        fixture.writeEntry("Name=Editor\nExec=" + fixture.home.toUtf8() + "/Apps/Editor.AppImage\n");
    }
    {   // A root that is a link, or outside home, gives nothing and a note; a relative value is ignored.
        // Both places hold a folder with the app's id, so an empty result can come only from
        // refusing the root and not from finding nothing there.
        QDir().mkpath(fixture.path("elsewhere/org.example.Editor"));
        QFile::link(fixture.path("elsewhere"), fixture.path("linked-config"));
        const QString outside = temporaryFolder();
        QDir().mkpath(outside + "/org.example.Editor");
        const UninstallLocations locations =
            fixture.locations({{"XDG_CONFIG_HOME", fixture.path("linked-config")}, {"XDG_CACHE_HOME", outside}});
        EXPECT_FALSE(locations.folder(UninstallLocations::Root::config).usable());
        EXPECT_FALSE(locations.folder(UninstallLocations::Root::cache).usable());
        auto eng = engine(locations);
        const UninstallSnapshot snapshot = scan(*eng);
        EXPECT_FALSE(candidateAt(snapshot, fixture.path("elsewhere/org.example.Editor")));
        EXPECT_FALSE(candidateAt(snapshot, outside + "/org.example.Editor"));
        EXPECT_TRUE(snapshot.notes.join("\n").contains("outside your home folder or not yours"));
        const UninstallLocations relative = fixture.locations({{"XDG_CONFIG_HOME", "relative/config"}});
        // The desktop rules say that a relative value is to be ignored, so the default folder is
        // used and not one below the current directory.
        EXPECT_EQ(relative.folder(UninstallLocations::Root::config).path, fixture.path(".config"));
    }
    {   // A FIFO inside, a file not ours, a mount point inside: measured with an issue, never selectable.
        // Opening a pipe for reading waits until someone writes to it, so the measuring has to
        // recognise it by its type and not by trying to read it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fixture.path(".cache/org.example.Editor/pipe")).constData(), 0600), 0);
        UninstallEngine::Dependencies deps = engineDependencies(fixture.locations(), running, journal);
        // A real mount needs rights a test does not have, so the question is answered here: yes
        // for one path, no for all others.
        deps.measuring.isMountPoint = [this](const QByteArray& path) {
            return path == QFile::encodeName(fixture.path(".config/org.example.Editor/mnt"));
        };
        QDir().mkpath(fixture.path(".config/org.example.Editor/mnt"));
        UninstallEngine eng(deps);
        const UninstallSnapshot snapshot = scan(eng);
        const UninstallCandidate* cache = candidateAt(snapshot, fixture.path(".cache/org.example.Editor"));
        const UninstallCandidate* config = candidateAt(snapshot, fixture.path(".config/org.example.Editor"));
        ASSERT_TRUE(cache && config);
        EXPECT_EQ(cache->issue, UninstallError{Code::specialFile}.message());
        // The mount point is an ordinary folder here; only the replaced answer makes the settings
        // folder unavailable. That shows the measuring asks for the folders inside too, not just
        // the top one.
        EXPECT_EQ(config->issue, UninstallError{Code::unavailable}.message());
        EXPECT_FALSE(cache->isSelectable());
        UninstallMeasurer::Environment foreign;
        // Changing the owner of files needs root, so the expected user is changed instead. Seen
        // from this number, files of the current user belong to somebody else.
        foreign.user = ::geteuid() + 1;
        auto measured = UninstallMeasurer(foreign).measure(fixture.path(".config"), "Editor", UninstallFiles::boottimeNow() + 1'000'000'000);
        ASSERT_FALSE(measured);
        EXPECT_EQ(measured.error().code, Code::unavailable);
        // Both spoilers go again; left in place, they would keep the two folders from being
        // selected in the blocks below.
        QFile::remove(fixture.path(".cache/org.example.Editor/pipe"));
        QDir().rmdir(fixture.path(".config/org.example.Editor/mnt"));
    }
    {   // Another device than the Trash's: failed, item and Trash records untouched.
        const UninstallLocations locations = fixture.locations();
        auto eng = engine(locations);
        const UninstallSnapshot snapshot = scan(*eng);
        NativeUninstallTrash trash(locations);
        // Adding one makes the two device numbers differ, whatever the real one is, so no second
        // disk is needed.
        trash.trashDevice = [](quint64 device) { return device + 1; };
        auto result = trash.moveToTrash(*candidateAt(snapshot, fixture.path(".config/Editor")));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, UninstallOutcome::failed);
        EXPECT_EQ(result->detail, NativeUninstallTrash::otherDiskDetail());
        EXPECT_TRUE(fixture.exists(".config/Editor/recent.txt"));
        // The refusal must leave no record behind, or the Trash would list an item that is not in
        // it.
        EXPECT_TRUE(QDir(fixture.path(".local/share/Trash/info")).isEmpty());
    }
    {   // A parent swapped for a link just before the rename: what the link points at stays.
        fixture.write(".local/share/icons/hicolor/48x48/apps/org.example.Editor.png", "icon");
        // The victim has the same file name as the icon. A rename that looked up the path again
        // would find this file and take it without any error.
        fixture.write("victim/org.example.Editor.png", "not the app's");
        const auto victimBefore = tree(fixture.path("victim"));
        const UninstallLocations locations = fixture.locations();
        auto eng = engine(locations);
        const UninstallSnapshot snapshot = scan(*eng);
        const UninstallCandidate* icon =
            candidateAt(snapshot, fixture.path(".local/share/icons/hicolor/48x48/apps/org.example.Editor.png"));
        ASSERT_TRUE(icon && icon->isSelectable());
        NativeUninstallTrash trash(locations);
        // The hook runs after the mover's checks and before the rename. It moves the real folder
        // aside and puts a link to the victim in its place, so the same path now leads elsewhere.
        trash.beforeRename = [this](const UninstallCandidate&) {
            const QString apps = fixture.path(".local/share/icons/hicolor/48x48/apps");
            ASSERT_TRUE(QDir().rename(apps, apps + "-old"));
            ASSERT_TRUE(QFile::link(fixture.path("victim"), apps));
        };
        auto result = trash.moveToTrash(*icon);
        EXPECT_EQ(tree(fixture.path("victim")), victimBefore);
        ASSERT_TRUE(result);
        // The outcome may be moved or uncertain, but not failed: the icon did leave its folder, so
        // a failure report would be false.
        EXPECT_NE(result->outcome, UninstallOutcome::failed);
        // The icon is gone from the folder that was set aside, although its old path no longer
        // leads there. So the rename worked on the folder itself and not on its path.
        EXPECT_FALSE(fixture.exists(".local/share/icons/hicolor/48x48/apps-old/org.example.Editor.png"));
    }
    {   // Running as root refuses before anything is read.
        // The second argument makes the locations say that the process is root, so the refusal can
        // be tested under any user.
        auto eng = engine(fixture.locations({}, true));
        auto snapshot = eng->scanNow(fixture.entry(), nullptr);
        ASSERT_FALSE(snapshot);
        EXPECT_EQ(snapshot.error().code, Code::superuser);
    }
}

TEST_F(EngineTest, AFailedPayloadKeepsTheMenuEntry) {
    // Stands in for the real mover and fails for one path only. The other items really go to the
    // Trash, so the order and the follow-up of a partial move are tested on real files.
    struct FailingPayload final : UninstallTrashMoving {
        NativeUninstallTrash real;
        QString payload;
        FailingPayload(const UninstallLocations& l, QString p) : real(l), payload(std::move(p)) {}
        std::expected<UninstallResult, UninstallError> moveToTrash(const UninstallCandidate& c) override {
            if (c.url == payload)
                return std::unexpected(UninstallError{UninstallError::Code::changed});
            return real.moveToTrash(c);
        }
    };
    const UninstallLocations locations = fixture.locations();
    UninstallEngine::Dependencies deps = engineDependencies(locations, running, journal);
    // The replacement has to be in place before the engine is built from these dependencies.
    deps.trash = std::make_shared<FailingPayload>(locations, fixture.path("Apps/Editor.AppImage"));
    UninstallEngine eng(deps);
    ASSERT_TRUE(journal->load());
    const UninstallSnapshot snapshot = scan(eng);
    auto report = eng.moveNow(reviewOfAllSelectable(snapshot), nullptr, {});
    ASSERT_TRUE(report);
    // The error of one item becomes a failed result in the report and does not turn the whole move
    // into an error.
    EXPECT_EQ(report->results[3].outcome, UninstallOutcome::failed);
    // Not attempted differs from failed: the engine left the entry alone on purpose, because
    // without it the program that stayed could no longer be scanned.
    EXPECT_EQ(report->results[4].outcome, UninstallOutcome::notAttempted);
    EXPECT_TRUE(QFileInfo::exists(fixture.entry()));
    EXPECT_TRUE(QFileInfo::exists(fixture.path("Apps/Editor.AppImage")));
}

// An app whose menu entry went since the list was made (an earlier removal, another tool) says that
// it is no longer installed, not that a disk is missing.
TEST_F(EngineTest, AnAppWhoseEntryIsGoneIsNoLongerInstalled) {
    auto eng = engine(fixture.locations());
    // The engine and its locations are made while the entry still exists, so the entry disappears
    // between the listing and the scan.
    ASSERT_TRUE(QFile::remove(fixture.entry()));
    const auto scanned = eng->scanNow(fixture.entry(), nullptr);
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().code, Code::notInstalled);
    EXPECT_EQ(scanned.error().message(), "This app is no longer installed: its menu entry is gone. Choose another app.");
}

TEST_F(EngineTest, ChecksBeforeTheFirstWriteRefuseAndWriteNothing) {
    const UninstallLocations locations = fixture.locations();
    auto eng = engine(locations);
    ASSERT_TRUE(journal->load());
    const UninstallSnapshot snapshot = scan(*eng);
    UninstallReview review = reviewOfAllSelectable(snapshot);
    // The same id twice would ask for one item to be moved two times. The selection is refused as
    // a whole instead of dropping the second one.
    review.candidateIDs.append(review.candidateIDs.first());
    EXPECT_EQ(eng->moveNow(review, nullptr, {}).error().code, Code::invalidSelection);
    fixture.write(".cache/org.example.Editor/new.bin", "added after the scan");
    // The snapshot still describes the cache folder without new.bin. Going on would move a file
    // the user was never shown.
    EXPECT_EQ(eng->moveNow(reviewOfAllSelectable(snapshot), nullptr, {}).error().code, Code::changed);
    // The engine holds the same probe object, so this reaches the one already built. The added
    // file is removed again, so that the refusal for a running app can be told from the one above.
    running->running = true;
    QFile::remove(fixture.path(".cache/org.example.Editor/new.bin"));
    EXPECT_EQ(eng->moveNow(reviewOfAllSelectable(snapshot), nullptr, {}).error().code, Code::running);
    // The journal's file does not exist, so all three refusals came before the first record was
    // written, and loading an empty journal creates none either.
    EXPECT_FALSE(QFileInfo::exists(fixture.path(".local/share/TALVORN/Uninstaller/library-v1.json")));
    EXPECT_TRUE(QFileInfo::exists(fixture.entry()));
}

// A program in a read-only folder is refused before anything moves: the settings, which move first,
// are not gone while the program stays.
TEST_F(EngineTest, AProgramInAReadOnlyFolderIsRefusedBeforeTheSettingsMove) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders.";
    auto eng = engine(fixture.locations());
    ASSERT_TRUE(journal->load());
    // Taking a name out of a folder needs write permission on that folder, not on the file.
    // Reading and entering stay allowed, so the scan still works.
    ASSERT_TRUE(QFile::setPermissions(fixture.path("Apps"), QFile::ReadOwner | QFile::ExeOwner));
    // Runs also when an ASSERT leaves the test early, so the folder does not stay read-only.
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(fixture.path("Apps"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    const auto readOnly = eng->moveNow(reviewOfAllSelectable(scan(*eng)), nullptr, {});
    ASSERT_FALSE(readOnly);
    EXPECT_EQ(readOnly.error().code, Code::readOnlyFolder);
    EXPECT_TRUE(QFileInfo::exists(fixture.path(".config/org.example.Editor")));
    // No record either: the folder is checked before the journal is written, so no later start
    // finds a move that never began.
    EXPECT_FALSE(QFileInfo::exists(fixture.path(".local/share/TALVORN/Uninstaller/library-v1.json")));
    EXPECT_TRUE(QFileInfo::exists(fixture.entry()));
}

// A journal that kills the process right after its n-th write.
struct DyingJournal final : UninstallJournaling {
    std::shared_ptr<UninstallJournal> inner;
    // With 0 the process is not killed, since the counter is already 1 at the first comparison.
    int dieAfter = 0;
    int writes = 0;
    std::expected<std::optional<UninstallReport>, UninstallError> load() override { return inner->load(); }
    std::expected<void, UninstallError> save(const std::optional<UninstallReport>& report) override {
        auto saved = inner->save(report);
        // The count goes up after the inner save has returned, so the n-th record is already
        // written when the process dies. SIGKILL cannot be caught: no destructor or cleanup runs,
        // much as in a power cut for this process.
        if (++writes == dieAfter)
            ::raise(SIGKILL);
        return saved;
    }
};

// The child's half: a whole scan and move in the home the parent made, killed at the parent's write.
TEST(UninstallCrashTest, ChildMovesUntilItIsKilled) {
    // In an ordinary run the variable is not set and the test skips itself, so nothing here can
    // kill the main test process.
    const QString folder = qEnvironmentVariable("TALVORN_UNINSTALL_CRASH_HOME");
    if (folder.isEmpty())
        GTEST_SKIP() << "Runs only as the child of AKillAtEachJournalWriteLosesNoMove.";
    // Opens the folder the parent has already filled; the parent's own constructor call leaves out
    // the second argument.
    UninstallHome fixture(folder, false);
    auto journal = std::make_shared<DyingJournal>();
    journal->inner = fixture.journal();
    // A missing or unreadable number gives 0, which means no kill.
    journal->dieAfter = qEnvironmentVariableIntValue("TALVORN_UNINSTALL_CRASH_AFTER");
    UninstallEngine eng(engineDependencies(fixture.locations(), std::make_shared<FakeUninstallRunning>(), journal));
    ASSERT_TRUE(journal->load());
    auto snapshot = eng.scanNow(fixture.entry(), nullptr);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(eng.moveNow(reviewOfAllSelectable(*snapshot), nullptr, {}));
}

TEST(UninstallCrashTest, AKillAtEachJournalWriteLosesNoMove) {
    // Five items: one write before, two per item, one at the end; the last run is not killed.
    for (int dieAfter = 1; dieAfter <= 12; ++dieAfter) {
        const QString folder = temporaryFolder();
        UninstallHome fixture(folder);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TALVORN_UNINSTALL_CRASH_HOME", folder);
        environment.insert("TALVORN_UNINSTALL_CRASH_AFTER", QString::number(dieAfter));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter makes the child run just the one test above. The path comes from the running
        // program, so parent and child are the same build.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=UninstallCrashTest.ChildMovesUntilItIsKilled"});
        ASSERT_TRUE(child.waitForFinished(60000)) << "run " << dieAfter << " did not end";
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        // Runs 1 to 11 must have been killed; a normal end would mean that fewer records were
        // written than assumed. Only run 12 may also end by itself, with exit code 0.
        ASSERT_TRUE(killed || (dieAfter == 12 && child.exitCode() == 0))
            << "run " << dieAfter << ": " << child.readAll().toStdString();
        // A journal made in the parent reads the file the dead child left, as the next start of
        // the program would.
        auto stored = fixture.journal()->load();
        ASSERT_TRUE(stored) << "run " << dieAfter;
        ASSERT_TRUE(*stored);
        for (const UninstallResult& result : (*stored)->results) {
            const bool atSource = QFileInfo::exists(result.source);
            // The central rule: an item that has left its place must not be recorded as still
            // there. Moved is right, and uncertain is allowed because the kill may fall between
            // the move and its record.
            if (!atSource) {
                EXPECT_TRUE(result.outcome == UninstallOutcome::moved || result.outcome == UninstallOutcome::uncertain)
                    << "run " << dieAfter << ": " << result.summaryLine().toStdString();
            }
            // The other direction: a record that says moved must be true on the disk, with the
            // item gone from its source and present in the Trash.
            if (result.outcome == UninstallOutcome::moved) {
                EXPECT_TRUE(!atSource && result.trash && QFileInfo(*result.trash).exists());
            }
        }
        // Killed right after an intent record: that item loads as needing review.
        if (dieAfter % 2 == 0 && dieAfter < 12) {
            EXPECT_TRUE((*stored)->needsAttention()) << "run " << dieAfter;
        }
    }
}

// The child's half: a move killed after the first item's Trash record is written, before the item moves.
TEST(UninstallCrashTest, ChildIsKilledBetweenTheTrashRecordAndTheMove) {
    const QString folder = qEnvironmentVariable("TALVORN_UNINSTALL_ORPHAN_HOME");
    if (folder.isEmpty())
        GTEST_SKIP() << "Runs only as the child of AKillBeforeTheMoveLeavesNoTrashRecordAfterTheNextStart.";
    UninstallHome fixture(folder, false);
    const UninstallLocations locations = fixture.locations();
    auto trash = std::make_shared<NativeUninstallTrash>(locations);
    // The hook is called for the first item when its Trash record exists and its rename has not
    // happened, so the kill falls exactly between the two.
    trash->beforeRename = [](const UninstallCandidate&) { ::raise(SIGKILL); };
    // The plain journal is enough here, because the kill comes from the mover and not from a
    // write.
    auto journal = fixture.journal();
    UninstallEngine::Dependencies deps = engineDependencies(locations, std::make_shared<FakeUninstallRunning>(), journal);
    deps.trash = trash;
    UninstallEngine eng(std::move(deps));
    ASSERT_TRUE(journal->load());
    auto snapshot = eng.scanNow(fixture.entry(), nullptr);
    ASSERT_TRUE(snapshot);
    (void)eng.moveNow(reviewOfAllSelectable(*snapshot), nullptr, {});
    // Reached only if the hook was not called. The child then ends normally, and the parent's
    // check for a crash fails as well.
    FAIL() << "the move was not killed";
}

TEST(UninstallCrashTest, AKillBeforeTheMoveLeavesNoTrashRecordAfterTheNextStart) {
    const QString folder = temporaryFolder();
    UninstallHome fixture(folder);
    // Someone else's record in the same Trash, for an item that is not there either: not ours to touch.
    fixture.write(".local/share/Trash/info/theirs.trashinfo", "[Trash Info]\nPath=/home/else/theirs\nDeletionDate=2026-01-01T00:00:00\n");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVORN_UNINSTALL_ORPHAN_HOME", folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=UninstallCrashTest.ChildIsKilledBetweenTheTrashRecordAndTheMove"});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child did not end";
    // A child that skipped or failed its test would end normally, so this also proves that the
    // variable and the filter reached it.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    const QString info = fixture.path(".local/share/Trash/info");
    // One record is the foreign one written above, the other belongs to the single item the child
    // had begun.
    ASSERT_EQ(QDir(info).entryList({"*.trashinfo"}, QDir::Files).size(), 2) << "the kill left no record of its own";

    // The next start loads the record and clears the Trash record of the item that never moved.
    auto journal = fixture.journal();
    const UninstallLocations locations = fixture.locations();
    UninstallController controller{{std::make_shared<UninstallEngine>(
                                        engineDependencies(locations, std::make_shared<FakeUninstallRunning>(), journal)),
                                    journal, {}, false, [&fixture](const UninstallReport& report) {
                                        // Collects the places of the items that did not certainly
                                        // move. A moved item is left out, since its record is what
                                        // allows it to be restored from the Trash.
                                        QStringList sources;
                                        for (const UninstallResult& result : report.results)
                                            if (result.outcome != UninstallOutcome::moved)
                                                sources.append(result.source);
                                        // Only records for the listed sources come into question.
                                        // The foreign record names another path, so it stays
                                        // although its item is missing too.
                                        NativeUninstallTrash::removeOrphanRecords(fixture.path(".local/share/Trash"), sources);
                                    }}};
    controller.setEnabled(true);
    // The check below follows at once, so the cleanup has to be done by the time the controller
    // calls the journal ready.
    ASSERT_TRUE(waitUntil([&controller] { return controller.journalReady(); }, 10000)) << "the record to load";
    EXPECT_EQ(QDir(info).entryList({"*.trashinfo"}, QDir::Files), QStringList{"theirs.trashinfo"});
    // Nothing lies in the Trash, so the record that was removed had no item belonging to it.
    EXPECT_TRUE(QDir(fixture.path(".local/share/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace talvorn
