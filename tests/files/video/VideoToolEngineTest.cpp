/*
 * Drives the video tool's engine from loading to export, with scripted sizes where the choice of
 * preset matters and real clips elsewhere. prepareNow, loadNow and convertNow hand back their
 * outcome directly, while load, prepare, captureDestination and exportPreview return futures that
 * settled waits for. A real run goes in that order: loaded inputs feed a preparation, whose
 * preview holds the finished bytes, and the export writes those to a captured destination. One
 * engine runs one job at a time, and listings of the scratch folder show that its work files are
 * gone.
 */
#include "TALVORN/files/video/VideoQuickMedia.h"
#include "TALVORN/files/video/VideoToolEngine.h"

#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/files/video/VideoFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using testing::makeClip;

// Waits for a job and returns its outcome. A timeout is recorded as a failure but does not end the
// test: ASSERT cannot be used in a function that returns a value, and result() then blocks until
// the future has a result.
template <typename Value>
Value settled(QFuture<Value> future)
{
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return future.isFinished(); }, 120000)) << "the video job to end";
    return future.result();
}

// An input with no file behind it. Each call makes a fresh root id, shared by root and entry, so
// two calls count as different sources and passing one input twice is a duplicate.
VideoToolInput fakeInput(const QString& name)
{
    VideoToolInput input;
    input.root.id = QUuid::createUuid();
    input.entry.rootID = input.root.id;
    input.entry.archivePath = name;
    return input;
}

// A converter that gives each input at each preset the scripted size, or "unavailable" for 0.
VideoToolEngine::Converter scripted(QHash<QString, QList<qint64>> sizes, QStringList* attempts)
{
    return [sizes, attempts](const VideoToolInput& input, qsizetype index, VideoToolPreset preset, VideoToolFormat format,
                             const VideoToolProgress&, const ArchiveCancellation&) -> VideoToolEngine::Outcome<VideoToolResult> {
        // Logged before the size is looked up, so an unavailable preset counts as an attempt too.
        attempts->append(input.entry.archivePath + QLatin1Char('@') + rawValue(preset));
        // The preset's integer value is the index into the list: highest, 1080p, 720p, 480p.
        // value() gives 0 for an unknown name or a list that is too short, so leaving a size out
        // also means unavailable.
        const qint64 size = sizes.value(input.entry.archivePath).value(int(preset));
        if (size == 0)
            return std::unexpected(VideoToolError::unavailable());
        VideoToolResult result;
        result.input = input;
        result.name = preparedVideoName(input.entry.archivePath, index + 1, format).value();
        result.data = QByteArray(size, 'v');
        result.preset = preset;
        return result;
    };
}

VideoToolOptions targeted(VideoToolTargetScope scope, qint64 bytes, VideoToolPreset smallest = VideoToolPreset::sd480)
{
    VideoToolOptions options;
    options.targetEnabled = true;
    options.targetScope = scope;
    options.targetDecimalBytes = bytes;
    options.preset = smallest;
    return options;
}

TEST(VideoToolEngineTest, TheLadderKeepsTheFirstFitOrTheSmallestAndSkipsUnavailablePresets)
{
    const QList<VideoToolInput> two{fakeInput(QStringLiteral("a.mp4")), fakeInput(QStringLiteral("b.mp4"))};
    QStringList attempts;
    // Each video: a fits at once; b never fits and keeps its smallest, 1080p is unavailable for it.
    auto each = VideoToolEngine::prepareNow(
        two, targeted(VideoToolTargetScope::each, 5'000'000),
        scripted({{QStringLiteral("a.mp4"), {4'999'999, 1, 1, 1}}, {QStringLiteral("b.mp4"), {9'000'000, 0, 6'000'000, 5'000'001}}},
                 &attempts),
        {}, {});
    // Trace for b: 9'000'000 is too large, 1080p fails, 6'000'000 is too large, and 5'000'001
    // misses the target by one byte. With nothing left to try, the smallest result stays. That is
    // four attempts, and a needs one, hence five.
    ASSERT_TRUE(each);
    EXPECT_EQ(each->results.at(0).data.size(), 4'999'999);
    EXPECT_EQ(each->results.at(1).data.size(), 5'000'001);
    EXPECT_EQ(each->results.at(1).preset, VideoToolPreset::sd480);
    EXPECT_EQ(attempts.size(), 5);
    EXPECT_FALSE(each->fitsLimits()) << "returned, but export refuses it";

    // Equal sizes above the target keep the higher quality.
    attempts.clear();
    auto equal = VideoToolEngine::prepareNow({two.first()}, targeted(VideoToolTargetScope::each, 1000, VideoToolPreset::hd1080),
                                             scripted({{QStringLiteral("a.mp4"), {7000, 7000}}}, &attempts), {}, {});
    // Both sizes miss 1000 and neither is smaller, so a later preset must be strictly smaller to
    // replace an earlier result.
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->results.first().preset, VideoToolPreset::highest);

    // The whole batch: 24 MB at the highest quality is converted again at 1080p, where it fits.
    attempts.clear();
    auto batch = VideoToolEngine::prepareNow(
        two, targeted(VideoToolTargetScope::batch, 20'000'000),
        scripted({{QStringLiteral("a.mp4"), {12'000'000, 9'000'000, 1, 1}}, {QStringLiteral("b.mp4"), {12'000'000, 9'000'000, 1, 1}}},
                 &attempts),
        {}, {});
    // 12'000'000 twice is over 20'000'000, 9'000'000 twice is under it. The ladder stops there, so
    // the one-byte sizes further down are never asked for.
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->outputBytes(), 18'000'000);
    // One preset is run for the whole batch before the next begins, so the results of a batch
    // share their preset.
    EXPECT_EQ(attempts,
              (QStringList{"a.mp4@Highest quality", "b.mp4@Highest quality", "a.mp4@1080p", "b.mp4@1080p"}));

    // An unavailable preset for one video skips it for all; nothing fits: the smallest total stays.
    attempts.clear();
    auto smallest = VideoToolEngine::prepareNow(
        two, targeted(VideoToolTargetScope::batch, 1000, VideoToolPreset::hd720),
        scripted({{QStringLiteral("a.mp4"), {5000, 3000, 3000}}, {QStringLiteral("b.mp4"), {5000, 0, 3000}}}, &attempts), {}, {});
    // The totals are 10'000 at the highest quality and 6'000 at 720p, with 1080p dropped because b
    // lacks it. Both exceed 1000, so the smaller total wins.
    ASSERT_TRUE(smallest);
    EXPECT_EQ(smallest->results.first().preset, VideoToolPreset::hd720);
    EXPECT_EQ(smallest->outputBytes(), 6000);

    // Without a target: one preset, and over 128 MiB together is the limit; unavailable is final.
    VideoToolOptions plain;
    plain.preset = VideoToolPreset::hd720;
    auto large = VideoToolEngine::prepareNow(
        two, plain, scripted({{QStringLiteral("a.mp4"), {0, 0, 70'000'000}}, {QStringLiteral("b.mp4"), {0, 0, 70'000'000}}}, &attempts),
        {}, {});
    // Each file alone is under 128 MiB, which is 134'217'728 bytes, but the two together make
    // 140'000'000.
    ASSERT_FALSE(large);
    EXPECT_EQ(std::get<VideoToolError>(large.error()).kind, VideoToolError::Kind::limit);
    // Without a target only the size for 720p counts, so the sizes scripted at higher presets do
    // not rescue a.
    auto missing = VideoToolEngine::prepareNow(two, plain, scripted({{QStringLiteral("a.mp4"), {1, 1, 0}}}, &attempts), {}, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(std::get<VideoToolError>(missing.error()).kind, VideoToolError::Kind::unavailable);

    // Two inputs of one root, or nine inputs, convert nothing.
    attempts.clear();
    auto twice = VideoToolEngine::prepareNow({two.first(), two.first()}, plain, scripted({}, &attempts), {}, {});
    // The same input twice shares one root id. It is refused before the converter is called, as
    // the empty log shows.
    EXPECT_FALSE(twice);
    EXPECT_TRUE(attempts.isEmpty());
}

TEST(VideoToolEngineTest, LoadsPreparesAndExportsTheExactPreparedBytesLeavingNoScratch)
{
    const QString folder = talvorn::testing::temporaryFolder();
    const QString scratch = QDir(folder).filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    const QString wide = makeClip(folder, QStringLiteral("Wide.MP4"), QStringLiteral("1280x720"), 1.0, 24);
    const QString upright = testing::turnedCopy(makeClip(folder, QStringLiteral("raw.mov"), QStringLiteral("1280x720"), 1.0, 24),
                                                QStringLiteral("Upright.mov"));
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_FALSE(upright.isEmpty());
    auto engine = std::make_shared<VideoToolEngine>(std::make_shared<FileOpsLinux>(), scratch);

    auto inputs = settled(engine->load({wide, upright}, {}));
    ASSERT_TRUE(inputs) << std::visit([](const auto& e) { return e.message.toStdString(); }, inputs.error());
    ASSERT_EQ(inputs->size(), 2);
    // In the plan's order, by name.
    EXPECT_EQ(inputs->at(0).entry.archivePath, QStringLiteral("Upright.mov"));
    // The file stores 1280x720 with a turn, and the info gives the size as shown, 720x1280.
    EXPECT_EQ(inputs->at(0).info.width, 720);
    EXPECT_EQ(inputs->at(0).info.height, 1280);
    EXPECT_FALSE(QImage::fromData(inputs->at(1).thumbnail, "PNG").isNull());
    EXPECT_TRUE(testing::namesIn(scratch).isEmpty());

    for (const VideoToolFormat format : {VideoToolFormat::mp4, VideoToolFormat::mov}) {
        VideoToolOptions options;
        options.format = format;
        options.preset = VideoToolPreset::sd480;
        auto preview = settled(engine->prepare(*inputs, options, {}));
        ASSERT_TRUE(preview) << std::visit([](const auto& e) { return e.message.toStdString(); }, preview.error());
        EXPECT_TRUE(testing::namesIn(scratch).isEmpty());
        // The portrait clip goes into the box stood on its end, never enlarged.
        EXPECT_EQ(preview->results.at(0).info.width, 360);
        EXPECT_EQ(preview->results.at(0).info.height, 640);
        // Both clips are halved, 1280x720 to 640x360, with the turned one swapping its sides.
        EXPECT_EQ(preview->results.at(1).info.width, 640);
        EXPECT_EQ(preview->results.at(1).info.height, 360);
        // The number is the place in the loaded order, and the source's .MP4 gives way to the
        // chosen format's extension.
        EXPECT_EQ(preview->results.at(1).name, QStringLiteral("02 - Wide.") + fileExtension(format));

        const QString parent = QDir(folder).filePath(QStringLiteral("out-") + fileExtension(format));
        ASSERT_TRUE(QDir().mkpath(parent));
        // Captured once and used for both exports, so the second one fails on the existing Batch
        // folder and not on the parent.
        auto destination = settled(engine->captureDestination(parent));
        ASSERT_TRUE(destination);
        auto output = settled(engine->exportPreview(*preview, *destination, QStringLiteral("Batch"), {}));
        ASSERT_TRUE(output);
        EXPECT_EQ(output->fileCount, 2);
        for (const VideoToolResult& result : preview->results)
            EXPECT_EQ(testing::readAll(QDir(parent).filePath(QStringLiteral("Batch/") + result.name)), result.data);
        // The name is taken now: nothing is created or replaced.
        auto again = settled(engine->exportPreview(*preview, *destination, QStringLiteral("Batch"), {}));
        ASSERT_FALSE(again);
        EXPECT_EQ(std::get<ArchiveError>(again.error()).kind, ArchiveError::Kind::destinationExists);
    }

    // A source replaced after loading stops the export before anything is written.
    VideoToolOptions options;
    options.preset = VideoToolPreset::sd480;
    auto preview = settled(engine->prepare({inputs->at(1)}, options, {}));
    ASSERT_TRUE(preview);
    QFile replaced(wide);
    ASSERT_TRUE(replaced.open(QIODevice::ReadWrite));
    // Overwrites the last byte in place. The length stays the same, so a comparison of sizes alone
    // would not notice the change.
    replaced.seek(replaced.size() - 1);
    replaced.write("!");
    replaced.close();
    const QString parent = QDir(folder).filePath(QStringLiteral("out-changed"));
    ASSERT_TRUE(QDir().mkpath(parent));
    auto destination = settled(engine->captureDestination(parent));
    ASSERT_TRUE(destination);
    auto refused = settled(engine->exportPreview(*preview, *destination, QStringLiteral("Batch"), {}));
    // The preview still holds its finished bytes in memory, yet the export depends on the source
    // being unchanged. Not even the Batch folder is made.
    EXPECT_FALSE(refused);
    EXPECT_TRUE(testing::namesIn(parent).isEmpty());
    EXPECT_FALSE(engine->isBusy());
}

TEST(VideoToolEngineTest, EveryPresetInBothContainersPassesItsOwnInspectionAndCheck)
{
    const QString folder = talvorn::testing::temporaryFolder();
    const QString clip = makeClip(folder, QStringLiteral("clip.mov"), QStringLiteral("1280x720"), 1.0, 30);
    ASSERT_FALSE(clip.isEmpty());
    FileOpsLinux ops;
    // The folder serves as scratch too, so the listing at the end of the test covers the engine's
    // work files.
    auto inputs = VideoToolEngine::loadNow(ops, folder, {clip}, {}, {});
    ASSERT_TRUE(inputs);
    const VideoToolInput& input = inputs->first();
    for (const VideoToolFormat format : {VideoToolFormat::mp4, VideoToolFormat::mov}) {
        for (const VideoToolPreset preset : permittedPresets(VideoToolPreset::sd480)) {
            auto result = VideoToolEngine::convertNow(ops, folder, input, 0, preset, format, {}, {});
            ASSERT_TRUE(result) << rawValue(preset).toStdString() << " "
                                << std::visit([](const auto& e) { return e.message.toStdString(); }, result.error());
            // What the engine checked, checked again from the bytes it kept.
            const QString kept = QDir(folder).filePath(QStringLiteral("kept.") + fileExtension(format));
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(result->data);
            file.close();
            const auto info = VideoToolInspect::inspect(kept);
            ASSERT_TRUE(info);
            EXPECT_EQ(*info, result->info);
            EXPECT_TRUE(verifyConversion(*info, input.info, preset));
            // Presets do not enlarge: the 1280x720 source keeps its width at every preset but
            // 480p.
            EXPECT_EQ(info->width, preset == VideoToolPreset::sd480 ? 640 : 1280);
            EXPECT_EQ(testing::probe(kept, QStringLiteral("v"), QStringLiteral("stream=codec_tag_string")),
                      QStringList{QStringLiteral("codec_tag_string=avc1")});
            QFile::remove(kept);
        }
    }
    EXPECT_EQ(testing::namesIn(folder), QStringList{QStringLiteral("clip.mov")});
}

TEST(VideoToolEngineTest, RefusesWhatItCannotTakeAndASecondJobWhileOneRuns)
{
    const QString folder = talvorn::testing::temporaryFolder();
    const QString clip = makeClip(folder, QStringLiteral("clip.mp4"));
    ASSERT_FALSE(clip.isEmpty());
    // A byte-for-byte copy, so its refusal comes from the name's extension and not the contents.
    QFile::copy(clip, QDir(folder).filePath(QStringLiteral("clip.m4v")));
    // The link leads to a clip that loads fine on its own, so it is the link itself that is
    // refused.
    ASSERT_EQ(::symlink(QFile::encodeName(clip).constData(), QFile::encodeName(QDir(folder).filePath(QStringLiteral("link.mp4"))).constData()), 0);
    QFile empty(QDir(folder).filePath(QStringLiteral("empty.mov")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    auto engine = std::make_shared<VideoToolEngine>(std::make_shared<FileOpsLinux>(), folder);
    const auto kindOf = [&](const QStringList& paths) {
        auto loaded = settled(engine->load(paths, {}));
        EXPECT_FALSE(loaded);
        // A load that wrongly succeeds yields encode, a kind no row below expects.
        return loaded ? VideoToolError::Kind::encode : std::get<VideoToolError>(loaded.error()).kind;
    };
    EXPECT_EQ(kindOf({}), VideoToolError::Kind::limit);
    EXPECT_EQ(kindOf(QStringList(9, clip)), VideoToolError::Kind::limit);
    EXPECT_EQ(kindOf({QDir(folder).filePath(QStringLiteral("clip.m4v"))}), VideoToolError::Kind::unsupported);
    EXPECT_EQ(kindOf({QDir(folder).filePath(QStringLiteral("link.mp4"))}), VideoToolError::Kind::unsupported);
    EXPECT_EQ(kindOf({folder}), VideoToolError::Kind::unsupported);
    EXPECT_EQ(kindOf({empty.fileName()}), VideoToolError::Kind::limit);

    auto inputs = settled(engine->load({clip}, {}));
    ASSERT_TRUE(inputs);
    // A preparation held inside its conversion: a load meanwhile is refused at once, not queued.
    QSemaphore entered;
    QSemaphore release;
    // The converter signals that it has been entered, then waits to be let go. Its 30 s limit
    // keeps a failed test from holding the job for good.
    engine->setConverter([&](const VideoToolInput&, qsizetype, VideoToolPreset, VideoToolFormat, const VideoToolProgress&,
                             const ArchiveCancellation&) -> VideoToolEngine::Outcome<VideoToolResult> {
        entered.release();
        release.tryAcquire(1, 30000);
        return std::unexpected(VideoToolError::encode());
    });
    auto held = engine->prepare(*inputs, VideoToolOptions{}, {});
    ASSERT_TRUE(entered.tryAcquire(1, 30000));
    auto second = engine->load({clip}, {});
    ASSERT_TRUE(second.isFinished()) << "refused without waiting";
    EXPECT_EQ(std::get<VideoToolError>(second.result().error()).kind, VideoToolError::Kind::busy);
    release.release();
    auto ended = settled(held);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(engine->isBusy());
}

TEST(VideoToolEngineTest, AnOutputPastItsLimitOrACancelLeavesNothing)
{
    const QString folder = talvorn::testing::temporaryFolder();
    const QString clip = makeClip(folder, QStringLiteral("clip.mp4"), QStringLiteral("640x480"), 2.0, 24);
    ASSERT_FALSE(clip.isEmpty());
    // The counting writer stops the encode at the limit; the real limit is 128 MiB, the rule the same.
    const QString path = QDir(folder).filePath(QStringLiteral("out.mp4"));
    // The test owns this descriptor and closes it after the encode. O_EXCL makes the open fail if
    // the file is already there, so the size measured below comes from this run alone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    VideoQuickMedia::ClassicEncode encode;
    encode.byteLimit = 4096;
    const auto made = VideoQuickMedia::convertClassic(clip, fd, encode, {});
    ::close(fd);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, VideoQuickFailure::Kind::tooLarge);
    EXPECT_LE(QFileInfo(path).size(), 4096);

    const QString scratch = QDir(folder).filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    auto engine = std::make_shared<VideoToolEngine>(std::make_shared<FileOpsLinux>(), scratch);
    auto inputs = settled(engine->load({clip}, {}));
    ASSERT_TRUE(inputs);
    // Atomic because the callbacks may run on the job's thread while the test waits on its own.
    std::atomic_bool stop = false;
    std::atomic_int reports = 0;
    auto cancelled = settled(engine->prepare(
        *inputs, VideoToolOptions{}, [&](const ArchiveProgress& progress) {
            // Cancelling only once this phase is reported means the job is stopped after it has
            // reached the conversion, not before any work began.
            if (progress.phase == QLatin1String("Converting Video"))
                stop = true;
            ++reports;
        },
        [&] { return stop.load(); }));
    ASSERT_FALSE(cancelled);
    // A cancel arrives as an ArchiveError, the other alternative of the error variant, so it can
    // be told from a video failure.
    EXPECT_TRUE(std::get<ArchiveError>(cancelled.error()).isCancellation());
    EXPECT_GT(reports.load(), 0);
    EXPECT_TRUE(testing::namesIn(scratch).isEmpty());
}

} // namespace
} // namespace talvorn
