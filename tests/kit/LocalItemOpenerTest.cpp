/*
 * Exercises the decision whether a file, folder, web link or application may be opened, and what
 * is then handed over or started. In the fixture, openItem leads to a recorded handler callback
 * and openApplication to a fake launcher's list of spawns, so a refusal can be checked by the
 * absence of a record as well as by its error. Both calls return futures, which the tests read
 * through await. The tests at the end need no fixture: they give LocalItemOpener::decide
 * ready-made facts, DefaultApplicationLookup a small tree of association lists, and
 * DesktopEntryCommand the text of an entry.
 */
#include "TALVORN/kit/LocalItemOpener.h"

#include "TALVORN/kit/DefaultApplicationLookup.h"
#include "TALVORN/kit/DesktopEntryCommand.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

using namespace talvorn;
using Application = ApplicationLaunchValidator::Application;
using Outcome = LocalItemOpening::Outcome;

namespace {

// The recorded application and the fresh reading both use this identifier, since a launch needs
// the two to match.
const QString editorId = QStringLiteral("org.example.Editor");

// Returns void because ASSERT macros need it; a failed one leaves this helper but not the calling
// test. Opening with WriteOnly truncates, so a test can call it again to rewrite a file. The
// permissions are set explicitly at the end, so the process's umask does not affect them.
void writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

// Mode 0644 in Unix terms: no executable bit, so a refusal of such a file must come from its name,
// type, contents or handler.
constexpr QFile::Permissions plain =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
// Mode 0755: the same with the executable bit for owner, group and others.
constexpr QFile::Permissions executable = plain | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Waits up to five seconds while running the event loop. The result has two layers: an empty
// optional means that no answer came (timeout, cancellation or no result), while an Outcome inside
// it holds the opener's success or error. Tests therefore check the outer layer before they read
// the inner one.
std::optional<Outcome> await(QFuture<Outcome> future) {
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 5000))
        return std::nullopt;
    // A cancelled future can finish without a stored result, and result() must not be called on
    // one.
    if (future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

// Everything the opener reaches the system through, recorded.
class OpenerFixture : public ::testing::Test {
protected:
    // The callbacks capture this and use members declared before the opener, which are already
    // constructed when it is. Their order is the application reader, the launcher, the default
    // handler and the lookup of a handler by type.
    OpenerFixture()
        : folder(talvorn::testing::temporaryFolder())
        , opener(
              [this](const QUrl& url) {
                  // Counted before the gate, so a test can tell that the reader has arrived while
                  // it is still held.
                  ++readings;
                  // Takes the permit and gives it straight back, so an open gate stays open for
                  // the next reading. A test closes the gate by holding the permit itself.
                  readerGate.acquire();
                  readerGate.release();
                  // A path without an entry in fresh reads as an unavailable application with an
                  // error, not as a missing answer.
                  return fresh.value(url.toLocalFile(),
                                     Application{url, "Unavailable", QString("unreadable")});
              },
              launcher,
              [this](const QUrl& url) -> Outcome {
                  // Recorded before the answer is given, so a handover shows up even when the
                  // handler reports a failure.
                  handed << url;
                  return handlerAnswer;
              },
              [this](const QStringList& types) -> std::optional<QStringList> {
                  if (beforeLookup)
                      beforeLookup();
                  // The types are tried in the order given and the first one with a handler wins,
                  // so a file's own type takes precedence over one it inherits from.
                  for (const QString& type : types) {
                      if (handlers.contains(type))
                          return handlers.value(type);
                  }
                  // An empty optional stands for a type that no application opens.
                  return std::nullopt;
              }) {
        // The semaphore starts with no permits, so this one release opens the gate for tests that
        // do not care about it.
        readerGate.release();
    }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    QString folder;
    platform::FakeProcessLauncher launcher;
    // The desktop's applications by type, as the handler lookup answers them.
    QHash<QString, QStringList> handlers = {
        {"text/plain", {"/usr/bin/gnome-text-editor", "--new-window"}},
        {"inode/directory", {"/usr/bin/nautilus"}},
        {"application/x-shellscript", {"/usr/bin/bash"}},
        {"application/zip", {"/usr/bin/file-roller"}},
    };
    // Runs on the worker while the item is examined.
    std::function<void()> beforeLookup;
    // The URLs given to the default handler, in order. Tests that loop over cases clear it for
    // each case.
    QList<QUrl> handed;
    // Default-constructed, it means success; a test sets an error to play a failing handler.
    Outcome handlerAnswer;
    // What the reader finds for each entry file, keyed by local path.
    QHash<QString, Application> fresh;
    // Atomic because the reader counts on a worker while the test thread polls the value.
    std::atomic<int> readings = 0;
    QSemaphore readerGate;
    // Declared last so that it is destroyed first: work still running in it may call back into the
    // members above.
    LocalItemOpener opener;
};

using LocalItemOpenerTest = OpenerFixture;

} // namespace

TEST_F(LocalItemOpenerTest, ProgramsScriptsAndLaunchersNeverReachTheDefaultHandler) {
    writeFile(path("notes.txt"), "Shopping list\n", plain);
    // The literal is split because the E after \x7f would otherwise be read as another hex digit.
    // The explicit length of 7 covers the four signature bytes and the three after them. The file
    // has no executable bit and no suffix, so its contents alone must give it away.
    writeFile(path("tool"),
              QByteArray("\x7f"
                         "ELF\x02\x01\x01",
                         7) +
                  QByteArray(64, '\0'),
              plain);
    // Without an executable bit, this script is refused because the fixture's handler for shell
    // scripts is bash, which would run it and not show it.
    writeFile(path("runme"), "#!/bin/sh\necho hello\n", plain);
    // The fixture has an archive manager for zip files, so this refusal cannot be put down to a
    // missing handler.
    writeFile(path("tool.jar"), QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'), plain);
    // Both name and contents are plain text here; the executable bit alone causes the refusal.
    writeFile(path("notes-run.txt"), "just text\n", executable);
    writeFile(path("setup.sh"), "echo hello\n", plain);
    writeFile(path("Editor.desktop"), "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    // The contents are ordinary text, so the refusal rests on the suffix, which must be compared
    // without regard to case.
    writeFile(path("README.DESKTOP"), "hello\n", plain);
    QDir(folder).mkdir("Pictures");
    QFile::link(path("tool"), path("link-to-tool"));
    // Nothing called "gone" exists, so the link itself is present but its target is not.
    QFile::link(path("gone"), path("dangling"));
    // Opening a FIFO for reading blocks until something writes to it. The opener has to recognise
    // it before trying to read, or await would time out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("report.json")).constData(), 0600), 0);

    struct Case {
        const char* name;
        QUrl url;
        // Empty when the item must be opened.
        std::optional<LocalOpenError::Kind> refusal;
    };
    const Case cases[] = {
        {"a plain document", QUrl::fromLocalFile(path("notes.txt")), std::nullopt},
        {"a folder", QUrl::fromLocalFile(path("Pictures")), std::nullopt},
        {"an ELF executable", QUrl::fromLocalFile(path("tool")), LocalOpenError::Kind::refusedProgram},
        {"a link to an ELF executable", QUrl::fromLocalFile(path("link-to-tool")),
         LocalOpenError::Kind::refusedProgram},
        {"a shell script that the shell would run", QUrl::fromLocalFile(path("runme")),
         LocalOpenError::Kind::refusedProgram},
        {"a Java archive, even with an archive manager for zip files", QUrl::fromLocalFile(path("tool.jar")),
         LocalOpenError::Kind::refusedProgram},
        {"a file with an executable bit", QUrl::fromLocalFile(path("notes-run.txt")),
         LocalOpenError::Kind::refusedProgram},
        {"a shell script by its name, which the shell would run", QUrl::fromLocalFile(path("setup.sh")),
         LocalOpenError::Kind::refusedProgram},
        {"a desktop launcher", QUrl::fromLocalFile(path("Editor.desktop")),
         LocalOpenError::Kind::refusedProgram},
        {"a desktop name in capitals", QUrl::fromLocalFile(path("README.DESKTOP")),
         LocalOpenError::Kind::refusedProgram},
        {"a missing file", QUrl::fromLocalFile(path("nothing-here.pdf")), LocalOpenError::Kind::missingItem},
        {"a dangling link", QUrl::fromLocalFile(path("dangling")), LocalOpenError::Kind::missingItem},
        {"a FIFO named like a document", QUrl::fromLocalFile(path("report.json")),
         LocalOpenError::Kind::unsupportedURL},
        {"a file on another host", QUrl("file://fileserver/share/notes.txt"),
         LocalOpenError::Kind::unsupportedURL},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the checks below see this case's handover and not an earlier
        // one.
        handed.clear();
        const std::optional<Outcome> outcome = await(opener.openItem(c.url));
        ASSERT_TRUE(outcome) << c.name;
        if (c.refusal) {
            // An Outcome that succeeded has no error to read, so the loop must stop here before
            // error() is called.
            ASSERT_FALSE(*outcome) << c.name;
            EXPECT_EQ(outcome->error().kind, *c.refusal) << c.name;
            // The message is meant to be shown as a sentence, so it ends with a full stop.
            EXPECT_TRUE(outcome->error().message.endsWith('.')) << c.name;
            EXPECT_TRUE(handed.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(*outcome) << c.name;
            EXPECT_EQ(handed, QList<QUrl>({c.url})) << c.name;
        }
    }
    // Items go to the handler callback; none of them, opened or refused, starts a process through
    // the launcher.
    EXPECT_TRUE(launcher.spawns().isEmpty());
}

TEST_F(LocalItemOpenerTest, TheHandlerGetsTheFileThatWasCheckedWithoutQueryOrFragment) {
    writeFile(path("notes.txt"), "Shopping list\n", plain);
    // What a desktop opener would find if it read the query or fragment as part of the name.
    writeFile(path("notes.txt?run"), "#!/bin/sh\necho hello\n", executable);
    writeFile(path("notes.txt#run"), "#!/bin/sh\necho hello\n", executable);

    for (const QString& tail : {QStringLiteral("?run"), QStringLiteral("#run")}) {
        handed.clear();
        // The tail is added to the URL's text so that it is parsed as a query or fragment. Passing
        // it through fromLocalFile would percent-encode it into the file name.
        const QUrl url(QUrl::fromLocalFile(path("notes.txt")).toString() + tail);
        // Confirms the premise: the local path leaves out the tail, so the file examined is
        // notes.txt and not its executable neighbour.
        ASSERT_EQ(url.toLocalFile(), path("notes.txt"));
        const std::optional<Outcome> outcome = await(opener.openItem(url));
        ASSERT_TRUE(outcome && *outcome) << tail.toStdString();
        ASSERT_EQ(handed.size(), 1);
        EXPECT_EQ(handed.front(), QUrl::fromLocalFile(path("notes.txt"))) << tail.toStdString();
        EXPECT_FALSE(handed.front().hasQuery());
        EXPECT_FALSE(handed.front().hasFragment());
    }
}

TEST_F(LocalItemOpenerTest, OnlySafeWebLinksAreOpened) {
    const QString base = "https://example.com/";
    // The base has 20 characters, so 8172 letters bring the address to exactly 8192, the longest
    // accepted. One more letter makes the refused case.
    const QString longest = base + QString(8192 - base.size(), 'a');
    struct Case {
        const char* name;
        QUrl url;
        bool opens;
    };
    const Case cases[] = {
        {"https", QUrl("https://example.com/page"), true},
        {"http in capitals", QUrl("HTTP://example.com/"), true},
        {"8192 bytes", QUrl(longest), true},
        {"8193 bytes", QUrl(longest + "a"), false},
        {"a user name", QUrl("https://user@example.com/"), false},
        {"a password", QUrl("https://:secret@example.com/"), false},
        {"no host", QUrl("https:///path"), false},
        {"ftp", QUrl("ftp://example.com/file"), false},
        {"mailto", QUrl("mailto:someone@example.com"), false},
        {"a script link", QUrl("javascript:alert(1)"), false},
    };
    for (const Case& c : cases) {
        // The static test and the full opening path are checked on the same URL, so the two cannot
        // drift apart.
        EXPECT_EQ(LocalItemOpener::isSafeWebLink(c.url), c.opens) << c.name;
        handed.clear();
        const std::optional<Outcome> outcome = await(opener.openItem(c.url));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->has_value(), c.opens) << c.name;
        if (!c.opens) {
            // The whole error is compared here, message included, and not its kind alone.
            EXPECT_EQ(outcome->error(), LocalOpenError::unsupportedURL()) << c.name;
        }
        EXPECT_EQ(handed.size(), c.opens ? 1 : 0) << c.name;
    }
}

TEST_F(LocalItemOpenerTest, TheHandlersAnswerIsPassedOnUnchanged) {
    writeFile(path("photo.heic"), "not really a photo", plain);
    handlerAnswer = std::unexpected(LocalOpenError::noHandler());
    EXPECT_EQ(await(opener.openItem(QUrl::fromLocalFile(path("photo.heic")))),
              Outcome(std::unexpected(LocalOpenError::noHandler())));
    // The wording is set by this test alone, so finding it in the outcome shows that the handler's
    // own message came through.
    handlerAnswer = std::unexpected(LocalOpenError::workspace("The file manager is not responding."));
    const auto outcome = await(opener.openItem(QUrl("https://example.com")));
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().message, "The file manager is not responding.");
}

TEST_F(LocalItemOpenerTest, ApplicationsLaunchOnlyWhenTheFreshReadingMatches) {
    const QString entry = path("org.example.Editor.desktop");
    writeFile(
        entry,
        "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\nExec=/usr/bin/editor --new-window %U\n",
        plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    // The fresh reading repeats the recorded URL and identifier and carries no error, which is the
    // condition for a launch.
    fresh.insert(entry, Application{url, editorId, std::nullopt});

    EXPECT_EQ(await(opener.openApplication({url, editorId, std::nullopt})), Outcome());
    ASSERT_EQ(launcher.spawns().size(), 1);
    EXPECT_EQ(launcher.spawns().first().program, "/usr/bin/editor");
    // The %U in the Exec line takes files or URLs. None are passed when an application is launched
    // by itself, so it disappears and leaves no empty argument.
    EXPECT_EQ(launcher.spawns().first().arguments, QStringList({"--new-window"}));
    EXPECT_TRUE(handed.isEmpty()) << "applications never go to the default handler";
    EXPECT_TRUE(launcher.spawns().first().workingDirectory.isEmpty()) << "no Path: TALVORN's own folder";

    struct Case {
        const char* name;
        Application recorded;
        // Empty when nothing is entered for the case, so the reader gives its unavailable answer.
        std::optional<Application> reading;
    };
    const QUrl other = QUrl::fromLocalFile(path("other.desktop"));
    const Case cases[] = {
        {"another identifier at the same path",
         {url, editorId, std::nullopt},
         Application{url, "org.example.Impostor", std::nullopt}},
        {"an unreadable entry",
         {url, editorId, std::nullopt},
         Application{url, "Unavailable", QString("unreadable")}},
        {"a deleted entry", {other, editorId, std::nullopt}, std::nullopt},
        {"recorded as Unavailable", {url, "Unavailable", std::nullopt}, std::nullopt},
        {"recorded without an identifier", {url, "", std::nullopt}, std::nullopt},
        {"not a desktop entry",
         {QUrl::fromLocalFile("/usr/bin/editor"), editorId, std::nullopt},
         std::nullopt},
        {"a web address", {QUrl("https://example.com/Editor.desktop"), editorId, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Drops the previous case's reading. Otherwise the matching one inserted at the start
        // could let a later case launch.
        fresh.remove(entry);
        if (c.reading)
            fresh.insert(c.recorded.url.toLocalFile(), *c.reading);
        const auto outcome = await(opener.openApplication(c.recorded));
        ASSERT_TRUE(outcome) << c.name;
        // Every mismatch gives the same error, whether the entry changed, vanished or was never a
        // launchable one.
        EXPECT_EQ(*outcome, Outcome(std::unexpected(LocalOpenError::applicationChanged()))) << c.name;
    }
    // Still the one launch from the start of the test; no case in the table added another.
    EXPECT_EQ(launcher.spawns().size(), 1);
}

TEST_F(LocalItemOpenerTest, AnEntryNameInCapitalsPassesAndALauncherFailureIsReported) {
    const QString entry = path("Editor.DESKTOP");
    writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});
    // From here on the launcher reports this failure instead of starting the program.
    launcher.failWith(platform::PlatformError{"The program could not be started."});
    const auto outcome = await(opener.openApplication({url, editorId, std::nullopt}));
    ASSERT_TRUE(outcome && !*outcome);
    // The launcher's message is carried over word for word inside a workspace error.
    EXPECT_EQ(outcome->error(), LocalOpenError::workspace("The program could not be started."));
    // The fake records the attempt even though it fails, which shows that the capital suffix did
    // not stop the launch earlier.
    EXPECT_EQ(launcher.spawns().size(), 1);
}

// The review's case: an entry's Path was ignored, so the program ran in TALVORN's working folder.
TEST_F(LocalItemOpenerTest, AnApplicationStartsInTheFolderItsEntryNames) {
    const QString entry = path("Tool.desktop");
    // The space in the name would expose a Path value that was split like an Exec line. This local
    // hides the fixture's member of the same name, but path() still uses the member.
    const QString folder = path("work folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});
    writeFile(entry, QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\nPath=") +
                         QFile::encodeName(folder) + "\n", plain);
    EXPECT_EQ(await(opener.openApplication({url, editorId, std::nullopt})), Outcome());
    ASSERT_EQ(launcher.spawns().size(), 1);
    EXPECT_EQ(launcher.spawns().first().workingDirectory, folder);

    // The same entry is rewritten with a subfolder that does not exist, while the fresh reading
    // stays as it was. The new Path takes effect because the entry's contents are read again for
    // each launch.
    writeFile(entry, QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\nPath=") +
                         QFile::encodeName(folder) + "/gone\n", plain);
    const auto outcome = await(opener.openApplication({url, editorId, std::nullopt}));
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().message,
              QStringLiteral("The folder “%1/gone” that this application starts in is not there.").arg(folder));
    EXPECT_EQ(launcher.spawns().size(), 1) << "nothing started in the wrong folder";
}

TEST_F(LocalItemOpenerTest, CancellingBeforeTheLaunchPreventsIt) {
    const QString entry = path("Editor.desktop");
    writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});

    // Takes the only permit and so closes the gate: the reader will block inside its callback
    // until the permit is returned.
    readerGate.acquire();
    // The opener waits for its reader when it goes: a failed wait below must not leave it held.
    auto reopen = qScopeGuard([this] { readerGate.release(); });
    QFuture<Outcome> future = opener.openApplication({url, editorId, std::nullopt});
    // Waits until the reader is inside the callback, so that the cancellation falls between the
    // start of the reading and the launch.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readings.load() == 1; }, 5000));
    // Cancelling has to come before the gate opens; the other way round, the launch could win the
    // race.
    future.cancel();
    readerGate.release();
    // The permit has just been returned. Without this the guard would add a second one, and a
    // single acquire would no longer close the gate.
    reopen.dismiss();
    // await gives an empty optional for a cancelled future, so no Outcome is reported at all.
    EXPECT_FALSE(await(future));
    EXPECT_TRUE(future.isCanceled());
    // Leaves the worker time to run on past the gate, so that a launch which ignored the
    // cancellation would be recorded.
    QTest::qWait(20);
    EXPECT_TRUE(launcher.spawns().isEmpty());
}

TEST_F(LocalItemOpenerTest, AFileReplacedBeforeTheHandoverIsNotOpened) {
    writeFile(path("notes.txt"), "Shopping list\n", plain);
    writeFile(path("other.txt"), "Shopping list\n", plain);
    // Another program puts a file with the same contents in its place while it is examined.
    beforeLookup = [this] {
        // rename() replaces the target in one step, so a file exists at the path throughout,
        // whereas QFile::rename would refuse to overwrite it. The contents are equal, so the
        // change can be noticed only by the file's identity or metadata, not by what it says.
        std::rename(QFile::encodeName(path("other.txt")).constData(),
                    QFile::encodeName(path("notes.txt")).constData());
    };
    const std::optional<Outcome> outcome = await(opener.openItem(QUrl::fromLocalFile(path("notes.txt"))));
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error(), LocalOpenError::itemChanged());
    EXPECT_TRUE(handed.isEmpty());

    // Without the hook, the second attempt examines and hands over one and the same file.
    beforeLookup = nullptr;
    EXPECT_EQ(await(opener.openItem(QUrl::fromLocalFile(path("notes.txt")))), Outcome());
    EXPECT_EQ(handed.size(), 1) << "the file now there is examined afresh and opened";
}

TEST(LocalItemOpenerDecisionTest, TheTypeAndTheApplicationThatWouldOpenItDecide) {
    using Facts = LocalItemOpener::Facts;
    using Kind = LocalOpenError::Kind;
    const QStringList editor = {"/usr/bin/gnome-text-editor", "--new-window"};
    const QStringList text = {"text/plain"};
    // The list holds an executable type as well as text/plain. A script may therefore open in an
    // editor, while a file of the executable type without a text type is refused.
    const QStringList python = {"text/x-python3", "text/x-python", "application/x-executable", "text/plain"};
    const QStringList shell = {"application/x-shellscript", "application/x-executable", "text/plain"};
    // Builds the facts for a regular file that does not start like an ELF program. Cases that need
    // another kind of item, or that ELF flag, spell out Facts themselves.
    const auto file = [](QString suffix, QStringList types, std::optional<QStringList> handler,
                         bool executableBit = false) {
        return Facts{Facts::Kind::regularFile, executableBit,    false,
                     std::move(suffix),        std::move(types), std::move(handler)};
    };
    struct Case {
        const char* name;
        Facts facts;
        std::optional<Kind> refusal;
    };
    // Refusals come from two sides. Some rest on the item: its suffix, type, executable bit or ELF
    // start, whatever application would open it. Others rest on the handler: an interpreter is
    // recognised with a version in its name (python3.11), without a folder (wine64) and behind env
    // with its options and assignments. The name has to match as a whole, so shotwell passes
    // although it begins with "sh".
    const Case cases[] = {
        {"a plain text file with an editor", file("txt", text, editor), std::nullopt},
        {"a folder with a file manager",
         {Facts::Kind::folder, false, false, {}, {"inode/directory"}, QStringList{"/usr/bin/nautilus"}},
         std::nullopt},
        {"a Java archive",
         file("jar", {"application/x-java-archive", "application/zip"},
              QStringList{"/usr/lib/jvm/java-17-openjdk-amd64/bin/java", "-jar"}),
         Kind::refusedProgram},
        {"a Java archive with an archive manager",
         file("jar", {"application/x-java-archive", "application/zip"}, QStringList{"/usr/bin/file-roller"}),
         Kind::refusedProgram},
        {"a desktop launcher", file("desktop", {"application/x-desktop", "text/plain"}, editor),
         Kind::refusedProgram},
        {"a launcher typed by its contents", file("", {"application/x-desktop", "text/plain"}, editor),
         Kind::refusedProgram},
        {"a Windows program", file("exe", {"application/x-ms-dos-executable"}, QStringList{"/usr/bin/wine"}),
         Kind::refusedProgram},
        {"a Windows installer", file("msi", {"application/x-msi", "application/x-ole-storage"}, editor),
         Kind::refusedProgram},
        {"a Windows shortcut", file("lnk", {"application/x-ms-shortcut"}, editor), Kind::refusedProgram},
        {"a program that is no text", file("", {"application/x-executable"}, editor), Kind::refusedProgram},
        {"an ELF start under a text name", Facts{Facts::Kind::regularFile, false, true, "txt", text, editor},
         Kind::refusedProgram},
        {"a text file with an executable bit", file("txt", text, editor, true), Kind::refusedProgram},
        {"a script with an executable bit and an editor", file("py", python, editor, true),
         Kind::refusedProgram},
        {"a plain script with an editor", file("py", python, editor), std::nullopt},
        {"a plain shell script with an editor", file("sh", shell, editor), std::nullopt},
        {"a plain script that python would run", file("py", python, QStringList{"/usr/bin/python3.11"}),
         Kind::refusedProgram},
        {"a plain script that python would run through env",
         file("py", python, QStringList{"/usr/bin/env", "-S", "PYTHONSAFEPATH=1", "python3"}),
         Kind::refusedProgram},
        {"a shell script that dash would run", file("sh", shell, QStringList{"/bin/dash"}),
         Kind::refusedProgram},
        {"a text file handed to wine", file("txt", text, QStringList{"wine64"}), Kind::refusedProgram},
        {"a script for node", file("js", {"application/javascript", "text/plain"}, QStringList{"node"}),
         Kind::refusedProgram},
        {"a folder that a shell would open",
         {Facts::Kind::folder, false, false, {}, {"inode/directory"}, QStringList{"sh", "-c", "ls"}},
         Kind::refusedProgram},
        {"a program whose name only starts like a shell", file("png", {"image/png"}, QStringList{"shotwell"}),
         std::nullopt},
        {"a file no application opens", file("xyz", {"application/octet-stream"}, std::nullopt),
         Kind::noHandler},
        {"nothing there", Facts{}, Kind::missingItem},
        {"a FIFO", Facts{Facts::Kind::special, false, false, "json", {}, std::nullopt}, Kind::unsupportedURL},
    };
    for (const Case& c : cases) {
        // decide works on the facts alone, so none of the programs or files named in the table
        // need to exist.
        const Outcome outcome = LocalItemOpener::decide(c.facts);
        if (c.refusal) {
            ASSERT_FALSE(outcome) << c.name;
            EXPECT_EQ(outcome.error().kind, *c.refusal) << c.name;
        } else {
            EXPECT_TRUE(outcome) << c.name;
        }
    }
}

TEST(DefaultApplicationLookupTest, TheUsersChoiceComesFirstThenAssociationsThenTheCache) {
    const QString root = talvorn::testing::temporaryFolder();
    // Creates the parent folders first, because opening a file for writing does not create them.
    const auto put = [&](const QString& relative, const QByteArray& contents) {
        QDir().mkpath(QFileInfo(root + "/" + relative).path());
        writeFile(root + "/" + relative, contents, plain);
    };
    // The lookup skips an entry whose file is missing, so each application that a list may yield
    // needs a file here.
    for (const char* id : {"editor.desktop", "viewer.desktop", "gnome-viewer.desktop", "reader.desktop"})
        put(QString("system/applications/") + id, "[Desktop Entry]\nType=Application\nExec=x\n");
    // An entry in a subfolder is known by an identifier that joins the folder and the name with a
    // dash, here kde-okular.desktop.
    put("system/applications/kde/okular.desktop", "[Desktop Entry]\nType=Application\nExec=okular\n");
    // gone.desktop is never written, so the default for text/plain falls through to
    // editor.desktop. The removal below it must also hold against the system's cache, which offers
    // viewer.desktop for image/png.
    put("config/mimeapps.list", "[Default Applications]\ntext/plain=gone.desktop;editor.desktop;\n"
                                "[Removed Associations]\nimage/png=viewer.desktop;\n");
    // The prefix ties this list to the desktop named "xfce", which is passed to the lookup below.
    put("config/xfce-mimeapps.list", "[Default Applications]\ntext/markdown=reader.desktop\n");
    // This list ranks behind the user's own, so viewer.desktop is not the default for text/plain.
    // It still appears after editor.desktop when all handlers are listed.
    put("system/applications/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop\n"
                                             "[Added Associations]\napplication/pdf=kde-okular.desktop;\n");
    // For image/png the cache names two viewers; with viewer.desktop removed by the user,
    // gnome-viewer.desktop is left.
    put("system/applications/mimeinfo.cache",
        "[MIME Cache]\nimage/png=viewer.desktop;gnome-viewer.desktop;\ntext/csv=editor.desktop;\n");

    // The arguments are the configuration folders, the data folders and the desktop names, with
    // earlier folders ranking first. The home folder is never created, so a missing one must be
    // tolerated.
    const DefaultApplicationLookup lookup({root + "/config"}, {root + "/home", root + "/system"}, {"xfce"});
    const QString apps = root + "/system/applications/";
    struct Case {
        const char* name;
        QStringList types;
        std::optional<QString> entry;
    };
    // The types of a case run from the specific to the inherited. For text/x-log and text/csv, the
    // first has no application in any list, so the second supplies editor.desktop from the cache.
    const Case cases[] = {
        {"the user's default, skipping an entry that is gone", {"text/plain"}, apps + "editor.desktop"},
        {"the desktop's own list", {"text/markdown", "text/plain"}, apps + "reader.desktop"},
        {"an added association, with a dash for a subfolder",
         {"application/pdf"},
         apps + "kde/okular.desktop"},
        {"the cache, less a removed association", {"image/png"}, apps + "gnome-viewer.desktop"},
        {"a type found through the type it inherits", {"text/x-log", "text/csv"}, apps + "editor.desktop"},
        {"no application", {"application/x-unknown"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup.entryFor(c.types), c.entry) << c.name;

    // The "Open With" list: the default first, every other handler once, removals honoured.
    EXPECT_EQ(lookup.entriesFor({"text/markdown", "text/plain", "text/csv"}),
              QStringList({apps + "reader.desktop", apps + "editor.desktop", apps + "viewer.desktop"}));
    // The removal applies to the full list too, not just to the choice of a default.
    EXPECT_EQ(lookup.entriesFor(QStringList{"image/png"}), QStringList{apps + "gnome-viewer.desktop"});
    EXPECT_TRUE(lookup.entriesFor(QStringList{"application/x-unknown"}).isEmpty());
}

TEST(DesktopEntryCommandTest, TheExecLineBecomesAnArgumentVector) {
    // Takes the place of the search path: "editor" is the one program it finds, and a null string
    // means not found.
    const auto lookup = [](const QString& name) {
        return name == "editor" ? QString("/usr/bin/editor") : QString();
    };
    // The entry's own location, which the %k field code expands to.
    const QString path = "/usr/share/applications/editor.desktop";
    struct Case {
        const char* name;
        QByteArray entry;
        // Each case fills either this or the error, and the loop picks its checks by which one is
        // set.
        std::optional<DesktopEntryCommand> command;
        std::optional<LocalOpenError::Kind> error;
    };
    // Name and Icon are included because the field codes %c and %i expand to them.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor-icon\n";
    // In the field code case, %i turns into two arguments, --icon and the icon's name, %% into a
    // single percent sign, and %U into nothing. The errors fall into two kinds: applicationChanged
    // for an entry that no longer offers a usable application (a link, hidden, or its program not
    // found), and workspace for one that cannot be carried out as written (no Exec, an open quote,
    // a relative path, a terminal program). In the Path case the file holds \s, which stands for a
    // space.
    const Case cases[] = {
        {"quotes and escapes", head + "Exec=\"/opt/My Apps/run\" --flag \"a \\\"quoted\\\" \\$arg\" %f\n",
         DesktopEntryCommand{"/opt/My Apps/run", {"--flag", "a \"quoted\" $arg"}}, std::nullopt},
        {"field codes", head + "Exec=editor %i %c %k 100%% %U\n",
         DesktopEntryCommand{"/usr/bin/editor", {"--icon", "editor-icon", "Editor", path, "100%"}},
         std::nullopt},
        {"localised and action keys are ignored",
         head + "Exec[de]=/bin/false\nExec=editor\n[Desktop Action new]\nExec=/bin/false --new\n",
         DesktopEntryCommand{"/usr/bin/editor", {}}, std::nullopt},
        {"a program not on the search path", head + "Exec=missing-tool\n", std::nullopt,
         LocalOpenError::Kind::applicationChanged},
        {"a relative path", head + "Exec=bin/run\n", std::nullopt, LocalOpenError::Kind::workspace},
        {"an open quote", head + "Exec=\"/usr/bin/editor\n", std::nullopt, LocalOpenError::Kind::workspace},
        {"no Exec", head, std::nullopt, LocalOpenError::Kind::workspace},
        {"a link entry", "[Desktop Entry]\nType=Link\nURL=https://example.com\n", std::nullopt,
         LocalOpenError::Kind::applicationChanged},
        {"a hidden entry", head + "Hidden=true\nExec=editor\n", std::nullopt,
         LocalOpenError::Kind::applicationChanged},
        {"a missing TryExec", head + "TryExec=missing-tool\nExec=editor\n", std::nullopt,
         LocalOpenError::Kind::applicationChanged},
        {"a terminal program", head + "Terminal=true\nExec=editor\n", std::nullopt,
         LocalOpenError::Kind::workspace},
        {"a folder to start in", head + "Path=/srv/My\\sProjects\nExec=editor\n",
         DesktopEntryCommand{"/usr/bin/editor", {}, "/srv/My Projects"}, std::nullopt},
        {"a relative folder to start in", head + "Path=projects\nExec=editor\n", std::nullopt,
         LocalOpenError::Kind::workspace},
    };
    for (const Case& c : cases) {
        const auto parsed = DesktopEntryCommand::parse(c.entry, path, lookup);
        if (c.command) {
            // Stops before the parsed value is read, and prints the parser's own message to show
            // why it was refused.
            ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().message.toStdString();
            EXPECT_EQ(*parsed, *c.command) << c.name;
        } else {
            ASSERT_FALSE(parsed) << c.name;
            EXPECT_EQ(parsed.error().kind, *c.error) << c.name;
            EXPECT_TRUE(parsed.error().message.endsWith('.')) << c.name;
        }
    }
    // execArguments splits the line and drops field codes, but does not look up the program: env
    // stays a bare name. Terminal=true, which makes parse fail, does not matter here.
    EXPECT_EQ(DesktopEntryCommand::execArguments(head + "Terminal=true\nExec=env -i PATH=/bin python3 %f\n"),
              QStringList({"env", "-i", "PATH=/bin", "python3"}))
        << "what a terminal or unlisted entry would run is still read";
    // Without an Exec key there is no argument list at all, which differs from an empty one.
    EXPECT_FALSE(DesktopEntryCommand::execArguments(head));
}
