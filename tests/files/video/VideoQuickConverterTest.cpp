/*
 * Drives the quick converter as its screen and the recipes would: choices go in, files are added,
 * a run is started or stopped, and the rows, message and saved files are read back. Adding and
 * converting finish later, so the tests start a job, wait with a shared limit and only then look
 * at the results. Clips are made by ffmpeg in temporary folders, and settings live in fake
 * defaults, so no test depends on another. Folder listings show which files a run made and that a
 * stopped one left nothing behind.
 */
#include "TALVORN/files/video/VideoQuickConverter.h"

#include "platform/testing/FakeDefaults.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::makeClip;
using testing::namesIn;

// One limit for every wait on the converter in these tests; a wait that ends early costs nothing,
// so it can be generous.
constexpr int bound = 30000;

// Gives false when the limit passes, so callers assert it before they ask for result(), which
// would block on a future that never finishes.
template <typename T>
bool finished(const QFuture<T>& future)
{
    return testing::waitUntil([&] { return future.isFinished(); }, bound);
}

TEST(VideoQuickConverterTest, NamesFollowTheFormatAndSize)
{
    struct Row {
        VideoQuickFormat format;
        VideoQuickSize size;
        const char* name;
    };
    // The size decides the name before the format does: HEVC at full size is "(HEVC)", but HEVC at
    // fullHD is "(1080p)". MP4 and MOV at the original size share "(converted)". Sound adds
    // nothing and GIF always says "(GIF)", whatever size is chosen. The folder and the old suffix
    // are dropped from the path.
    const QList<Row> table{
        {VideoQuickFormat::mp4, VideoQuickSize::original, "Holiday (converted)"},
        {VideoQuickFormat::hevc, VideoQuickSize::original, "Holiday (HEVC)"},
        {VideoQuickFormat::hevc, VideoQuickSize::fullHD, "Holiday (1080p)"},
        {VideoQuickFormat::mov, VideoQuickSize::uhd, "Holiday (4K)"},
        {VideoQuickFormat::mov, VideoQuickSize::original, "Holiday (converted)"},
        {VideoQuickFormat::mp4, VideoQuickSize::small, "Holiday (540p)"},
        {VideoQuickFormat::audio, VideoQuickSize::hd, "Holiday"},
        {VideoQuickFormat::gif, VideoQuickSize::hd, "Holiday (GIF)"},
        {VideoQuickFormat::gif, VideoQuickSize::original, "Holiday (GIF)"},
    };
    for (const Row& row : table)
        EXPECT_EQ(VideoQuickConverter::outputBaseName(QStringLiteral("/videos/Holiday.mov"), row.format, row.size),
                  QString::fromUtf8(row.name));
}

// Each block has its own defaults and converter: the first starts with nothing stored, the second
// with a valid pair, the third with a pair that can't be used.
TEST(VideoQuickConverterTest, ChoicesAreKeptAndBadOnesReplaced)
{
    const QString key = QLatin1String(VideoQuickConverter::defaultsKey);
    {
        platform::FakeDefaults defaults;
        VideoQuickConverter converter(defaults);
        EXPECT_EQ(converter.format(), VideoQuickFormat::mp4);
        EXPECT_EQ(converter.size(), VideoQuickSize::fullHD);
        // Creating a converter on empty defaults stores nothing; the pair is first looked for
        // after a choice is made.
        EXPECT_FALSE(defaults.value(key));
        converter.setSize(VideoQuickSize::original);
        converter.setFormat(VideoQuickFormat::gif);
        // Changing from MP4 to GIF moved the size from original back to fullHD, and the stored
        // pair below already holds the moved size.
        EXPECT_EQ(converter.size(), VideoQuickSize::fullHD);
        EXPECT_EQ(defaults.value(key)->toMap(),
                  (QVariantMap{{QStringLiteral("format"), QStringLiteral("gif")}, {QStringLiteral("size"), QStringLiteral("fullHD")}}));
        // Chosen again after the format, the original size stays. The order of the two setters
        // therefore matters to the outcome.
        converter.setSize(VideoQuickSize::original);
        EXPECT_EQ(converter.size(), VideoQuickSize::original);
    }
    {
        // GIF with the original size is a valid stored pair. It is restored as it stands, so the
        // move to fullHD belongs to changing the format and not to loading.
        platform::FakeDefaults defaults(
            {{key, QVariantMap{{QStringLiteral("format"), QStringLiteral("gif")}, {QStringLiteral("size"), QStringLiteral("original")}}}});
        VideoQuickConverter converter(defaults);
        EXPECT_EQ(converter.format(), VideoQuickFormat::gif);
        EXPECT_EQ(converter.size(), VideoQuickSize::original);
    }
    {
        // One value is an unknown name and the other is of the wrong type, a number where a name
        // is expected. Both fall back to the first-use choices.
        platform::FakeDefaults defaults(
            {{key, QVariantMap{{QStringLiteral("format"), QStringLiteral("webm")}, {QStringLiteral("size"), 7}}}});
        VideoQuickConverter converter(defaults);
        EXPECT_EQ(converter.format(), VideoQuickFormat::mp4);
        EXPECT_EQ(converter.size(), VideoQuickSize::fullHD);
        // The replacements are written back at once, without any setter being called, so the bad
        // pair does not survive.
        EXPECT_EQ(defaults.value(key)->toMap(),
                  (QVariantMap{{QStringLiteral("format"), QStringLiteral("mp4")}, {QStringLiteral("size"), QStringLiteral("fullHD")}}));
    }
}

TEST(VideoQuickConverterTest, AddingReadsMediaAndNamesWhatItCannotOpen)
{
    const QString folder = testing::temporaryFolder();
    const QString first = makeClip(folder, QStringLiteral("a.mp4"), QStringLiteral("320x240"), 1.0, 12);
    // The second clip is silent, which lets the checks below tell the rows apart and leaves only
    // the first with sound to mute.
    const QString second = makeClip(folder, QStringLiteral("b.mp4"), QStringLiteral("160x120"), 1.0, 12, {}, false);
    QFile notes(QDir(folder).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("text");
    notes.close();

    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);
    // Four paths make two rows: the text file is refused and the repeated first clip is counted
    // once. Rows keep the order in which the files were given.
    QFuture<void> adding = converter.add({first, notes.fileName(), second, first});
    EXPECT_TRUE(converter.loading());
    // Dropped again while still being read: nothing more to read.
    EXPECT_TRUE(converter.add({second}).isFinished());
    ASSERT_TRUE(finished(adding));
    // Loading has to be over by the time the future reports that it is finished.
    EXPECT_FALSE(converter.loading());
    ASSERT_EQ(converter.items().size(), 2);
    EXPECT_EQ(converter.items().at(0).path, first);
    EXPECT_TRUE(converter.items().at(0).hasAudio);
    EXPECT_FALSE(converter.items().at(1).hasAudio);
    EXPECT_EQ(converter.message(), QStringLiteral("\u201Cnotes.txt\u201D isn't a video TALVORN can open."));
    // The sum covers the two rows only; neither the refused file nor the repeated clip adds to it.
    EXPECT_EQ(converter.totalBytes(), QFileInfo(first).size() + QFileInfo(second).size());

    // The same file again, by another spelling of its path, adds nothing and keeps the message.
    converter.add({QDir(folder).filePath(QStringLiteral("./a.mp4"))});
    // Checked straight after the call with no wait: a path that is already listed starts no
    // reading at all.
    EXPECT_FALSE(converter.loading());
    EXPECT_EQ(converter.items().size(), 2);

    // Estimates come once the choices settle.
    ASSERT_TRUE(testing::waitUntil([&] { return converter.estimatedTotal().has_value(); }, bound));
    // Kept as the figure with sound, so that the muted estimate can be compared with it.
    const qint64 mp4 = *converter.estimatedTotal();
    converter.setMuted(true);
    ASSERT_TRUE(testing::waitUntil([&] { return converter.estimatedTotal() != mp4; }, bound));
    // Only the first clip has sound, yet leaving it out must already make the total smaller.
    EXPECT_LT(*converter.estimatedTotal(), mp4);

    // Rows are removed by their id, not by their place in the list.
    converter.remove(converter.items().at(0).id);
    EXPECT_EQ(converter.items().size(), 1);
    converter.clear();
    EXPECT_TRUE(converter.items().isEmpty());
    // Clearing takes the message and the estimate with it, so nothing is left that speaks of rows
    // no longer listed.
    EXPECT_FALSE(converter.message());
    EXPECT_FALSE(converter.estimatedTotal());
}

// Three runs on one converter: sound files saved beside their sources, movies saved twice into a
// chosen folder, and a run in which one row fails.
TEST(VideoQuickConverterTest, ARunSavesEachRowAndASecondRunNumbersItsFiles)
{
    const QString folder = testing::temporaryFolder();
    const QString out = testing::temporaryFolder();
    const QString clip = makeClip(folder, QStringLiteral("clip.mp4"), QStringLiteral("160x120"), 0.5, 12);
    // A file of sound alone, made with ffmpeg directly because makeClip always adds a picture
    // track.
    ASSERT_TRUE(testing::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=duration=0.5"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                    QDir(folder).filePath(QStringLiteral("Voice.m4a"))}));
    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);
    ASSERT_TRUE(finished(converter.add({clip, QDir(folder).filePath(QStringLiteral("Voice.m4a"))})));
    ASSERT_EQ(converter.items().size(), 2);

    // A sound file beside itself: its own name is taken, so the sound track is "Voice 2.m4a".
    converter.setFormat(VideoQuickFormat::audio);
    converter.start();
    // The run counts as running as soon as start() returns, so the wait below can't end before the
    // run has begun.
    EXPECT_TRUE(converter.running());
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    EXPECT_EQ(converter.message(), QStringLiteral("Saved 2 files."));
    // Saved files are listed in row order, and with no folder chosen each one lands beside its
    // source.
    EXPECT_EQ(converter.savedFiles(), (QStringList{QDir(folder).filePath(QStringLiteral("clip.m4a")),
                                                   QDir(folder).filePath(QStringLiteral("Voice 2.m4a"))}));

    // Into a chosen folder, twice: the second run never replaces the first one's files.
    converter.setFormat(VideoQuickFormat::mp4);
    converter.setFolder(out);
    converter.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    // The bytes of the first run are kept to show after the second run that the file was not
    // rewritten.
    const QByteArray firstRun = testing::readAll(QDir(out).filePath(QStringLiteral("clip (1080p).mp4")));
    // readAll gives empty bytes for a missing file too, so without this check the later comparison
    // could match nothing with nothing.
    ASSERT_FALSE(firstRun.isEmpty());
    converter.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    EXPECT_EQ(converter.message(), QStringLiteral("Saved 2 files."));
    // The size was never set, so the first-use fullHD names the files "(1080p)", even for a 160 by
    // 120 clip and a file with no picture. In the listing "Voice" comes before "clip" because
    // capitals sort first, and "(1080p) 2.mp4" comes before "(1080p).mp4" because a space sorts
    // before a dot.
    EXPECT_EQ(namesIn(out), (QStringList{QStringLiteral("Voice (1080p) 2.mp4"), QStringLiteral("Voice (1080p).mp4"),
                                         QStringLiteral("clip (1080p) 2.mp4"), QStringLiteral("clip (1080p).mp4")}));
    EXPECT_EQ(testing::readAll(QDir(out).filePath(QStringLiteral("clip (1080p).mp4"))), firstRun);

    // A row that fails keeps its sentence and the summary counts it.
    converter.setFolder(std::nullopt);
    // With the old rows gone, the silent clip added next is row 0.
    converter.clear();
    const QString silent = makeClip(folder, QStringLiteral("silent.mp4"), QStringLiteral("160x120"), 0.5, 12, {}, false);
    ASSERT_TRUE(finished(converter.add({silent, clip})));
    converter.setFormat(VideoQuickFormat::audio);
    converter.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    // The failing row comes first and the other is still saved, so one failure does not end the
    // run.
    EXPECT_EQ(converter.message(), QStringLiteral("1 saved, 1 couldn't be converted."));
    EXPECT_EQ(converter.items().at(0).state.kind, VideoQuickItem::State::Kind::failed);
    EXPECT_EQ(converter.items().at(0).state.text, QStringLiteral("This video has no sound to keep."));
}

// A stop ends the run: the row in progress goes back to waiting without a file, the rows after it never
// start, and rows already saved keep their files.
TEST(VideoQuickConverterTest, AStopKeepsTheRemainingRowsFromStarting)
{
    const QString folder = testing::temporaryFolder();
    QStringList clips;
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
        clips.append(makeClip(folder, QString::fromLatin1(name), QStringLiteral("320x240"), 2.0, 24));
    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);
    ASSERT_TRUE(finished(converter.add(clips)));
    converter.setFormat(VideoQuickFormat::hevc);
    // Stops from inside the converter's own signal as soon as one file is saved. The running()
    // test keeps a later signal, sent once the run is over, from asking for another stop.
    QObject::connect(&converter, &VideoQuickConverter::changed, &converter, [&] {
        if (converter.running() && converter.savedFiles().size() == 1)
            converter.stop();
    });
    converter.start();
    ASSERT_TRUE(testing::waitUntil([&] { return !converter.running(); }, bound));
    EXPECT_EQ(converter.message(), QStringLiteral("Stopped. The unfinished file was removed; finished ones stay."));
    // The stop was asked for after the first row had finished, so that row stays done while the
    // two behind it are waiting.
    EXPECT_EQ(converter.items().at(0).state.kind, VideoQuickItem::State::Kind::done);
    EXPECT_EQ(converter.items().at(1).state.kind, VideoQuickItem::State::Kind::waiting);
    EXPECT_EQ(converter.items().at(2).state.kind, VideoQuickItem::State::Kind::waiting);
    // Three sources and one output. The size is still the first-use fullHD, which is why the HEVC
    // file is named "(1080p)".
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("one (1080p).mp4"), QStringLiteral("one.mp4"),
                                            QStringLiteral("three.mp4"), QStringLiteral("two.mp4")}));
}

// The recipes' direct conversion: a stop keeps the remaining files from starting, a busy converter
// refuses, files past the first 50 are said to be left out, and an unreadable file is named.
TEST(VideoQuickConverterTest, DirectConversionStopsRefusesWhileBusyAndSaysWhatWasLeftOut)
{
    const QString folder = testing::temporaryFolder();
    QStringList clips;
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
        clips.append(makeClip(folder, QString::fromLatin1(name), QStringLiteral("320x240"), 2.0, 24));
    platform::FakeDefaults defaults;
    VideoQuickConverter converter(defaults);

    QFuture<VideoQuickDirectResult> stopped = converter.convertFiles(clips, VideoQuickFormat::hevc, VideoQuickSize::original);
    // Already running when convertFiles returns, without a turn of the event loop. That is what
    // makes the second call below meet a busy converter.
    EXPECT_TRUE(converter.running());
    QFuture<VideoQuickDirectResult> busy = converter.convertFiles(clips, VideoQuickFormat::mp4, VideoQuickSize::hd);
    // A refusal comes as a future that is already finished, so a caller reads its message in the
    // same way as any other result.
    ASSERT_TRUE(busy.isFinished());
    EXPECT_TRUE(busy.result().saved.isEmpty());
    EXPECT_EQ(busy.result().message, QStringLiteral("Videos are busy with another job."));
    // Asked for while the first clip is still pending, so no file has been saved when the job
    // ends.
    converter.stop();
    ASSERT_TRUE(finished(stopped));
    // The converter is free again once the future has finished, which the later calls on the same
    // object rely on.
    EXPECT_FALSE(converter.running());
    EXPECT_TRUE(stopped.result().saved.isEmpty());
    EXPECT_EQ(stopped.result().message, QStringLiteral("Stopped. The unfinished file was removed; finished ones stay."));
    // Only the sources are left: neither a finished output nor a partial one stays.
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("one.mp4"), QStringLiteral("three.mp4"), QStringLiteral("two.mp4")}));

    // An empty list is no error: it gives a result without a message and leaves the converter
    // idle.
    EXPECT_FALSE(converter.convertFiles({}, VideoQuickFormat::mp4, VideoQuickSize::hd).result().message);
    EXPECT_FALSE(converter.running());

    // 52 names, of which the first is not a video: one saved, the rest named.
    QStringList many{QDir(folder).filePath(QStringLiteral("missing.mov")), clips.at(0)};
    // Adds gone-0 to gone-49. With the two names before them the list is 52 long, so the first 50
    // end at gone-47, and gone-48 and gone-49 are left out.
    for (int i = 0; i < 50; ++i)
        many.append(QDir(folder).filePath(QStringLiteral("gone-%1.mp4").arg(i)));
    QFuture<VideoQuickDirectResult> direct = converter.convertFiles(many, VideoQuickFormat::audio, VideoQuickSize::original);
    ASSERT_TRUE(finished(direct));
    // The unreadable name in front of the real clip does not keep the clip from being converted.
    EXPECT_EQ(direct.result().saved, QStringList{QDir(folder).filePath(QStringLiteral("one.m4a"))});
    // Of the 49 unreadable names only the last one tried, gone-47, appears, followed by the
    // sentence about the 2 names past the limit.
    EXPECT_EQ(direct.result().message,
              QStringLiteral("\u201Cgone-47.mp4\u201D isn't a video TALVORN can open. Only the first 50 files were converted; "
                             "2 more were left as they are."));
}

} // namespace
} // namespace talvorn
