/*
 * Checks the limits of the motion settings and the draft file that stores them for a recording. A
 * draft carries the recording's size and modification time along with the settings, and load
 * compares them so that a changed recording doesn't get old edits. Its result has three outcomes:
 * an error when the file can't be read, an empty value when no draft applies, and the draft
 * itself. Tests save a draft, alter the recording or the draft file, and check which outcome
 * follows.
 */
#include "TALVORN/capture/motion/CaptureMotionSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace talvorn {
namespace {

// Writes or overwrites Demo.mov; the file is closed on return, so its size is final by then.
// Drafts look at size and time and not at the content, so plain text will do. ASSERT can't be used
// in a function that returns a value, hence EXPECT.
QString writeRecording(const QString& folder, const QByteArray& content = "not really a movie") {
    const QString path = QDir(folder).filePath(QStringLiteral("Demo.mov"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

TEST(CaptureMotionSettingsTest, ValidityAtTheBounds) {
    // Each change is applied to fresh default settings, which are valid themselves, so a row fails
    // for its own reason alone.
    const auto with = [](auto change) {
        CaptureMotionSettings s;
        change(s);
        return s.isValid();
    };
    const double nan = std::nan("");
    EXPECT_TRUE(CaptureMotionSettings{}.isValid());
    // The limits themselves are allowed: padding 30 passes and 30.01 doesn't, and zoom runs from 1
    // to 2. The zoom may also shrink, from 2 to 1. Speed accepts set values and not a range, so
    // 1.5 passes while 0.75 fails.
    const struct {
        const char* name;
        bool valid;
        std::function<void(CaptureMotionSettings&)> change;
    } rows[] = {
        {"end equals start", false, [](auto& s) { s.start = 1; s.end = 1; }},
        {"negative start", false, [](auto& s) { s.start = -0.01; }},
        {"NaN end", false, [nan](auto& s) { s.end = nan; }},
        {"infinite end", false, [](auto& s) { s.end = INFINITY; }},
        {"speed 0.75", false, [](auto& s) { s.speed = 0.75; }},
        {"speed 1.5", true, [](auto& s) { s.speed = 1.5; }},
        {"aspect 4", true, [](auto& s) { s.aspect = 4; }},
        {"aspect 7", false, [](auto& s) { s.aspect = 7; }},
        {"padding 30", true, [](auto& s) { s.padding = 30; }},
        {"padding 30.01", false, [](auto& s) { s.padding = 30.01; }},
        {"zoom 2", true, [](auto& s) { s.zoomStart = 2; s.zoomEnd = 1; }},
        {"zoom below 1", false, [](auto& s) { s.zoomEnd = 0.99; }},
        {"focus 1", true, [](auto& s) { s.focusX = 1; s.focusY = 0; }},
        {"NaN focus", false, [nan](auto& s) { s.focusY = nan; }},
        {"any background", true, [](auto& s) { s.background = 0xFFFFFFFF; }},
    };
    for (const auto& row : rows)
        EXPECT_EQ(with(row.change), row.valid) << row.name;
    // NaN is unequal to itself, so settings that contain one never compare equal, not even with
    // themselves.
    CaptureMotionSettings withNan;
    withNan.padding = nan;
    EXPECT_FALSE(withNan == withNan);
}

TEST(CaptureMotionSettingsTest, DraftRoundTripsAndRefusesWrongShapes) {
    CaptureMotionDraft draft;
    draft.bytes = 123456;
    draft.modifiedMilliseconds = 1767225600123; // a date with milliseconds must come back identical
    draft.settings.start = 1.25;
    draft.settings.end = 9.5;
    draft.settings.speed = 2;
    draft.settings.muted = true;
    draft.settings.aspect = 2;
    draft.settings.background = 0xDAD2F0;
    draft.settings.fade = true;
    const auto back = CaptureMotionDraft::decode(draft.encode());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->modifiedMilliseconds, draft.modifiedMilliseconds);
    EXPECT_EQ(back->bytes, draft.bytes);
    EXPECT_TRUE(back->settings == draft.settings);

    const QJsonObject good = QJsonDocument::fromJson(draft.encode()).object();
    // Changes a copy of a good draft and tells whether it still decodes. toObject() returns a
    // copy, so the altered settings must be put back into the root or the change would be lost.
    const auto mutated = [&good](const std::function<void(QJsonObject&, QJsonObject&)>& change) {
        QJsonObject root = good, settings = good.value(QStringLiteral("settings")).toObject();
        change(root, settings);
        root.insert(QStringLiteral("settings"), settings);
        return CaptureMotionDraft::decode(QJsonDocument(root).toJson()).has_value();
    };
    // A missing key, a number for a flag and a fraction for a whole number are each refused. So is
    // 4294967296, one more than an unsigned 32-bit colour can hold.
    EXPECT_FALSE(mutated([](QJsonObject&, QJsonObject& s) { s.remove(QStringLiteral("fade")); }));
    EXPECT_FALSE(mutated([](QJsonObject&, QJsonObject& s) { s.insert(QStringLiteral("muted"), 1); }));
    EXPECT_FALSE(mutated([](QJsonObject&, QJsonObject& s) { s.insert(QStringLiteral("aspect"), 1.5); }));
    EXPECT_FALSE(mutated([](QJsonObject&, QJsonObject& s) { s.insert(QStringLiteral("background"), 4294967296.0); }));
    EXPECT_FALSE(mutated([](QJsonObject& r, QJsonObject&) { r.remove(QStringLiteral("modified")); }));
    // Unknown keys are ignored.
    EXPECT_TRUE(mutated([](QJsonObject& r, QJsonObject&) { r.insert(QStringLiteral("extra"), 1); }));
    // Out of range for the editor but of the right type: read, then left unapplied by the document.
    EXPECT_TRUE(mutated([](QJsonObject&, QJsonObject& s) { s.insert(QStringLiteral("speed"), 0.75); }));
    // The text is valid JSON, but a draft has to be an object.
    EXPECT_FALSE(CaptureMotionDraft::decode("[1]").has_value());
}

TEST(CaptureMotionSettingsTest, DraftAppliesUntilTheRecordingIsTouched) {
    const QString folder = testing::temporaryFolder();
    const QString recording = writeRecording(folder);
    CaptureMotionSettings settings;
    settings.end = 0.5;
    settings.zoomEnd = 1.5;
    // The draft records the size and time that the recording has now, so the file must exist
    // before this call.
    ASSERT_TRUE(CaptureMotionDraft::save(settings, recording).has_value());
    EXPECT_TRUE(CaptureMotionDraft::fileFor(recording).contains(QStringLiteral("/.talvorn-projects/")));

    auto loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_TRUE((*loaded)->settings == settings);

    // Touched: the same bytes with another modification time.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(recording).constData(), &status), 0);
    // Ten seconds is well beyond the precision of file times. The access time is passed back
    // unchanged, because utime sets both.
    const struct utimbuf later {status.st_atime, status.st_mtime + 10};
    ASSERT_EQ(::utime(QFile::encodeName(recording).constData(), &later), 0);
    loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value());
    // A stale draft is no error: the load succeeds and finds nothing to apply.
    EXPECT_FALSE(loaded->has_value());

    // Rewritten with another size.
    ASSERT_TRUE(CaptureMotionDraft::save(settings, recording).has_value());
    writeRecording(folder, "a longer recording than before");
    loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());

    // Invalid settings write nothing.
    QFile::remove(CaptureMotionDraft::fileFor(recording));
    settings.end = settings.start;
    const auto refused = CaptureMotionDraft::save(settings, recording);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ScreenshotError::Kind::selection);
    EXPECT_FALSE(QFileInfo::exists(CaptureMotionDraft::fileFor(recording)));
}

TEST(CaptureMotionSettingsTest, SizeLimitVersionAndForeignFiles) {
    const QString folder = testing::temporaryFolder();
    const QString recording = writeRecording(folder);
    ASSERT_TRUE(CaptureMotionDraft::save(CaptureMotionSettings{}, recording).has_value());
    const QString draftPath = CaptureMotionDraft::fileFor(recording);
    QFile file(draftPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // These bytes are the base for the variants below. They belong to the recording as it is, so a
    // variant is ignored for its own change and not for being stale.
    const QByteArray valid = file.readAll();
    file.close();
    // The file is closed when the lambda returns, so the next load sees the complete data.
    const auto writeDraft = [&draftPath](const QByteArray& data) {
        QFile out(draftPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
    };
    // Trailing white space keeps the JSON valid: 16,383 bytes are read, 16,384 are not.
    writeDraft(valid + QByteArray(CaptureMotionDraft::sizeLimit - 1 - valid.size(), ' '));
    auto loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->has_value());
    // One space more reaches the limit. The draft then counts as absent and not as unreadable.
    writeDraft(valid + QByteArray(CaptureMotionDraft::sizeLimit - valid.size(), ' '));
    loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());

    QByteArray version2 = valid;
    // The replacement relies on the draft being written without a space after the colon. If the
    // format changed, nothing would be replaced and the draft would still load.
    version2.replace("\"version\":1", "\"version\":2");
    writeDraft(version2);
    loaded = CaptureMotionDraft::load(recording);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());

    // A FIFO and a link to /dev/zero in the draft's name: unreadable at once, kept, never replaced.
    for (const bool fifo : {true, false}) {
        // Neither mkfifo nor symlink replaces an existing file. The first turn clears the draft
        // written above, the second the FIFO.
        QFile::remove(draftPath);
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(draftPath).constData(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(draftPath).constData()), 0);
        // Opening a FIFO that has no writer can block, and /dev/zero has no end, so load and save
        // must turn both down without reading. Together they get one second.
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(CaptureMotionDraft::load(recording).has_value());
        EXPECT_FALSE(CaptureMotionDraft::save(CaptureMotionSettings{}, recording).has_value());
        EXPECT_LT(clock.elapsed(), 1000);
        struct stat status {};
        // lstat looks at the link itself, where stat would follow it to the device and couldn't
        // show that the link is still there.
        ASSERT_EQ(::lstat(QFile::encodeName(draftPath).constData(), &status), 0);
        EXPECT_EQ(fifo ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), true);
    }
}

} // namespace
} // namespace talvorn
