/*
 * Checks the trimming of recordings, from the name of the copy to the sound of the preview. The
 * naming test works on paths alone; the others write recordings into a temporary folder, open them
 * in a trimmer and drive its window through buttons and setters. Loading, copying and playing
 * finish later, so the tests wait on a condition before they read a result, and most waits also
 * end on a reported problem. Sound is checked against a Pulse server by counting this process's
 * streams, and against a fake player that can end or refuse it.
 */
#include "TALVORN/capture/coordinator/VideoTrimmer.h"
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "tests/capture/recording/RecordingMediaFixture.h"
#include "platform/testing/FakeSoundPlayer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

QString writeRecording(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    // Six seconds long, the length the tests below expect as the end of an untouched range.
    const auto written = testing::writeRecorderFile(path, 6);
    // EXPECT and not ASSERT, which can't be used in a function that returns a value. The path
    // comes back even when writing failed, and the caller's opens() then fails on it.
    EXPECT_TRUE(written) << written.error().toStdString();
    return path;
}

TEST(VideoTrimmerTest, TheCopyIsNamedAfterTheRecordingBesideItAndNeverOverAFile)
{
    struct Case {
        const char* source;
        QSet<QString> taken;
        const char* copy;
    };
    const QString taken1 = QStringLiteral("/c/Demo (trimmed).mov");
    const QString taken2 = QStringLiteral("/c/Demo (trimmed) 2.mov");
    // The suffix is kept with its case, and a name without one gets .mp4. A leading dot is dropped
    // so the copy isn't hidden. Numbering starts at 2, since the plain "(trimmed)" name counts as
    // the first.
    const Case cases[] = {
        {"/c/Demo.mov", {}, "/c/Demo (trimmed).mov"},
        {"/c/Demo.MOV", {}, "/c/Demo (trimmed).MOV"},
        {"/c/Demo.mp4", {}, "/c/Demo (trimmed).mp4"},
        {"/c/Demo", {}, "/c/Demo (trimmed).mp4"},
        {"/c/.Demo.mov", {}, "/c/Demo (trimmed).mov"},
        {"/c/Demo.mov", {taken1}, "/c/Demo (trimmed) 2.mov"},
        {"/c/Demo.mov", {taken1, taken2}, "/c/Demo (trimmed) 3.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The lambda stands in for the question whether a file exists, so no path under /c has to
        // be there and each case decides which names are taken.
        EXPECT_EQ(VideoTrimmer::trimmedPath(QString::fromUtf8(c.source), [&](const QString& p) { return c.taken.contains(p); }),
                  QString::fromUtf8(c.copy));
    }
    // Every number taken: the last name is given, and the copy then refuses it.
    EXPECT_EQ(VideoTrimmer::trimmedPath(QStringLiteral("/c/Demo.mp4"), [](const QString&) { return true; }),
              QStringLiteral("/c/Demo (trimmed) 9999.mp4"));
    // The whole base name is cut to the library's longest, the suffix's end with it.
    const QString longName = QStringLiteral("/c/") + QString(155, QLatin1Char('a')) + QStringLiteral(".mp4");
    // 155 letters and the ten characters of " (trimmed)" would make 165. The checks want at least
    // 159 of them kept, up to " (tr", and the closing part gone; they don't pin the exact limit.
    const QString cut = VideoTrimmer::trimmedPath(longName, [](const QString&) { return false; });
    EXPECT_TRUE(cut.startsWith(QStringLiteral("/c/") + QString(155, QLatin1Char('a')) + QStringLiteral(" (tr"))) << cut.toStdString();
    EXPECT_FALSE(cut.contains(QStringLiteral("(trimmed)")));
}

// The leading :: is needed: inside this namespace a plain testing:: means the project's own
// helpers, not GoogleTest.
class VideoTrimmerWindowTest : public ::testing::Test {
protected:
    VideoTrimmerWindowTest()
    {
        folder = testing::temporaryFolder();
        // Both outcomes are gathered in lists and not as flags, so a test can also see that
        // something was told twice or not at all.
        trimmer.onSaved = [this](const QString& path) { saved.append(path); };
        trimmer.onProblem = [this](const QString& message) { problems.append(message); };
    }

    // True once the recording is loaded. The wait also ends when the window goes or a problem is
    // told, so a bad file fails quickly. A message left from an earlier step would end it too
    // early, so tests clear `problems` before opening again. The window is asked for anew each
    // time because it can go or be replaced while events run.
    bool opens(const QString& path)
    {
        trimmer.open(path);
        return trimmer.window()
            && testing::waitUntil([&] { return !trimmer.window() || trimmer.window()->loaded() || !problems.isEmpty(); }, 10000)
            && trimmer.window() && trimmer.window()->loaded();
    }

    QString folder;
    VideoTrimmer trimmer;
    QStringList saved;
    QStringList problems;
};

TEST_F(VideoTrimmerWindowTest, TrimKeepsThePartBetweenTheHandlesAsANewFileAndCancelWritesNothing)
{
    const QString source = writeRecording(folder, QStringLiteral("Demo.mp4"));
    ASSERT_TRUE(opens(source));
    VideoTrimmerWindow* window = trimmer.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Trim “Demo”"));
    EXPECT_EQ(window->size(), QSize(900, 560));
    EXPECT_DOUBLE_EQ(window->start(), 0);
    EXPECT_NEAR(window->end(), 6, 0.05);
    EXPECT_FALSE(window->picture().isNull());
    testing::writeShot(*window, QStringLiteral("capture-trimmer"));

    // Cancel: the window goes, nothing is written and nobody is told.
    QPointer<VideoTrimmerWindow> first(window);
    window->cancelButton()->click();
    // A QPointer turns null when its object is deleted, so this holds whether the window is
    // already gone or only hidden until its deletion.
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_FALSE(trimmer.window());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Demo.mp4")});
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(problems.isEmpty());

    // The handles keep their order and a tenth of a second between them.
    ASSERT_TRUE(opens(source));
    // Opening made a new window, so the old pointer must not be used any more.
    window = trimmer.window();
    // The end is given before the start. What is checked is the tenth of a second left between
    // them, not which handle gave way.
    window->setRange(4, 3);
    EXPECT_NEAR(window->end() - window->start(), 0.1, 1e-9);
    window->setRange(2.5, 4);
    EXPECT_DOUBLE_EQ(window->start(), 2.5);
    EXPECT_DOUBLE_EQ(window->end(), 4);
    // Moving the head shows that moment's picture.
    bool shown = false;
    // Connected before the head moves, so a picture that is ready at once isn't missed.
    QObject::connect(window, &VideoTrimmerWindow::pictureShown, window, [&] { shown = true; });
    window->setPosition(3);
    ASSERT_TRUE(testing::waitUntil([&] { return shown; }, 5000));

    first = window;
    window->trimButton()->click();
    // A short copy may be done by the time click() returns, so three states are right here: the
    // window gone, still exporting, or the copy already saved.
    EXPECT_TRUE(!first || first->exporting() || !saved.isEmpty());
    // Waiting for either outcome lets a failed copy show its message at once instead of running
    // into the time limit.
    ASSERT_TRUE(testing::waitUntil([&] { return !saved.isEmpty() || !problems.isEmpty(); }, 10000));
    ASSERT_TRUE(problems.isEmpty()) << problems.first().toStdString();
    const QString copy = QDir(folder).filePath(QStringLiteral("Demo (trimmed).mp4"));
    EXPECT_EQ(saved, QStringList{copy});
    EXPECT_TRUE(!first || !first->isVisible()) << "the window closes once the copy is saved";
    EXPECT_FALSE(trimmer.window());
    auto pictures = RecordingPictures::open(copy);
    ASSERT_TRUE(pictures);
    // The range from 2.5 to 4 leaves 1.5 seconds. The tolerance allows for a cut that doesn't fall
    // exactly on the handles.
    EXPECT_NEAR(pictures->duration(), 1.5, 0.2);

    // Untouched handles copy the whole recording, under the next free name.
    ASSERT_TRUE(opens(source));
    // The first copy still lies in the folder, so this one must take number 2. The new window
    // starts with the full range again, hence six seconds below.
    trimmer.window()->trimButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return saved.size() == 2 || !problems.isEmpty(); }, 10000));
    EXPECT_EQ(saved.last(), QDir(folder).filePath(QStringLiteral("Demo (trimmed) 2.mp4")));
    pictures = RecordingPictures::open(saved.last());
    ASSERT_TRUE(pictures);
    EXPECT_NEAR(pictures->duration(), 6, 0.2);
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(VideoTrimmerWindowTest, ASecondRecordingReplacesTheFirstWindowAndProblemsLeaveTheWindowOpen)
{
    const QString demo = writeRecording(folder, QStringLiteral("Demo.mp4"));
    const QString other = writeRecording(folder, QStringLiteral("Other.mp4"));
    ASSERT_TRUE(opens(demo));
    QPointer<VideoTrimmerWindow> first(trimmer.window());
    ASSERT_TRUE(opens(other));
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_NE(trimmer.window(), first.data());
    EXPECT_EQ(trimmer.source(), other);
    EXPECT_EQ(trimmer.window()->windowTitle(), QStringLiteral("Trim “Other”"));

    // The recording went away while its window was open: nothing can be copied, and the window stays.
    ASSERT_TRUE(QFile::remove(other));
    trimmer.window()->trimButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !problems.isEmpty(); }, 10000));
    // The message is compared as a one-entry list, so a problem told twice fails as well.
    EXPECT_EQ(problems, QStringList{VideoTrimmer::cannotMakeMessage});
    ASSERT_TRUE(trimmer.window());
    // Trim has to be usable again after a failure, or the window that stayed open would be of no
    // use.
    EXPECT_TRUE(trimmer.window()->trimButton()->isEnabled());

    // A file that is no recording opens as an empty player that can't trim.
    problems.clear();
    QFile junk(QDir(folder).filePath(QStringLiteral("Junk.mp4")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(2048, 'x'));
    junk.close();
    // Here opens() is meant to return false: the problem ends its wait while the window exists but
    // has loaded nothing.
    EXPECT_FALSE(opens(junk.fileName()));
    EXPECT_EQ(problems, QStringList{VideoTrimmer::cannotTrimMessage});
    ASSERT_TRUE(trimmer.window());
    EXPECT_FALSE(trimmer.window()->trimButton()->isEnabled());
    EXPECT_FALSE(trimmer.window()->playButton()->isEnabled());

    // The copy's own failure is told with its reason: here the recording was damaged meanwhile.
    problems.clear();
    // The demo recording is still intact at this point, so it loads normally and is damaged only
    // after the window has it open.
    ASSERT_TRUE(opens(demo));
    {
        // The inner block closes the file, which writes out its bytes before Trim reads it. The
        // file still exists, unlike the removed one above, so the failure comes from reading it
        // and carries that reason.
        QFile damaged(demo);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(2048, 'y'));
    }
    trimmer.window()->trimButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !problems.isEmpty(); }, 10000));
    EXPECT_EQ(problems, QStringList{QStringLiteral("The trimmed copy couldn't be saved: The recording can't be read.")});
    ASSERT_TRUE(trimmer.window());
    EXPECT_FALSE(trimmer.window()->exporting());
    // A failed copy must not leave a file under the name it was going to use.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Demo (trimmed).mp4"))));
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(VideoTrimmerWindowTest, PlayRunsThroughTheKeptPartAndStopsAtItsEnd)
{
    const QString source = writeRecording(folder, QStringLiteral("Demo.mp4"));
    ASSERT_TRUE(opens(source));
    VideoTrimmerWindow* window = trimmer.window();
    window->setRange(1, 1.5);
    // Five seconds lies well outside the kept part of 1 to 1.5, so Play can't simply go on from
    // the head.
    window->setPosition(5);
    window->playButton()->click();
    EXPECT_TRUE(window->playing());
    EXPECT_EQ(window->playButton()->text(), QStringLiteral("Pause"));
    // The small margin above 1 covers time that may pass between the click and this reading.
    EXPECT_LE(window->position(), 1.05) << "outside the kept part, Play starts at its start";
    ASSERT_TRUE(testing::waitUntil([&] { return !window->playing(); }, 5000));
    // Compared exactly: the head has to rest on the end handle, not on whatever moment the last
    // step of playback reached.
    EXPECT_DOUBLE_EQ(window->position(), 1.5);
    EXPECT_EQ(window->playButton()->text(), QStringLiteral("Play"));
}

// Streams this test program plays into the sound server now (`what` "sink-inputs"), or its
// connections to the server ("clients").
int playbackStreams(const QString& what = QStringLiteral("sink-inputs"))
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), what});
    // -1 keeps "pactl didn't answer" apart from "no streams", so a missing tool can't pass as
    // silence when a test expects 0.
    if (!pactl.waitForFinished(5000))
        return -1;
    const QByteArray ours = "application.process.id = \"" + QByteArray::number(QCoreApplication::applicationPid()) + '"';
    const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
    // The whole trimmed line has to match, so process 123 is not counted for 1234, nor other
    // programs' streams for ours.
    return int(std::ranges::count_if(lines, [&](const QByteArray& line) { return line.trimmed() == ours; }));
}

// How loud the 16-bit samples between two byte offsets are (root mean square, 0…1).
double loudness(const QByteArray& pcm, qint64 from, qint64 to)
{
    // The offsets are in bytes and are halved to count samples; both channels are taken together.
    // Samples that are all 16384 give 16384 / 32768 = 0.5, and an empty stretch gives 0. The
    // caller must keep `to` within the data.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    double squares = 0;
    qint64 count = 0;
    for (qint64 i = from / 2; i < to / 2; ++i, ++count)
        squares += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(squares / double(count)) / 32768.0 : 0.0;
}

TEST_F(VideoTrimmerWindowTest, PlayFeedsTheRecordingsSoundToPulseFromThePlayHeadAndPauseOrADragStopsIt)
{
    TALVORN_REQUIRE_SOUND_SERVER();
    // Silent for three seconds, then a tone: where the output starts reading shows where it starts.
    const QString source = QDir(folder).filePath(QStringLiteral("Tone.mp4"));
    const auto written = testing::writeRecorderFile(source, 6, 1, 3.0);
    ASSERT_TRUE(written) << written.error().toStdString();
    ASSERT_TRUE(opens(source));
    VideoTrimmerWindow* window = trimmer.window();
    // The sound track may be decoded later than the first picture, so a loaded window doesn't yet
    // mean there is sound.
    ASSERT_TRUE(testing::waitUntil([&] { return window->hasSound(); }, 10000)) << "the sound track was never decoded";
    ASSERT_EQ(window->soundRate(), 48000);
    ASSERT_EQ(window->soundChannels(), 2);
    // Frames per second times two channels times two bytes a sample: 192000 bytes.
    const qint64 bytesPerSecond = 48000 * 2 * 2;
    const int streamsBefore = playbackStreams();
    ASSERT_EQ(streamsBefore, 0);

    struct Case {
        double head;
        bool loud;
    };
    // The first head lies inside the tone and the second in the silence before it. A player that
    // ignored the head and began at zero would fail the loud case.
    for (const Case& c : {Case{3.5, true}, Case{0.5, false}}) {
        SCOPED_TRACE(c.head);
        window->setPosition(c.head);
        window->playButton()->click();
        ASSERT_TRUE(window->playing());
        // Rounded to whole frames first and then multiplied by the four bytes of a frame, so the
        // offset never splits one: 3.5 s is frame 168000, byte 672000.
        const qint64 from = qint64(std::llround(c.head * 48000)) * 4;
        ASSERT_TRUE(testing::waitUntil([&] { return window->soundOutput() && window->soundOutput()->position() > from; }, 5000))
            << "the sound output read nothing from the play head";
        ASSERT_NE(window->soundOutput(), nullptr);
        // Read once and kept, because the output goes on reading while the checks run.
        const qint64 read = window->soundOutput()->position();
        EXPECT_LE(read, from + 2 * bytesPerSecond) << "the output read far past the head at once";
        // At most a quarter of a second is measured, and no further than was really read. From 0.5
        // s that ends at 0.75 s, still far from the tone at three seconds.
        const double level = loudness(*window->sound(), from, std::min(read, from + bytesPerSecond / 4));
        if (c.loud)
            EXPECT_GT(level, 0.1) << "the tone after three seconds was not what played";
        else
            EXPECT_LT(level, 0.02) << "the silent start played as sound";
        EXPECT_TRUE(testing::waitUntil([&] { return playbackStreams() > streamsBefore; }, 5000))
            << "no playback stream on the sound server";
        window->playButton()->click();
        EXPECT_FALSE(window->playing());
        EXPECT_EQ(window->soundOutput(), nullptr) << "Pause left the sound playing";
        // The window drops its output at once, but the server may list the stream a little longer,
        // so this side is waited for.
        EXPECT_TRUE(testing::waitUntil([&] { return playbackStreams() == streamsBefore; }, 5000))
            << "the playback stream outlived Pause";
    }

    // Pressing on the range bar while playing pauses the sound with the pictures; letting go plays on
    // from the new head.
    window->show();
    window->playButton()->click();
    ASSERT_NE(window->soundOutput(), nullptr);
    QWidget* bar = window->rangeBar();
    // The range is untouched, so its handles are at the two ends and the middle is clear of both.
    const QPoint middle(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(window->playing());
    EXPECT_EQ(window->soundOutput(), nullptr);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(window->playing());
    ASSERT_NE(window->soundOutput(), nullptr);
    // The new output must start near the new head and not at the old one. A tenth of a second,
    // 19200 bytes, is allowed because the head may already have moved on.
    EXPECT_GE(window->soundOutput()->position(), qint64(std::llround(window->position() * 48000)) * 4 - bytesPerSecond / 10);
    window->close();
    EXPECT_TRUE(testing::waitUntil([&] { return playbackStreams() == streamsBefore; }, 5000))
        << "closing the window left its sound playing";
    // Nothing of the sound server is left for the program's exit to tear down.
    EXPECT_TRUE(testing::waitUntil([&] { return playbackStreams(QStringLiteral("clients")) == 0; }, 5000))
        << "a connection to the sound server outlived the sound";
}

// The sound track ending before the pictures, or the server going away, silences the preview and
// leaves the pictures playing.
TEST_F(VideoTrimmerWindowTest, SoundThatEndsOrIsLostLeavesThePicturesPlayingSilent)
{
    // Shared with the trimmer, so the test can look at what was started and end the sound from
    // outside.
    auto player = std::make_shared<platform::FakeSoundPlayer>();
    VideoTrimmer faked(player);
    const QString source = QDir(folder).filePath(QStringLiteral("Tone.mp4"));
    ASSERT_TRUE(testing::writeRecorderFile(source, 4, 1, 0.0));
    faked.open(source);
    ASSERT_TRUE(faked.window());
    VideoTrimmerWindow* window = faked.window();
    // opens() can't be used here, as it drives the fixture's own trimmer and not this one.
    ASSERT_TRUE(testing::waitUntil([&] { return window->loaded() && window->hasSound(); }, 10000)) << "never decoded";

    // No error means the track played out; an error means the sound was lost. Both must leave the
    // window in the same state.
    for (const std::optional<platform::PlatformError>& end : {std::optional<platform::PlatformError>{},
                                                               std::optional(platform::PlatformError{QStringLiteral("Lost.")})}) {
        SCOPED_TRACE(end ? "lost" : "played out");
        window->setPosition(1);
        window->playButton()->click();
        ASSERT_EQ(player->live(), 1);
        const auto& started = player->started.last();
        EXPECT_EQ(started.format, (platform::SoundPlayer::Format{48000, 2}));
        EXPECT_EQ(started.sound, window->sound());
        // One second is 48000 frames of four bytes, 192000 bytes. The margin of a fifth is 0.2
        // seconds either way.
        EXPECT_NEAR(double(started.from), 48000.0 * 4, 48000.0 * 4 * 0.2) << "the sound starts at the head";
        EXPECT_EQ(started.from % 4, 0) << "a frame was cut";
        player->end(end);
        EXPECT_EQ(window->soundOutput(), nullptr);
        EXPECT_EQ(player->live(), 0);
        EXPECT_TRUE(window->playing()) << "the pictures stopped with the sound";
        // The pictures are still playing, so this click pauses them. The next round, and the
        // refused start after the loop, can then begin with a click that plays.
        window->playButton()->click();
    }
    // A server that can't be reached at all plays the pictures silent.
    player->refusal = platform::PlatformError{QStringLiteral("No sound.")};
    window->playButton()->click();
    EXPECT_TRUE(window->playing());
    EXPECT_EQ(window->soundOutput(), nullptr);
}

TEST_F(VideoTrimmerWindowTest, ARecordingWithoutSoundPlaysSilent)
{
    const QString source = QDir(folder).filePath(QStringLiteral("Mute.mp4"));
    // The zero asks for a recording without a sound track, where the sound tests pass 1.
    const auto written = testing::writeRecorderFile(source, 3, 0);
    ASSERT_TRUE(written) << written.error().toStdString();
    ASSERT_TRUE(opens(source));
    VideoTrimmerWindow* window = trimmer.window();
    window->setRange(0, 0.6);
    window->playButton()->click();
    ASSERT_TRUE(window->playing());
    EXPECT_EQ(window->soundOutput(), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return !window->playing(); }, 5000));
    EXPECT_DOUBLE_EQ(window->position(), 0.6);
    // Asked after playback has finished, so the answer isn't merely that of a track not decoded
    // yet.
    EXPECT_FALSE(window->hasSound());
    EXPECT_TRUE(problems.isEmpty());
}

} // namespace
} // namespace talvorn
