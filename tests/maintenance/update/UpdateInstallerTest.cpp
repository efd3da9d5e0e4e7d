/*
 * Follows an update through the installer: checking a downloaded archive against its release,
 * unpacking it into a staging folder, choosing a backup name in the trash, and swapping the new
 * copy in. Verifying prepares one good signed archive, and Staging builds on it with archives that
 * are wrong in one chosen way. Swapping needs no archive: it runs the real swap command on two
 * small script applications and reads from a marker file which of them was started. Files are
 * created below a temporary folder made for each test.
 */
#include "TALVORN/maintenance/update/UpdateInstaller.h"
#include "tests/maintenance/update/UpdateFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace talvorn {
namespace {

using Kind = UpdateFailure::Kind;
using namespace talvorn::testing;

// Members are initialised in the order they are declared, which matters here: installer takes its
// trusted key from key, and archive takes its path from folder.
struct Verifying : ::testing::Test {
    QString folder = temporaryFolder();
    TestSigningKey key;
    UpdateInstaller installer = UpdateInstaller::withKeysForTesting({key.trusted()});
    QString archive = folder + "/TALVORN-121.zip";

    void SetUp() override {
        makeApp(folder + "/source/TALVORN", key);
        // The builder is destroyed when SetUp returns, which completes the ZIP before a test body
        // reads it.
        ZipBuilder zip(archive);
        zip.tree(folder + "/source/TALVORN", QStringLiteral("TALVORN"));
    }
    // Gives the reason for a refusal. An accepted archive gives Kind::other, which no test here
    // expects, so a wrong acceptance shows up as a mismatch.
    Kind refusal(const Release& release) const {
        const auto verified = installer.verify(archive, release);
        return verified ? Kind::other : verified.error().kind;
    }
};

TEST_F(Verifying, AcceptsOnlyTheExactArchiveSignedByATrustedKey) {
    const Release good = releaseFor(archive, key);
    EXPECT_TRUE(installer.verify(archive, good));
    Release upper = good;
    upper.sha256 = good.sha256.toUpper();
    EXPECT_TRUE(installer.verify(archive, upper)) << "the digest's case does not matter";

    // Makes well-formed signatures, but the installer was not given this key.
    TestSigningKey other;
    struct Case {
        const char* what;
        std::function<void(Release&)> change;
        Kind kind;
    };
    // Each case spoils one field of a good release and leaves the others valid, so the expected
    // kind shows which check refused it. The line break, for example, sits inside an otherwise
    // correct signature, which a lenient Base64 decoder would skip over and accept.
    const QList<Case> cases{
        {"unknown key", [](Release& r) { r.keyId = QStringLiteral("another"); }, Kind::untrustedKey},
        {"one byte more expected", [](Release& r) { ++r.bytes; }, Kind::badDownload},
        {"digest with a space", [](Release& r) { r.sha256 += QLatin1Char(' '); }, Kind::badDownload},
        {"signature with a line break",
         [](Release& r) { r.signature.insert(8, QLatin1Char('\n')); }, Kind::badSignature},
        {"signature of another key",
         [&](Release& r) { r.signature = QString::fromLatin1(other.sign(readBytes(archive))); }, Kind::badSignature},
        {"not Base64", [](Release& r) { r.signature = QStringLiteral("@@@@"); }, Kind::badSignature},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        Release release = good;
        c.change(release);
        EXPECT_EQ(refusal(release), c.kind) << c.what;
    }
    // The id matches the release, but an Ed25519 public key has 32 bytes and this one has 31. Such
    // a key counts as not trusted at all, rather than leading to a bad signature.
    const UpdateInstaller shortKey = UpdateInstaller::withKeysForTesting({{QStringLiteral("test-key"), QByteArray(31, 'k')}});
    EXPECT_EQ(shortKey.verify(archive, good).error().kind, Kind::untrustedKey);
    EXPECT_FALSE(shortKey.trusts(good));
    EXPECT_TRUE(installer.trusts(good));
}

TEST_F(Verifying, RefusesAFlippedByteEvenWithItsSizeAndDigestRecomputed) {
    QByteArray bytes = readBytes(archive);
    const Release signedRelease = releaseFor(archive, key);
    // Flipping the lowest bit changes the byte whatever its value and leaves the archive's length
    // as it was.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    writeBytes(archive, bytes);
    Release release = signedRelease;
    // Size and digest now fit the altered archive, so only the signature, made over the original
    // bytes, can still expose the change.
    release.sha256 = UpdateSignature::sha256Hex(bytes);
    EXPECT_EQ(refusal(release), Kind::badSignature);
}

TEST(UpdateSignature, DecodesOnlyStrictBase64AndChecksTheStandardVector) {
    // Four characters carry three bytes; one "=" leaves two bytes and "==" leaves one.
    EXPECT_EQ(UpdateSignature::decodeBase64("TWFu"), QByteArray("Man"));
    EXPECT_EQ(UpdateSignature::decodeBase64("TWE="), QByteArray("Ma"));
    EXPECT_EQ(UpdateSignature::decodeBase64("TQ=="), QByteArray("M"));
    EXPECT_EQ(UpdateSignature::decodeBase64(""), QByteArray(""));
    // In order: an incomplete group, data after padding within a group, three padding characters,
    // a line break inside, a group of padding only, a further group after a padded one, and a
    // leading space.
    for (const char* bad : {"TWF", "TQ=a", "T===", "TW\nFu", "TWFu====", "TQ==TWFu", " TWFu"})
        EXPECT_FALSE(UpdateSignature::decodeBase64(bad)) << bad;
    // The first test vector of RFC 8032: the empty message.
    const QByteArray publicKey =
        QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const QByteArray signature = QByteArray::fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(UpdateSignature::verify(publicKey, {}, signature));
    // The same key and signature with another message must fail, which shows that the message
    // really enters the check.
    EXPECT_FALSE(UpdateSignature::verify(publicKey, "x", signature));
    // Only the key id is filled in, so trusts() has to answer from the id and the key alone,
    // without a signature to check.
    EXPECT_TRUE(UpdateInstaller().trusts([] {
        Release release;
        release.keyId = UpdateInstaller::releaseKeyID;
        return release;
    }())) << "the compiled-in key is a valid public key";
}

// Adds a staging folder and, outside it, a sentinel file whose content shows whether unpacking
// wrote where it must not.
struct Staging : Verifying {
    QString staging = folder + "/Update/Staged-121";
    QString sentinel = folder + "/sentinel";

    void SetUp() override {
        // The override replaces the base version, so without this call there would be no
        // application folder and no archive.
        Verifying::SetUp();
        writeBytes(sentinel + "/keep", "untouched");
    }
    // The release is made for this very ZIP and signed with the trusted key. Size, digest and
    // signature therefore agree, and a refusal has to come from what the archive contains or from
    // the build asked for. Success gives Kind::other, as in refusal().
    Kind stageFails(const QString& zip, const QString& build = QStringLiteral("121")) const {
        const auto staged = installer.stage(zip, releaseFor(zip, key, build), staging);
        return staged ? Kind::other : staged.error().kind;
    }
    QString hostile(const QString& name, const std::function<void(ZipBuilder&)>& fill) const {
        const QString path = folder + "/" + name + ".zip";
        // Destroyed on return, so the caller gets the path of a finished archive.
        ZipBuilder zip(path);
        fill(zip);
        return path;
    }
};

TEST_F(Staging, UnpacksTheOneApplicationKeepingItsProgramsMode) {
    writeBytes(staging + "/leftover", "from an earlier attempt");
    // Spaces around the release's build are tolerated: " 121 " matches the folder's "121" and
    // comes out as the number 121.
    const auto staged = installer.stage(archive, releaseFor(archive, key, QStringLiteral(" 121 ")), staging);
    ASSERT_TRUE(staged) << staged.error().message().toStdString();
    EXPECT_EQ(staged->app, staging + "/TALVORN");
    EXPECT_EQ(staged->version, QStringLiteral("2.2"));
    EXPECT_EQ(staged->build, 121);
    EXPECT_TRUE(QFileInfo(staged->app + "/bin/talvorn").isExecutable());
    EXPECT_FALSE(QFileInfo::exists(staging + "/leftover")) << "a staging folder left over is replaced";
    // The same archive is refused once the release says 122, because its app-info.json still says
    // 121.
    EXPECT_EQ(stageFails(archive, QStringLiteral("122")), Kind::badApp) << "another build than the release's";
}

TEST_F(Staging, RefusesHostileArchivesWithoutWritingOutsideTheStagingFolder) {
    const QString app = folder + "/source/TALVORN";
    const QList<std::pair<QString, std::function<void(ZipBuilder&)>>> archives{
        {"dotdot", [&](ZipBuilder& z) { z.file("../sentinel/keep", "overwritten"); }},
        {"absolute", [&](ZipBuilder& z) { z.file(sentinel + "/keep", "overwritten"); }},
        {"through-link",
         [&](ZipBuilder& z) {
             z.tree(app, "TALVORN");
             // The order of entries is the point: the link comes first, so an unpacker that
             // followed it would write the next entry, TALVORN/out/keep, to the sentinel's own
             // file.
             z.link("TALVORN/out", sentinel);
             z.file("TALVORN/out/keep", "overwritten");
         }},
    };
    for (const auto& [name, fill] : archives) {
        // These are refused as bad downloads, while archives that hold the wrong application are
        // refused as Kind::badApp in the next test.
        EXPECT_EQ(stageFails(hostile(name, fill)), Kind::badDownload) << name.toStdString();
        EXPECT_EQ(readBytes(sentinel + "/keep"), QByteArray("untouched")) << name.toStdString();
    }
}

TEST_F(Staging, RefusesAnythingButOneSignedTalvornThatRunsHere) {
    const QString app = folder + "/source/TALVORN";
    // Both folders are complete and correctly signed; only their number is wrong.
    EXPECT_EQ(stageFails(hostile("two", [&](ZipBuilder& z) {
                  z.tree(app, "TALVORN");
                  z.tree(app, "Other");
              })),
              Kind::badApp);
    EXPECT_EQ(stageFails(hostile("none", [](ZipBuilder& z) { z.file("README", "hello"); })), Kind::badApp);
    // The application has to sit at the top of the archive, not one folder down.
    EXPECT_EQ(stageFails(hostile("nested", [&](ZipBuilder& z) { z.tree(app, "sub/TALVORN"); })), Kind::badApp);
    // The manifest has to account for everything in the folder: a file it does not list is enough
    // for a refusal, even though the listed files are intact.
    EXPECT_EQ(stageFails(hostile("extra", [&](ZipBuilder& z) {
                  z.tree(app, "TALVORN");
                  z.file("TALVORN/bin/extra", "not in the manifest");
              })),
              Kind::badApp);
    EXPECT_EQ(stageFails(hostile("link-out", [&](ZipBuilder& z) {
                  z.tree(app, "TALVORN");
                  // Seen from staging/TALVORN, "../../etc" climbs past the staging folder and ends
                  // in the folder above it.
                  z.link("TALVORN/etc", "../../etc");
              })),
              Kind::badApp) << "a link that leads out of the folder";

    TestSigningKey stranger;
    // The archive itself still carries a good signature, since stageFails signs it with the
    // trusted key. Only the inner manifest comes from the stranger, under the familiar id
    // "test-key", so the inner signature has to be checked separately.
    makeApp(folder + "/foreign/TALVORN", stranger);
    EXPECT_EQ(stageFails(hostile("foreign", [&](ZipBuilder& z) { z.tree(folder + "/foreign/TALVORN", "TALVORN"); })),
              Kind::badApp) << "a manifest signed by an unknown key";
    // Correctly signed in both places, so the application id alone causes the refusal.
    makeApp(folder + "/other-id/TALVORN", key, "121", QStringLiteral("org.example.other"));
    EXPECT_EQ(stageFails(hostile("other-id", [&](ZipBuilder& z) { z.tree(folder + "/other-id/TALVORN", "TALVORN"); })),
              Kind::badApp);
    // Unlike the release's build, the one in app-info.json has to match without trimming.
    makeApp(folder + "/spaced/TALVORN", key, "121 ");
    EXPECT_EQ(stageFails(hostile("spaced", [&](ZipBuilder& z) { z.tree(folder + "/spaced/TALVORN", "TALVORN"); })),
              Kind::badApp) << "the folder's own build admits no space";

    const QString script = folder + "/script/TALVORN";
    makeApp(script, key);
    writeBytes(script + "/bin/talvorn", "#!/bin/sh\nexit 0\n", 0755);
    // Replacing the program made the first manifest stale. Describing and signing the folder again
    // makes the manifest fit, so what remains wrong is that the program is a shell script and not
    // an ELF file.
    UpdateManifest manifest = *UpdateManifest::describe(script);
    manifest.keyId = QStringLiteral("test-key");
    writeBytes(script + "/" + UpdateManifest::folder + "/" + UpdateManifest::manifestName, manifest.encoded());
    // encoded() runs a second time here, so the signature fits only because equal manifests give
    // equal bytes.
    writeBytes(script + "/" + UpdateManifest::folder + "/" + UpdateManifest::signatureName, key.sign(manifest.encoded()));
    EXPECT_EQ(stageFails(hostile("script", [&](ZipBuilder& z) { z.tree(script, "TALVORN"); })), Kind::notNotarized);
}

TEST(UpdateInstaller, NamesTheBackupSoItNeverMeetsATrashItem) {
    const QString trash = temporaryFolder();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767000000);
    EXPECT_EQ(UpdateInstaller::backupLocation(trash, "2.3", now), trash + "/files/TALVORN 2.3");
    // Creating a file inside takes the plain name, so the next call appends the time in seconds
    // since the epoch.
    writeBytes(trash + "/files/TALVORN 2.3/x", "an earlier backup");
    EXPECT_EQ(UpdateInstaller::backupLocation(trash, "2.3", now), trash + "/files/TALVORN 2.3 1767000000");
    // An info entry alone also makes a name taken, even with no item beside it in files; the next
    // candidate therefore ends in " 2".
    writeBytes(trash + "/info/TALVORN 2.3 1767000000.trashinfo", "taken");
    EXPECT_EQ(UpdateInstaller::backupLocation(trash, "2.3", now), trash + "/files/TALVORN 2.3 1767000000 2");
    // The path is percent-encoded, with a space as %20 but slashes kept, and the date is written
    // without a time zone.
    EXPECT_EQ(UpdateInstaller::trashInfo("/home/a b/Applications/TALVORN", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("[Trash Info]\nPath=/home/a%20b/Applications/TALVORN\nDeletionDate=2026-01-02T03:04:05\n"));
}

TEST(UpdateInstaller, RefusesToReplaceATemporaryCopyOrOneInAFolderItMayNotChange) {
    const QString folder = temporaryFolder();
    QDir().mkpath(folder + "/Applications/TALVORN");
    EXPECT_TRUE(UpdateInstaller::checkReplaceable(folder + "/Applications/TALVORN"));
    // The path is the same as above; naming its parent folder in the second argument is what turns
    // it into a temporary copy.
    EXPECT_EQ(UpdateInstaller::checkReplaceable(folder + "/Applications/TALVORN", folder + "/Applications").error().kind,
              Kind::translocated);
    // Root is not held back by permission bits, so mode 0555 would refuse nothing and the check
    // below would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "as root every folder is writable; run as another user";
    ::chmod(QFile::encodeName(folder + "/Applications").constData(), 0555);
    // Moving a folder away changes its parent, so it is the parent's write permission that counts.
    // The mode is put back afterwards so that the temporary folder can be removed.
    EXPECT_EQ(UpdateInstaller::checkReplaceable(folder + "/Applications/TALVORN").error().kind, Kind::cannotReplace);
    ::chmod(QFile::encodeName(folder + "/Applications").constData(), 0755);
}

// A copy of TALVORN whose program writes its build into `marker` when it starts.
void makeRunnable(const QString& app, const QString& build, const QString& marker) {
    // The build also serves as the version, and "run" names the program to start. No manifest is
    // written, as the swap tests fill in the Staged value by hand.
    writeBytes(app + "/app-info.json", AppInfo{UpdateInstaller::applicationID, build, build, "run"}.encoded());
    writeBytes(app + "/run", QStringLiteral("#!/bin/sh\necho %1 >'%2'\n").arg(build, marker).toUtf8(), 0755);
}

struct Swapping : ::testing::Test {
    QString folder = temporaryFolder();
    QString current = folder + "/Applications/TALVORN";
    QString staged = folder + "/cache/Staged-121/TALVORN";
    QString trash = folder + "/Trash";
    QString marker = folder + "/started";
    // A fixed time lets a test work out the expected trash entry exactly.
    QDateTime now = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));

    void SetUp() override {
        makeRunnable(current, "120", marker);
        makeRunnable(staged, "121", marker);
    }
    // Runs the swap after a short-lived process it waits for; answers the script's exit status.
    int swap(const QString& backup, qint64 waitFor = 0) {
        pid_t child = waitFor;
        if (!child) {
            // The child lives for 0.3 seconds, so the script normally starts while the process it
            // waits for is still running. It leaves through _exit, so it does not run the exit
            // handlers inherited from the test program.
            child = ::fork();
            if (child == 0) {
                ::usleep(300 * 1000);
                ::_exit(0);
            }
        }
        const auto command = UpdateInstaller::swapCommand(UpdateInstaller::Staged{staged, "2.2", 121, "run"}, child,
                                                          current, backup, trash, now);
        QProcess script;
        script.start(command.program, command.arguments);
        // An ended child keeps its process id until it is reaped, so a script watching that id
        // would go on seeing it. The reaping therefore comes after the script's start and before
        // the wait for its end.
        if (!waitFor) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        EXPECT_TRUE(script.waitForFinished(20000)) << "the swap script ended";
        // The started application writes the marker on its own and may do so after the script has
        // ended. If it never appears, the marker reads as empty and the caller's comparison fails.
        waitUntil([&] { return QFileInfo::exists(marker); }, 3000);
        return script.exitCode();
    }
};

TEST_F(Swapping, MovesTheOldCopyToTheTrashWithItsInfoAndStartsTheNewOne) {
    const QString backup = UpdateInstaller::backupLocation(trash, "2.1", now);
    swap(backup);
    // Trimmed because echo ends its output with a line break.
    EXPECT_EQ(readBytes(marker).trimmed(), QByteArray("121"));
    EXPECT_EQ(AppInfo::read(current)->build, QStringLiteral("121"));
    EXPECT_EQ(AppInfo::read(backup)->build, QStringLiteral("120"));
    EXPECT_EQ(readBytes(trash + "/info/TALVORN 2.1.trashinfo"),
              UpdateInstaller::trashInfo(current, now).toUtf8());
    // The staged folder was moved into place, not copied.
    EXPECT_FALSE(QFileInfo::exists(staged));
}

TEST_F(Swapping, KeepsAndReopensTheOldCopyWhenThereIsNothingToSwapIn) {
    // With the new copy gone, the swap has to end with the old one in its place and running, and
    // with no backup left in the trash.
    QDir(staged).removeRecursively();
    swap(UpdateInstaller::backupLocation(trash, "2.1", now));
    EXPECT_EQ(readBytes(marker).trimmed(), QByteArray("120"));
    EXPECT_EQ(AppInfo::read(current)->build, QStringLiteral("120"));
    EXPECT_FALSE(QFileInfo::exists(trash + "/files/TALVORN 2.1"));
}

TEST_F(Swapping, NeverNestsTheOldCopyIntoAnExistingTrashItem) {
    const QString taken = trash + "/files/TALVORN 2.1";
    writeBytes(taken + "/someone-elses", "kept");
    // Passes the occupied path directly, where backupLocation would have picked a free name. A
    // plain move onto an existing folder would put the old copy inside it, so the listing below
    // must show the one original file and nothing else.
    swap(taken);
    EXPECT_EQ(readBytes(marker).trimmed(), QByteArray("120")) << "the old copy opens again";
    EXPECT_EQ(QDir(taken).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"someone-elses"});
    EXPECT_EQ(AppInfo::read(current)->build, QStringLiteral("120"));
}

} // namespace
} // namespace talvorn
