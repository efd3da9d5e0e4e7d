#include "TALVORN/app/kit/LocalItemOpener.h"

#include "TALVORN/app/kit/DesktopEntryCommand.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <sys/types.h>

using namespace talvorn;
using Application = ApplicationLaunchValidator::Application;
using Outcome = LocalItemOpening::Outcome;

namespace {

// The identifier that a recorded application and its fresh reading have to share before a launch
// is expected.
const QString editorId = QStringLiteral("org.example.Editor");

// Permissions are set explicitly after writing, so the mode doesn't depend on the umask of the
// test run. A failed assertion here ends only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

// Mode 0644, with no executable bit, so a refusal of such a file has to come from its name, type
// or contents.
constexpr QFile::Permissions plain =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
// Mode 0755: the same as plain plus the three executable bits.
constexpr QFile::Permissions executable = plain | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Runs the event loop while it waits, so answers delivered through that loop can arrive. The outer
// optional is empty on a timeout, a cancellation or a missing result; the inner Outcome then tells
// success from refusal.
std::optional<Outcome> await(QFuture<Outcome> future) {
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 5000))
        return std::nullopt;
    // result() needs a stored result, and a cancelled future may be finished without one.
    if (future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

// Everything the opener reaches the system through, recorded.
class OpenerFixture : public ::testing::Test {
protected:
    // Gives the opener three collaborators: a reader that looks entries up in fresh, the recording
    // launcher, and a handler that notes the URL and returns handlerAnswer. Both lambdas read the
    // members when they are called, so a test can change the answers after construction.
    OpenerFixture()
        : folder(talvorn::testing::temporaryFolder())
        , opener(
              [this](const QUrl& url) {
                  // Counted before the gate, so a test can tell that a reading has begun even
                  // while it is held there.
                  ++readings;
                  // Takes the permit and gives it straight back, so an open gate stays open for
                  // the next reading and a closed one holds this reading until the test releases
                  // it.
                  readerGate.acquire();
                  readerGate.release();
                  // A path without an entry in fresh is answered as an unreadable application,
                  // with the identifier Unavailable and an error text.
                  return fresh.value(url.toLocalFile(),
                                     Application{url, "Unavailable", QString("unreadable")});
              },
              launcher,
              [this](const QUrl& url) -> Outcome {
                  handed << url;
                  return handlerAnswer;
              }) {
        // A QSemaphore starts with no permits, so without this one each reading would block.
        readerGate.release();
    }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    QString folder;
    platform::FakeProcessLauncher launcher;
    QList<QUrl> handed;
    // A default Outcome is a success, so tests that don't set this get a handler that accepts the
    // URL.
    Outcome handlerAnswer;
    // Keyed by local file path, not by URL. Fill it before calling the opener, because the reader
    // may look at it from another thread.
    QHash<QString, Application> fresh;
    // Atomic because the test polls it while a reading can be in progress on another thread.
    std::atomic<int> readings = 0;
    QSemaphore readerGate;
    // Declared last so that it is built after the launcher it is given and destroyed before the
    // members its callbacks use.
    LocalItemOpener opener;
};

using LocalItemOpenerTest = OpenerFixture;

} // namespace

// Most files here carry a single sign of being a program, such as the contents, the mode or the
// name, so one broken check can't hide behind another. The refused cases must also leave the
// handler untouched.
TEST_F(LocalItemOpenerTest, ProgramsScriptsAndLaunchersNeverReachTheDefaultHandler) {
    writeFile(path("notes.txt"), "Shopping list\n", plain);
    // The literal is split after \x7f because the E of ELF is a hex digit and would be read as
    // part of the escape. The seven bytes are 0x7f, E, L, F, 2, 1, 1, followed by 64 zeros, and
    // the mode is plain, so only the contents mark it as a program.
    writeFile(path("tool"),
              QByteArray("\x7f"
                         "ELF\x02\x01\x01",
                         7) +
                  QByteArray(64, '\0'),
              plain);
    writeFile(path("install"), "#!/bin/sh\necho hello\n", plain);
    writeFile(path("notes-run.txt"), "just text\n", executable);
    writeFile(path("setup.sh"), "echo hello\n", plain);
    writeFile(path("Editor.desktop"), "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    // Ordinary text under a launcher's suffix in capitals: the name alone has to be enough,
    // whatever its case.
    writeFile(path("README.DESKTOP"), "hello\n", plain);
    QDir(folder).mkdir("Pictures");
    QFile::link(path("tool"), path("link-to-tool"));
    // The target is never created, so the link exists but leads nowhere and counts as a missing
    // item.
    QFile::link(path("gone"), path("dangling"));
    // Opening a FIFO for reading normally blocks until a writer appears. The file type therefore
    // has to be checked before the contents, or await would give up after five seconds.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("report.json")).constData(), 0600), 0);

    struct Case {
        const char* name;
        QUrl url;
        // Empty means the item must open; otherwise it is the kind of error expected.
        std::optional<LocalOpenError::Kind> refusal;
    };
    const Case cases[] = {
        {"a plain document", QUrl::fromLocalFile(path("notes.txt")), std::nullopt},
        {"a folder", QUrl::fromLocalFile(path("Pictures")), std::nullopt},
        {"an ELF executable", QUrl::fromLocalFile(path("tool")), LocalOpenError::Kind::refusedProgram},
        {"a link to an ELF executable", QUrl::fromLocalFile(path("link-to-tool")),
         LocalOpenError::Kind::refusedProgram},
        {"a script with a shebang", QUrl::fromLocalFile(path("install")),
         LocalOpenError::Kind::refusedProgram},
        {"a file with an executable bit", QUrl::fromLocalFile(path("notes-run.txt")),
         LocalOpenError::Kind::refusedProgram},
        {"a shell script by its name", QUrl::fromLocalFile(path("setup.sh")),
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
        // The list is shared by the whole table, so URLs from the case before would spoil the
        // checks on it.
        handed.clear();
        const std::optional<Outcome> outcome = await(opener.openItem(c.url));
        ASSERT_TRUE(outcome) << c.name;
        if (c.refusal) {
            ASSERT_FALSE(*outcome) << c.name;
            EXPECT_EQ(outcome->error().kind, *c.refusal) << c.name;
            EXPECT_TRUE(outcome->error().message.endsWith('.')) << c.name;
            EXPECT_TRUE(handed.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(*outcome) << c.name;
            EXPECT_EQ(handed, QList<QUrl>({c.url})) << c.name;
        }
    }
    // Covers the whole table: openItem leaves opening to the handler and starts no process through
    // the launcher, not even for the accepted items.
    EXPECT_TRUE(launcher.spawns().isEmpty());
}

TEST_F(LocalItemOpenerTest, TheHandlerGetsTheFileThatWasCheckedWithoutQueryOrFragment) {
    // The plain file is the one that should be checked and handed over. The two executable scripts
    // beside it have names that equal its path plus the tail used below.
    writeFile(path("notes.txt"), "Shopping list\n", plain);
    // What a desktop opener would find if it read the query or fragment as part of the name.
    writeFile(path("notes.txt?run"), "#!/bin/sh\necho hello\n", executable);
    writeFile(path("notes.txt#run"), "#!/bin/sh\necho hello\n", executable);

    for (const QString& tail : {QStringLiteral("?run"), QStringLiteral("#run")}) {
        handed.clear();
        const QUrl url(QUrl::fromLocalFile(path("notes.txt")).toString() + tail);
        // Guards the setup: QUrl must parse the tail as a query or fragment. If it became part of
        // the path, the test would be about one of the scripts instead.
        ASSERT_EQ(url.toLocalFile(), path("notes.txt"));
        const std::optional<Outcome> outcome = await(opener.openItem(url));
        ASSERT_TRUE(outcome && *outcome) << tail.toStdString();
        ASSERT_EQ(handed.size(), 1);
        // The handler gets a URL rebuilt from the local path, not the one passed in.
        EXPECT_EQ(handed.front(), QUrl::fromLocalFile(path("notes.txt"))) << tail.toStdString();
        EXPECT_FALSE(handed.front().hasQuery());
        EXPECT_FALSE(handed.front().hasFragment());
    }
}

TEST_F(LocalItemOpenerTest, OnlySafeWebLinksAreOpened) {
    const QString base = "https://example.com/";
    // The base is 20 characters long, so 8172 letters bring the link to exactly 8192 bytes, the
    // longest that opens. One more letter in the table makes 8193, which is refused.
    const QString longest = base + QString(8192 - base.size(), 'a');
    struct Case {
        const char* name;
        QUrl url;
        bool opens;
    };
    // QUrl lowers the scheme, so HTTP in capitals still counts as http. The password case has an
    // empty user name, so a check of the user name alone would let it through.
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
        // The predicate and the opener are checked against the same expectation, so the two can't
        // drift apart.
        EXPECT_EQ(LocalItemOpener::isSafeWebLink(c.url), c.opens) << c.name;
        handed.clear();
        const std::optional<Outcome> outcome = await(opener.openItem(c.url));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->has_value(), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(outcome->error(), LocalOpenError::unsupportedURL()) << c.name;
        }
        EXPECT_EQ(handed.size(), c.opens ? 1 : 0) << c.name;
    }
}

TEST_F(LocalItemOpenerTest, TheHandlersAnswerIsPassedOnUnchanged) {
    writeFile(path("photo.heic"), "not really a photo", plain);
    // Set before the call, because the handler lambda returns whatever this holds at the moment it
    // runs.
    handlerAnswer = std::unexpected(LocalOpenError::noHandler());
    // An empty optional equals no Outcome, so a timeout fails this comparison too.
    EXPECT_EQ(await(opener.openItem(QUrl::fromLocalFile(path("photo.heic")))),
              Outcome(std::unexpected(LocalOpenError::noHandler())));
    handlerAnswer = std::unexpected(LocalOpenError::workspace("The file manager is not responding."));
    // The second answer travels by the web link path, so both routes to the handler are shown to
    // pass errors on with their text.
    const auto outcome = await(opener.openItem(QUrl("https://example.com")));
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().message, "The file manager is not responding.");
}

// One launch succeeds first, to prove that the setup can launch at all. The cases after it each
// break one condition and must end in applicationChanged without another spawn.
TEST_F(LocalItemOpenerTest, ApplicationsLaunchOnlyWhenTheFreshReadingMatches) {
    const QString entry = path("org.example.Editor.desktop");
    writeFile(
        entry,
        "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\nExec=/usr/bin/editor --new-window %U\n",
        plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});

    EXPECT_EQ(await(opener.openApplication({url, editorId, std::nullopt})), Outcome());
    ASSERT_EQ(launcher.spawns().size(), 1);
    EXPECT_EQ(launcher.spawns().first().program, "/usr/bin/editor");
    // No files are passed along, so %U disappears and adds no empty argument.
    EXPECT_EQ(launcher.spawns().first().arguments, QStringList({"--new-window"}));
    EXPECT_TRUE(handed.isEmpty()) << "applications never go to the default handler";

    struct Case {
        const char* name;
        Application recorded;
        // What the reader will find; when empty, it falls back to its unreadable answer.
        std::optional<Application> reading;
    };
    const QUrl other = QUrl::fromLocalFile(path("other.desktop"));
    // For the entry recorded as Unavailable, the reader's fallback has that same identifier, so
    // equal identifiers alone must not be enough to launch.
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
        // Removes the reading left by the launch above or by an earlier case, so each case sees
        // only its own.
        fresh.remove(entry);
        if (c.reading)
            fresh.insert(c.recorded.url.toLocalFile(), *c.reading);
        const auto outcome = await(opener.openApplication(c.recorded));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(*outcome, Outcome(std::unexpected(LocalOpenError::applicationChanged()))) << c.name;
    }
    // Still the single spawn from the successful launch at the top.
    EXPECT_EQ(launcher.spawns().size(), 1);
}

TEST_F(LocalItemOpenerTest, AnEntryNameInCapitalsPassesAndALauncherFailureIsReported) {
    const QString entry = path("Editor.DESKTOP");
    writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});
    // The fake records the attempt and then fails, which is why one spawn is still expected below.
    launcher.failWith(platform::PlatformError{"The program could not be started."});
    const auto outcome = await(opener.openApplication({url, editorId, std::nullopt}));
    ASSERT_TRUE(outcome && !*outcome);
    // The launcher's own text reaches the caller inside a workspace error.
    EXPECT_EQ(outcome->error(), LocalOpenError::workspace("The program could not be started."));
    EXPECT_EQ(launcher.spawns().size(), 1);
}

TEST_F(LocalItemOpenerTest, CancellingBeforeTheLaunchPreventsIt) {
    const QString entry = path("Editor.desktop");
    writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\n", plain);
    const QUrl url = QUrl::fromLocalFile(entry);
    fresh.insert(entry, Application{url, editorId, std::nullopt});

    // Takes the only permit, so the reading starts but can't finish until the release below.
    readerGate.acquire();
    QFuture<Outcome> future = opener.openApplication({url, editorId, std::nullopt});
    // Cancelling must hit a reading already under way; without this wait it could come before the
    // reader had started and test something else.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readings.load() == 1; }, 5000));
    future.cancel();
    // Released only after the cancel, so the reading completes with a match that would otherwise
    // lead to a launch.
    readerGate.release();
    EXPECT_FALSE(await(future));
    EXPECT_TRUE(future.isCanceled());
    // Leaves time for a late launch to show itself before the spawns are checked.
    QTest::qWait(20);
    EXPECT_TRUE(launcher.spawns().isEmpty());
}

TEST(DesktopEntryCommandTest, TheExecLineBecomesAnArgumentVector) {
    // Stands in for the search path and knows just one program, so missing-tool fails both as Exec
    // and as TryExec.
    const auto lookup = [](const QString& name) {
        return name == "editor" ? QString("/usr/bin/editor") : QString();
    };
    const QString path = "/usr/share/applications/editor.desktop";
    struct Case {
        const char* name;
        QByteArray entry;
        // Exactly one of command and error is set in each case, and the loop picks its checks by
        // command.
        std::optional<DesktopEntryCommand> command;
        std::optional<LocalOpenError::Kind> error;
    };
    // Name and Icon are what %c and %i expand to in the field code case.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor-icon\n";
    // In the field code case, %i becomes two arguments, --icon and editor-icon, %c becomes Editor,
    // %k the entry's path, 100%% becomes 100%, and %U vanishes. Among the failures,
    // applicationChanged marks an entry that no longer offers a program, such as a hidden one,
    // while workspace marks one whose command can't be run, such as an open quote.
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
    };
    for (const Case& c : cases) {
        const auto parsed = DesktopEntryCommand::parse(c.entry, path, lookup);
        if (c.command) {
            // The message is evaluated only when the assertion fails, so error() isn't called on a
            // successful parse.
            ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().message.toStdString();
            EXPECT_EQ(*parsed, *c.command) << c.name;
        } else {
            ASSERT_FALSE(parsed) << c.name;
            EXPECT_EQ(parsed.error().kind, *c.error) << c.name;
            EXPECT_TRUE(parsed.error().message.endsWith('.')) << c.name;
        }
    }
}
