/*
 * Exercises the offer to move a portable bundle into the user's Applications folder, from deciding
 * where it lies to relaunching the copy. The fixture builds a home folder on disk and passes
 * AppMover an environment whose home, trash, running programs and mount table are under the test's
 * control. Scripted answers go in through a shared log, and questions, failures and relaunches are
 * recorded for checking. The remaining tests cover the real alerts, answered by ModalAlerts, and
 * the comparison of two bundle folders that decides whether a copy is intact.
 */
#include "TALVORN/shell/entry/scenes/AppMover.h"

#include "TALVORN/shell/entry/scenes/AppMoverAlerts.h"
#include "TALVORN/shell/entry/scenes/BundleVerifier.h"
#include "platform/files/TrashFreedesktop.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "tests/shell/entry/scenes/ModalAlerts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace talvorn {
namespace {

using Location = AppMover::InstallLocation;

// Plays the user. AppMover takes ownership of its prompter, so everything a test sets or inspects
// lives in a shared Log that outlasts the mover.
class FakePrompter final : public AppMover::Prompter {
public:
    struct Log {
        QList<AppMover::Question> questions;
        QList<QPair<QString, QString>> failures;
        QList<AppMover::Answer> answers;
    };
    explicit FakePrompter(std::shared_ptr<Log> log)
        : m_log(std::move(log)) {}

    AppMover::Answer ask(const AppMover::Question& question) override {
        m_log->questions.append(question);
        // Answers are used up in order. Once the list is empty, a default Answer is returned,
        // which the tests rely on as a refusal without the checkbox.
        return m_log->answers.isEmpty() ? AppMover::Answer{} : m_log->answers.takeFirst();
    }
    void showFailure(const QString& message, const QString& informativeText) override {
        m_log->failures.append({message, informativeText});
    }

private:
    std::shared_ptr<Log> m_log;
};

// ASSERT_TRUE leaves only this function on failure and needs a void return type, so the caller
// carries on. Empty permissions keep the defaults of a newly created file.
void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// A file that cannot be opened reads as empty, so comparing with non-empty expected content also
// proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home folder with a portable build of TALVORN in Downloads and its own temporary folder.
class AppMoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Symbolic links in the temporary path are resolved up front, so that expected paths match
        // ones the code under test has made canonical.
        root = QFileInfo(talvorn::testing::temporaryFolder()).canonicalFilePath();
        home = root + QStringLiteral("/home");
        QDir().mkpath(home);
        // The trash needs the home path, so it is created here rather than as a plain member. Its
        // fixed clock makes the deletion date in the .trashinfo file predictable.
        trash.emplace(home + QStringLiteral("/.local/share"),
                      [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
        makeBundle(home + QStringLiteral("/Downloads/TALVORN"), "new");
        QDir().mkpath(root + QStringLiteral("/tmp"));
    }

    // The version is written into the program and the library, so a test can tell by content which
    // bundle ended up where. The link is relative and therefore still resolves inside the bundle
    // after it is copied or trashed.
    static void makeBundle(const QString& folder, const QByteArray& version) {
        writeFile(folder + QStringLiteral("/TALVORN"), "#!/bin/sh\n# " + version + "\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup);
        writeFile(folder + QStringLiteral("/TALVORN.portable"), {});
        writeFile(folder + QStringLiteral("/lib/libtalvorn.so"), "library " + version);
        QFile::link(QStringLiteral("libtalvorn.so"), folder + QStringLiteral("/lib/libtalvorn.so.1"));
    }

    // The trash and running applications are passed as pointers to fixture members, so they must
    // stay alive while the mover uses them. An empty mountInfo is passed unless a test fills it
    // in.
    AppMover::Environment environment(const QString& bundle) {
        AppMover::Environment environment;
        environment.homeFolder = home;
        environment.runningBundle = bundle;
        environment.programPath = QStringLiteral("TALVORN");
        environment.processID = 1000;
        environment.temporaryFolders = {root + QStringLiteral("/tmp")};
        environment.mountInfo = mountInfo;
        environment.trash = &*trash;
        environment.runningApplications = &running;
        return environment;
    }

    // Movers made here get a new prompter but share one log, so questions add up across several
    // movers, as if the program had been started again.
    AppMover mover(const QString& bundle) {
        return AppMover(environment(bundle), std::make_unique<FakePrompter>(log));
    }

    QString source() const { return home + QStringLiteral("/Downloads/TALVORN"); }
    QString target() const { return home + QStringLiteral("/Applications/TALVORN"); }
    QString trashed(const QString& name) const {
        return home + QStringLiteral("/.local/share/Trash/files/") + name;
    }

    QString root;
    QString home;
    QString mountInfo;
    platform::FakeRunningApplications running;
    std::optional<platform::TrashFreedesktop> trash;
    platform::FakeDefaults defaults;
    std::shared_ptr<FakePrompter::Log> log = std::make_shared<FakePrompter::Log>();
    QStringList relaunched;
    // Records the program instead of starting it, which lets a test prove that a refused or failed
    // move launches nothing.
    AppMover::RelaunchAction relaunch = [this](const QString& program) {
        relaunched.append(program);
    };
};

TEST_F(AppMoverTest, DecidesWhereTheBundleLies) {
    const QString apps = home + QStringLiteral("/real-apps");
    for (const char* folder :
         {"/TALVORN", "/ro/TALVORN", "/noexec/TALVORN", "/ro space/TALVORN", "/rw/TALVORN"})
        QDir().mkpath(apps + QLatin1String(folder));
    // Applications is a link to real-apps, so a bundle must be recognised under both the linked
    // and the real path.
    QFile::link(apps, home + QStringLiteral("/Applications"));
    QDir().mkpath(root + QStringLiteral("/tmp/TALVORN"));
    mountInfo = root + QStringLiteral("/mountinfo");
    // The doubled backslash puts \040 into the file, the mount table's escape for a space. That
    // entry is rw in its mount options but ro in the file system options after the dash, so both
    // places have to be read. The root entry is writable and contains the others, so the deepest
    // matching mount must decide.
    writeFile(mountInfo, QStringLiteral("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                        "40 22 0:50 / %1/ro ro,nosuid shared:2 - squashfs /dev/loop0 ro\n"
                                        "41 22 0:51 / %1/noexec rw,nosuid,noexec shared:3 - tmpfs tmpfs rw\n"
                                        "42 22 0:52 / %1/ro\\040space rw shared:4 - ext4 /dev/sdb1 ro\n"
                                        "43 22 0:53 / %1/rw rw shared:5 - ext4 /dev/sdc1 rw\n")
                             .arg(apps)
                             .toUtf8());

    // The Applications folder itself counts as outside, because a bundle has to lie within it.
    const QList<QPair<QString, Location>> cases = {
        {home + QStringLiteral("/Applications/TALVORN"), Location::inApplications},
        {apps + QStringLiteral("/TALVORN"), Location::inApplications},
        {apps + QStringLiteral("/rw/TALVORN"), Location::inApplications},
        {QStringLiteral("/usr/lib/talvorn"), Location::inApplications},
        {QStringLiteral("/opt/TALVORN"), Location::inApplications},
        {home + QStringLiteral("/.local/lib/TALVORN"), Location::inApplications},
        {source(), Location::outsideApplications},
        {home + QStringLiteral("/Applications"), Location::outsideApplications},
        {root + QStringLiteral("/tmp/TALVORN"), Location::outsideApplications},
        // In Applications, but run from a read-only or noexec mount: a quarantined copy.
        {apps + QStringLiteral("/ro/TALVORN"), Location::outsideApplications},
        {apps + QStringLiteral("/noexec/TALVORN"), Location::outsideApplications},
        {apps + QStringLiteral("/ro space/TALVORN"), Location::outsideApplications},
        // Not a portable build: installed by other means, nothing to move.
        {QString(), Location::inApplications},
    };
    for (const auto& [bundle, expected] : cases)
        EXPECT_EQ(mover(bundle).appInstallLocation(), expected) << bundle.toStdString();
    // Being translocated depends on the path passed in, not on the mover's own bundle: the
    // temporary folder qualifies and Downloads does not.
    EXPECT_TRUE(mover(source()).isTranslocated(root + QStringLiteral("/tmp/TALVORN")));
    EXPECT_FALSE(mover(source()).isTranslocated(source()));
}

TEST_F(AppMoverTest, InsideApplicationsNeverAsks) {
    makeBundle(target(), "installed");
    AppMover subject = mover(target());
    subject.offerMoveIfNeeded(defaults, relaunch);
    subject.prompt(defaults, false);
    EXPECT_TRUE(log->questions.isEmpty());
}

TEST_F(AppMoverTest, DontAskAgainIsRememberedButALaterRequestStillAsks) {
    // The first value is acceptance and the second the checkbox, so this declines and asks not to
    // be asked again.
    log->answers = {{false, true}};
    mover(source()).offerMoveIfNeeded(defaults, relaunch);
    ASSERT_EQ(log->questions.size(), 1);
    const AppMover::Question& question = log->questions[0];
    EXPECT_EQ(question.message, QStringLiteral("Move TALVORN to ~/Applications/TALVORN?")) << "the folder by its path";
    // No promise of updates it installs by itself: TALVORN has no self-update yet.
    EXPECT_TRUE(question.informativeText.startsWith(
        QStringLiteral("TALVORN is running from “Downloads”. In Applications it stays where it is when you tidy "
                       "up Downloads. TALVORN moves itself and opens again.")));
    EXPECT_FALSE(question.informativeText.contains(QStringLiteral("update")));
    EXPECT_EQ(question.acceptTitle, QStringLiteral("Move to ~/Applications"));
    EXPECT_TRUE(question.offersSuppression);
    EXPECT_EQ(defaults.boolean(AppMover::declinedKey()), true);

    AppMover next = mover(source());
    next.offerMoveIfNeeded(defaults, relaunch);
    EXPECT_EQ(log->questions.size(), 1) << "declined for good: no prompt at launch";
    // The offer at launch stayed silent but still registered the relaunch action, without which
    // prompt() does nothing. With false as its second argument, prompt() ignores the stored
    // refusal and leaves out the checkbox.
    next.prompt(defaults, false);
    ASSERT_EQ(log->questions.size(), 2);
    EXPECT_FALSE(log->questions[1].offersSuppression);
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(source()));
}

TEST_F(AppMoverTest, NotNowWithoutTheCheckboxStoresNothing) {
    AppMover subject = mover(source());
    subject.prompt(defaults, true);
    EXPECT_TRUE(log->questions.isEmpty()) << "no relaunch action registered yet";
    subject.offerMoveIfNeeded(defaults, relaunch);
    EXPECT_EQ(log->questions.size(), 1);
    // Testing for a missing value, rather than for false, shows that nothing was written at all.
    EXPECT_FALSE(defaults.value(AppMover::declinedKey()).has_value());
}

TEST_F(AppMoverTest, MoveCopiesVerifiesTrashesTheSourceAndRelaunchesTheCopy) {
    // A value is stored first, so that finding none afterwards proves the move removed it. The
    // ticked checkbox must not bring it back, because the offer was accepted.
    defaults.setValue(AppMover::declinedKey(), false);
    log->answers = {{true, true}};
    mover(source()).offerMoveIfNeeded(defaults, relaunch);

    EXPECT_TRUE(log->failures.isEmpty());
    EXPECT_EQ(relaunched, QStringList{target() + QStringLiteral("/TALVORN")});
    EXPECT_FALSE(defaults.value(AppMover::declinedKey()).has_value());
    EXPECT_EQ(readFile(target() + QStringLiteral("/lib/libtalvorn.so")), QByteArray("library new"));
    // symLinkTarget() returns an absolute path, resolved from the link's own folder. A target
    // inside the new bundle shows that the link does not point back to Downloads.
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/lib/libtalvorn.so.1")).symLinkTarget(),
              target() + QStringLiteral("/lib/libtalvorn.so"));
    EXPECT_TRUE(QFileInfo(target() + QStringLiteral("/TALVORN")).isExecutable());
    // Hidden entries are listed too, so a temporary folder left over from the copy would fail the
    // comparison.
    EXPECT_EQ(QDir(home + QStringLiteral("/Applications"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("TALVORN")});

    EXPECT_FALSE(QFileInfo::exists(source()));
    EXPECT_EQ(readFile(trashed(QStringLiteral("TALVORN/lib/libtalvorn.so"))), QByteArray("library new"));
    const QByteArray info = readFile(home + QStringLiteral("/.local/share/Trash/info/TALVORN.trashinfo"));
    // The path is percent-encoded except for its slashes, and the date is the one from the
    // fixture's clock.
    EXPECT_EQ(info, "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source(), "/") +
                        "\nDeletionDate=2024-05-06T07:08:09\n");
}

TEST_F(AppMoverTest, AnOlderCopyGoesToTheTrashAndTheNewOneTakesItsPlace) {
    makeBundle(target(), "old");
    log->answers = {{true, false}};
    mover(source()).offerMoveIfNeeded(defaults, relaunch);

    EXPECT_TRUE(log->failures.isEmpty());
    EXPECT_EQ(readFile(target() + QStringLiteral("/lib/libtalvorn.so")), QByteArray("library new"));
    // The old copy went first and kept the plain name; the moved source followed under the next one.
    EXPECT_EQ(readFile(trashed(QStringLiteral("TALVORN/lib/libtalvorn.so"))), QByteArray("library old"));
    EXPECT_EQ(readFile(trashed(QStringLiteral("TALVORN 2/lib/libtalvorn.so"))), QByteArray("library new"));
    EXPECT_EQ(relaunched.size(), 1);
}

TEST_F(AppMoverTest, AnOlderCopyThatIsRunningStopsTheMove) {
    makeBundle(target(), "old");
    // The other process has its own pid, the application's identifier and an executable inside the
    // target bundle, which together mark the installed copy as in use.
    platform::RunningApplication other;
    other.pid = testing::otherProcessPid(2000);
    other.identifier = platform::talvornApplicationIdentifier();
    other.executable = target() + QStringLiteral("/TALVORN");
    running.setCopies({other});
    log->answers = {{true, false}};
    mover(source()).offerMoveIfNeeded(defaults, relaunch);

    ASSERT_EQ(log->failures.size(), 1);
    EXPECT_EQ(log->failures[0].first, QStringLiteral("TALVORN wasn't moved"));
    EXPECT_EQ(log->failures[0].second,
              QStringLiteral("Another TALVORN is open from Applications. Quit it first, then try again."));
    EXPECT_EQ(readFile(target() + QStringLiteral("/lib/libtalvorn.so")), QByteArray("library old"));
    // The trash folder must not even exist, so the check for a running copy has to come before the
    // old bundle is touched.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.local/share/Trash/files")));
    EXPECT_TRUE(QFileInfo::exists(source()));
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(AppMoverTest, ACopyThatDiffersIsRemovedAndReported) {
    struct Case {
        const char* name;
        AppMover::CopyTree copy;
        AppMover::Failure failure;
    };
    // Each case replaces the copy step. The first copies everything and then overwrites the
    // library, the second leaves out one file, and the third creates the destination but reports
    // failure, so there is a partial result to clean up.
    const QList<Case> cases = {
        {"corrupted",
         [](const QString& from, const QString& to) {
             if (!AppMover::copyFolder(from, to))
                 return false;
             QFile library(to + QStringLiteral("/lib/libtalvorn.so"));
             return library.open(QIODevice::WriteOnly) && library.write("library evil") > 0;
         },
         AppMover::Failure::notVerified},
        {"incomplete",
         [](const QString& from, const QString& to) {
             return AppMover::copyFolder(from, to) && QFile::remove(to + QStringLiteral("/TALVORN.portable"));
         },
         AppMover::Failure::notVerified},
        {"copy failed", [](const QString&, const QString& to) { return QDir().mkpath(to) && false; },
         AppMover::Failure::copyFailed},
    };
    // The cases share one home folder, so each must leave Applications empty and the source whole
    // for the next. Failures are cleared because the log is shared as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->failures.clear();
        log->answers = {{true, false}};
        AppMover::Environment env = environment(source());
        env.copyTree = c.copy;
        AppMover(env, std::make_unique<FakePrompter>(log)).offerMoveIfNeeded(defaults, relaunch);

        ASSERT_EQ(log->failures.size(), 1);
        EXPECT_EQ(log->failures[0].second, AppMover::description(c.failure));
        EXPECT_TRUE(QDir(home + QStringLiteral("/Applications"))
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(readFile(source() + QStringLiteral("/lib/libtalvorn.so")), QByteArray("library new"));
        EXPECT_TRUE(relaunched.isEmpty());
    }
    EXPECT_EQ(AppMover::description(AppMover::Failure::notVerified),
              QStringLiteral(
                  "The copy in Applications didn't pass the signature check, so TALVORN removed it. Drag "
                  "TALVORN there in the file manager instead."));
    EXPECT_EQ(
        AppMover::description(AppMover::Failure::copyFailed),
        QStringLiteral("TALVORN couldn't copy itself to Applications. Drag it there in the file manager instead."));
}

TEST_F(AppMoverTest, AFolderThatHoldsApplicationsIsNeverCopiedIntoItself) {
    makeBundle(home + QStringLiteral("/TALVORN"), "new");
    QDir().mkpath(home + QStringLiteral("/TALVORN/Applications"));
    AppMover::Environment env = environment(home + QStringLiteral("/TALVORN"));
    // With the bundle itself as home, the target becomes TALVORN/Applications/TALVORN, inside the
    // source. A recursive copy would then run into its own output, so install() has to refuse with
    // copyFailed.
    env.homeFolder = home + QStringLiteral("/TALVORN");
    const auto installed = AppMover(env, std::make_unique<FakePrompter>(log)).install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().failure, AppMover::Failure::copyFailed);
}

TEST(AppMoverAlertsTest, OfferAndFailureAlerts) {
    using talvorn::testing::ModalAlerts;
    AppMoverAlerts alerts;
    const AppMover::Question question{QStringLiteral("Move TALVORN to the Applications folder?"),
                                      QStringLiteral("TALVORN is running from “Downloads”."),
                                      QStringLiteral("Move to ~/Applications"), true};
    {
        // The helper must exist before ask() is called, since ask() blocks until the box closes
        // and the helper's timer clicks from within that wait. The separate scopes end one helper
        // before the next starts, so two never compete for the same box.
        ModalAlerts answers({{QStringLiteral("Not Now"), true}});
        const AppMover::Answer answer = alerts.ask(question);
        EXPECT_FALSE(answer.accepted);
        EXPECT_TRUE(answer.suppress);
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].text, question.message);
        EXPECT_EQ(answers.seen()[0].informativeText, question.informativeText);
        EXPECT_EQ(answers.seen()[0].buttons,
                  (QStringList{QStringLiteral("Move to ~/Applications"), QStringLiteral("Not Now")}));
        EXPECT_EQ(answers.seen()[0].checkBox, QStringLiteral("Don't ask again"));
    }
    {
        // A tick is requested although this box has no checkbox. The helper skips it, and the
        // answer must report suppress as false.
        ModalAlerts answers({{QStringLiteral("Move to ~/Applications"), true}});
        AppMover::Question withoutCheckbox = question;
        withoutCheckbox.offersSuppression = false;
        const AppMover::Answer answer = alerts.ask(withoutCheckbox);
        EXPECT_TRUE(answer.accepted);
        EXPECT_FALSE(answer.suppress);
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_FALSE(answers.seen()[0].checkBox);
    }
    {
        ModalAlerts answers({{QStringLiteral("OK")}});
        alerts.showFailure(QStringLiteral("TALVORN wasn't moved"),
                           AppMover::description(AppMover::Failure::copyFailed));
        ASSERT_EQ(answers.seen().size(), 1);
        EXPECT_EQ(answers.seen()[0].text, QStringLiteral("TALVORN wasn't moved"));
        EXPECT_EQ(answers.seen()[0].buttons, QStringList{QStringLiteral("OK")});
    }
}

TEST(BundleVerifierTest, FindsEveryKindOfDifference) {
    const QString root = talvorn::testing::temporaryFolder();
    const QString a = root + QStringLiteral("/a");
    writeFile(a + QStringLiteral("/bin/tool"), "tool", QFile::ReadOwner | QFile::ExeOwner);
    writeFile(a + QStringLiteral("/data"), "data");
    QFile::link(QStringLiteral("data"), a + QStringLiteral("/link"));

    // Makes a fresh copy of the reference folder, applies one change and compares, so a reported
    // difference can only come from that change or from copying. The "same" case rules out
    // copying.
    const auto variant = [&](const char* name, const std::function<void(const QString&)>& change) {
        const QString copy = root + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(AppMover::copyFolder(a, copy));
        change(copy);
        return BundleVerifier::compare(a, copy);
    };
    EXPECT_OK(variant("same", [](const QString&) {}));
    // "dat4" is as long as "data", so comparing sizes alone would miss the change.
    EXPECT_FALSE(
        variant("content", [](const QString& c) { writeFile(c + QStringLiteral("/data"), "dat4"); }));
    // The added file exists only in the copy, so walking the reference folder alone would not find
    // it.
    EXPECT_FALSE(variant("extra", [](const QString& c) { writeFile(c + QStringLiteral("/more"), ""); }));
    EXPECT_FALSE(
        variant("missing", [](const QString& c) { QFile::remove(c + QStringLiteral("/bin/tool")); }));
    // Only the owner's execute permission is dropped here; the content stays the same.
    EXPECT_FALSE(variant("mode", [](const QString& c) {
        QFile::setPermissions(c + QStringLiteral("/bin/tool"), QFile::ReadOwner);
    }));
    // The new link target exists in the copy, so the difference lies in where the link points and
    // not in a broken link.
    EXPECT_FALSE(variant("link", [](const QString& c) {
        QFile::remove(c + QStringLiteral("/link"));
        QFile::link(QStringLiteral("bin/tool"), c + QStringLiteral("/link"));
    }));
}

} // namespace
} // namespace talvorn
