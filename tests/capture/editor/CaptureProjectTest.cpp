/*
 * Checks that a capture and the project file describing it stay in agreement through loading,
 * replacing, creating and a killed save. A project carries the digest of the picture it belongs
 * to, and load compares that digest with the bytes it is given, so most tests write a pair to a
 * temporary folder, disturb one half and look at what load returns. Replace and create report each
 * step to an optional hook, which the tests use to fail, race or kill a save at a chosen point.
 * The rest covers limits on file size, pixel count and number of edits.
 */
#include "TALVORN/capture/editor/CaptureProject.h"
#include "tests/capture/editor/CaptureEditorTestPicture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvorn {
namespace {

using testing::editorPicture;

// A file that can't be opened reads as empty, so comparing it with expected bytes fails instead of
// stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, since the project folder doesn't exist in a new temporary
// folder. Returns void because ASSERT needs it; a failed assert leaves only this helper, and the
// caller carries on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// `output` is stored only as its digest, which ties the project to those bytes. Layers get new ids
// on each call, so two projects built from the same arguments still differ in state.
CaptureProject projectFor(const QByteArray& output, qint64 layers = 1) {
    CaptureProject project;
    const ScreenshotImage original = editorPicture();
    project.originalPNG = original.png;
    project.name = original.name;
    for (qint64 i = 0; i < layers; ++i)
        project.state.layers.append({QUuid::createUuid(), QStringLiteral("Cover"),
                                     ScreenshotEdit::withRegion(ScreenshotEdit::Kind::cover, {1, 1, 5, 5}), true});
    project.outputDigest = sha256HexString(output);
    return project;
}

TEST(CaptureProjectTest, TheProjectIsNamedByTheDigestOfTheCapturesFileName) {
    // Only the file name is hashed, not the folder, and the project sits in a folder next to the
    // capture. A renamed capture therefore maps to a different project.
    const QString path = CaptureProject::projectPath(QStringLiteral("/home/a/Captures/Meeting.png"));
    EXPECT_EQ(path, QStringLiteral("/home/a/Captures/.talvorn-projects/") +
                        sha256HexString(QByteArrayLiteral("Meeting.png")) + QStringLiteral(".json"));
    EXPECT_NE(path, CaptureProject::projectPath(QStringLiteral("/home/a/Captures/Meeting 2.png")));
    EXPECT_EQ(sha256HexString(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(CaptureProjectTest, AProjectOfOtherBytesIsIgnoredAndAMatchingOneComesBackWhole) {
    const QString capture = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Shot.png"));
    const QByteArray bytes = editorPicture().png;
    writeAll(capture, bytes);
    const CaptureProject project = projectFor(bytes);
    writeAll(CaptureProject::projectPath(capture), *project.encode());
    // The result has two levels: the outer one fails on an error, the inner one is empty when no
    // project fits the bytes. One extra byte, as in `stale`, changes the digest and gives success
    // with nothing inside.
    auto loaded = CaptureProject::load(capture, bytes);
    ASSERT_TRUE(testing::isOk(loaded));
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->state, project.state);
    EXPECT_EQ((*loaded)->originalPNG, project.originalPNG);
    auto stale = CaptureProject::load(capture, bytes + "x");
    ASSERT_TRUE(testing::isOk(stale));
    EXPECT_FALSE(stale->has_value());
}

TEST(CaptureProjectTest, ProjectsOfAnotherVersionTooManyEditsOrAnInvalidFrameAreRefused) {
    const QByteArray bytes = editorPicture().png;
    QJsonObject object = QJsonDocument::fromJson(*projectFor(bytes).encode()).object();
    const auto decoded = [](const QJsonObject& o) { return CaptureProject::decode(QJsonDocument(o).toJson()); };
    // Each variant starts from its own copy of the valid object and breaks one thing, so a refusal
    // can be put down to that change.
    QJsonObject version = object;
    version[QStringLiteral("version")] = 2;
    QJsonObject missing = object;
    missing.remove(QStringLiteral("name"));
    QJsonObject frame = object;
    // toObject returns copies, so the changed padding has to be stored back from the inside out:
    // look into state, then state into frame.
    QJsonObject state = frame[QStringLiteral("state")].toObject();
    QJsonObject look = state[QStringLiteral("frame")].toObject();
    look[QStringLiteral("padding")] = 100000;
    state[QStringLiteral("frame")] = look;
    frame[QStringLiteral("state")] = state;
    // The cap is applied when decoding: 301 layers still encode but are refused here, while 300
    // are accepted below.
    QJsonObject many = QJsonDocument::fromJson(*projectFor(bytes, 301).encode()).object();
    for (const QJsonObject& refused : {version, missing, frame, many}) {
        auto result = decoded(refused);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, ScreenshotError::Kind::decode);
    }
    EXPECT_TRUE(decoded(QJsonDocument::fromJson(*projectFor(bytes, 300).encode()).object()).has_value());
}

TEST(CaptureProjectTest, FilesAreMeasuredBeforeTheyAreRead) {
    const QString folder = testing::temporaryFolder();
    const QString capture = QDir(folder).filePath(QStringLiteral("Big.png"));
    writeAll(capture, QByteArrayLiteral("x"));
    // Grows the one-byte file to one byte past the limit passed below, without having to write
    // that much data.
    ASSERT_EQ(::truncate(QFile::encodeName(capture).constData(), 134217729), 0);
    auto big = readCaptureFile(capture, 134217728);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind, ScreenshotError::Kind::limit);
    const QString project = CaptureProject::projectPath(capture);
    // The content isn't valid JSON either, so getting `limit` and not `decode` shows that the size
    // is checked before parsing.
    writeAll(project, QByteArrayLiteral("{"));
    ASSERT_EQ(::truncate(QFile::encodeName(project).constData(), CaptureProject::fileLimit + 1), 0);
    auto loaded = CaptureProject::load(capture, QByteArrayLiteral("x"));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, ScreenshotError::Kind::limit);
    const QString fifo = QDir(folder).filePath(QStringLiteral("Pipe.png"));
    // Opening a FIFO for reading normally blocks until a writer appears, so an attempt to read it
    // could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readCaptureFile(fifo, 100).has_value()) << "a FIFO is never read";
}

// The checksum PNG uses for its chunks, worked out bit by bit: all ones at the start, inverted at
// the end. A wrong value could get the header rejected as damaged before its dimensions are
// considered.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast prevents sign extension: where char is signed, 0x89 would otherwise also flip
        // the upper 24 bits.
        crc ^= quint8(byte);
        // The subtraction makes a mask from the lowest bit, all ones for 1 and zero for 0, so the
        // polynomial is applied only when a 1 is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first, so 13 becomes 00 00 00 0D.
QByteArray bigEndian(quint32 value) {
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG whose header claims `width` × `height` and holds no pixels at all.
QByteArray headerOnlyPNG(quint32 width, quint32 height) {
    QByteArray chunk = QByteArrayLiteral("IHDR") + bigEndian(width) + bigEndian(height);
    // Eight bits per channel, RGBA, then the standard compression and filter methods and no
    // interlacing. With the two four-byte dimensions this makes the 13 bytes of header data.
    chunk.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    const QByteArray data = QByteArrayLiteral("IDAT");
    const QByteArray end = QByteArrayLiteral("IEND");
    // A chunk's length counts only its data, while its checksum covers the type name as well. That
    // is why the header is written as 13 although `chunk` holds 17 bytes, and why the empty chunks
    // have length 0 but still need a checksum.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(crc32(chunk)) + bigEndian(0) + data +
           bigEndian(crc32(data)) + bigEndian(0) + end + bigEndian(crc32(end));
}

TEST(CaptureProjectTest, AHugeUntouchedPictureIsRefusedBeforeItIsDecoded) {
    CaptureProject project = projectFor(QByteArray());
    // 900 megapixels claimed by a file of a few dozen bytes. The `limit` error, not a decoding
    // one, shows that the header alone was enough to refuse it.
    project.originalPNG = headerOnlyPNG(30000, 30000);
    auto refused = project.picture();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ScreenshotError::Kind::limit);
    project.originalPNG = headerOnlyPNG(5000, 5000); // 25 megapixels
    ASSERT_FALSE(project.picture().has_value());
    EXPECT_EQ(project.picture().error().kind, ScreenshotError::Kind::limit);
    project.originalPNG = editorPicture().png;
    EXPECT_TRUE(project.picture().has_value());
}

TEST(CaptureProjectTest, ReplacingChecksTheDigestAndAFailedProjectPutsTheOldBytesBack) {
    const QString capture = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Shot.png"));
    const QByteArray old = editorPicture(100, 80).png;
    const QByteArray fresh = editorPicture(120, 90).png;
    writeAll(capture, old);
    const CaptureProject project = projectFor(fresh);

    // The last digest is the one the caller believes the capture has. It doesn't match the file,
    // so nothing is written.
    auto changed = project.replace(fresh, capture, sha256HexString("other"));
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().kind, ScreenshotError::Kind::changed);
    EXPECT_EQ(readAll(capture), old);

    // Another program writes the capture while ours is staged: nothing of ours lands.
    auto raced = project.replace(fresh, capture, sha256HexString(old), [&](CaptureProject::Step step) {
        if (step == CaptureProject::Step::pictureStaged)
            writeAll(capture, "theirs");
        return false;
    });
    ASSERT_FALSE(raced.has_value());
    EXPECT_EQ(raced.error().kind, ScreenshotError::Kind::changed);
    EXPECT_EQ(readAll(capture), QByteArray("theirs"));
    writeAll(capture, old);

    // A hook that returns true makes the save fail at that step. By then the new picture is in
    // place, so the old bytes must be put back and both the published and the pending project
    // removed.
    auto failed = project.replace(fresh, capture, sha256HexString(old),
                                  [](CaptureProject::Step step) { return step == CaptureProject::Step::projectPublished; });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(readAll(capture), old) << "the previous bytes are back, byte for byte";
    EXPECT_FALSE(QFileInfo::exists(CaptureProject::projectPath(capture)));
    EXPECT_FALSE(QFileInfo::exists(CaptureProject::pendingPath(capture)));

    ASSERT_TRUE(testing::isOk(project.replace(fresh, capture, sha256HexString(old))));
    EXPECT_EQ(readAll(capture), fresh);
    auto loaded = CaptureProject::load(capture, fresh);
    ASSERT_TRUE(loaded && loaded->has_value());
    // Lists files only, hidden ones included, so the project folder itself doesn't appear and
    // anything else beside the capture would.
    const QStringList left = QDir(QFileInfo(capture).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("Shot.png")}) << "no staged file is left behind";
}

TEST(CaptureProjectTest, AReadOnlyProjectFolderLeavesTheCaptureAsItWas) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString capture = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Shot.png"));
    const QByteArray old = editorPicture().png;
    writeAll(capture, old);
    const QString projects = QFileInfo(CaptureProject::projectPath(capture)).absolutePath();
    QDir().mkpath(projects);
    // Read and enter, but no write permission, so no project can be created in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(projects).constData(), 0500), 0);
    // Permissions are restored before the checks, so the folder can be cleaned up whatever their
    // outcome.
    auto failed = projectFor("new").replace("new", capture, sha256HexString(old));
    ::chmod(QFile::encodeName(projects).constData(), 0700);
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(readAll(capture), old);
}

TEST(CaptureProjectTest, ANewFileTakesTheFirstFreeNumberAndNeverOverwrites) {
    const QString folder = testing::temporaryFolder();
    writeAll(QDir(folder).filePath(QStringLiteral("Meeting.png")), "one");
    writeAll(QDir(folder).filePath(QStringLiteral("Meeting 2.png")), "two");
    const QByteArray png = editorPicture().png;
    // "Meeting" and "Meeting 2" are taken, so the free name is "Meeting 3", with the existing
    // files left as they are.
    auto created = projectFor(png).create(png, folder, QStringLiteral("Meeting"));
    ASSERT_TRUE(testing::isOk(created));
    EXPECT_EQ(QFileInfo(*created).fileName(), QStringLiteral("Meeting 3.png"));
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("Meeting.png"))), QByteArray("one"));
    auto loaded = CaptureProject::load(*created, png);
    EXPECT_TRUE(loaded && loaded->has_value());
    // Failing at the last step must take back the new picture too, or a capture would remain from
    // a save that reported failure.
    auto failed = projectFor(png).create(png, folder, QStringLiteral("Lost"),
                                         [](CaptureProject::Step step) { return step == CaptureProject::Step::projectPublished; });
    EXPECT_FALSE(failed.has_value());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Lost.png"))));
}

// A save killed at each step leaves the old picture with its old project, or the new pair.
TEST(CaptureProjectTest, ASaveKilledAtAnyStepLeavesAPairThatAgrees) {
    const QByteArray old = editorPicture(100, 80).png;
    const QByteArray fresh = editorPicture(120, 90).png;
    // One layer against two, and digests of different pictures, so the state that load returns
    // tells which save it came from.
    const CaptureProject before = projectFor(old, 1);
    const CaptureProject after = projectFor(fresh, 2);
    for (const auto step : {CaptureProject::Step::projectStaged, CaptureProject::Step::pictureStaged,
                            CaptureProject::Step::pictureReplaced, CaptureProject::Step::projectPublished}) {
        // A new folder for each step, so nothing left by one killed save can help or disturb the
        // next.
        const QString capture = QDir(testing::temporaryFolder()).filePath(QStringLiteral("Shot.png"));
        writeAll(capture, old);
        writeAll(CaptureProject::projectPath(capture), *before.encode());
        // The save runs in a child process because SIGKILL can't be caught: no destructor or
        // rollback runs, and the parent sees just what was on disk at that moment.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            static_cast<void>(after.replace(fresh, capture, sha256HexString(old), [step](CaptureProject::Step reached) {
                if (reached == step)
                    ::raise(SIGKILL);
                return false;
            }));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that never reaches the step ends through _exit with status 0, without running
        // the test program's own shutdown. This check then fails, so a skipped step can't pass
        // unnoticed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was killed at step " << int(step);
        const QByteArray left = readAll(capture);
        // Load is given whatever bytes survived and must find a project with their digest, even if
        // the kill fell between replacing the picture and publishing its project.
        auto project = CaptureProject::load(capture, left);
        ASSERT_TRUE(project.has_value()) << int(step);
        ASSERT_TRUE(project->has_value()) << "the capture has a project that describes it, step " << int(step);
        // Either outcome is accepted at each step; what matters is that picture and state come
        // from the same save.
        if (left == old)
            EXPECT_EQ((*project)->state, before.state) << int(step);
        else {
            EXPECT_EQ(left, fresh) << int(step);
            EXPECT_EQ((*project)->state, after.state) << int(step);
        }
    }
}

} // namespace
} // namespace talvorn
