/*
 * Checks the plain records behind video preparation without reading any media: option limits,
 * batch limits, the comparison of a converted clip with its source, prepared file names and the
 * stored tracking choice. `clip` and `sized` build records that agree with themselves, and a test
 * then changes a value or two to cross one limit. Refusals are compared by error kind or exact
 * wording, so rewording a message means changing it here too.
 */
#include "TALVORN/files/video/VideoToolRecords.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Fills VideoToolInfo by position, so reordering its fields changes what these numbers mean. The
// video starts at 0 and lasts the whole duration. Sound, when there are channels, covers the same
// span; with 0 channels the audio fields stay empty.
VideoToolInfo clip(double width, double height, double duration = 10, double rate = 30, qint64 channels = 2)
{
    VideoToolInfo info{width, height, duration, rate, channels, std::nullopt, 0, duration, std::nullopt, std::nullopt};
    if (channels > 0) {
        info.audioSampleRate = 48000;
        info.audioStart = 0;
        info.audioDuration = duration;
    }
    return info;
}

// Each result gets a fresh root id but the same default name, so a batch built from these differs
// by input and not by name.
VideoToolResult sized(qint64 bytes, const QString& name = QStringLiteral("01 - a.mp4"))
{
    VideoToolResult result;
    result.input.root.id = QUuid::createUuid();
    result.name = name;
    result.data = QByteArray(bytes, 'x');
    return result;
}

TEST(VideoToolRecordsTest, OptionsValidateTheirTargetAndGiveItInDecimalBytes)
{
    // `message` is the expected complaint, empty for valid options. `bytes` is the expected
    // target, empty when the target is off or refused.
    struct Case {
        bool on;
        qint64 megabytes;
        std::optional<qint64> exact;
        std::optional<QString> message;
        std::optional<qint64> bytes;
    };
    const QString megabyteText = QStringLiteral("Choose a target from 1 to 128 MB.");
    const QString exactText = QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    // While the target is on, an exact value wins over the megabytes: 10 MB with an exact 1000
    // gives 1000 bytes, not 10,000,000. KB and MB count in thousands, so the exact range is 1,000
    // to 128,000,000 bytes, and 999 and 128,000,001 sit just outside it.
    const Case cases[] = {
        {false, 0, std::nullopt, megabyteText, std::nullopt},
        {true, 999, 999, exactText, std::nullopt},
        {true, 10, 128'000'001, exactText, std::nullopt},
        {true, 10, 1000, std::nullopt, 1000},
        {true, 10, 128'000'000, std::nullopt, 128'000'000},
        // Off, the exact value is ignored and the megabytes are still checked.
        {false, 10, 5, std::nullopt, std::nullopt},
        {true, 128, std::nullopt, std::nullopt, 128'000'000},
        {true, 129, std::nullopt, megabyteText, std::nullopt},
    };
    for (const Case& c : cases) {
        VideoToolOptions options;
        options.targetEnabled = c.on;
        options.targetMegabytes = c.megabytes;
        options.targetDecimalBytes = c.exact;
        EXPECT_EQ(options.validationMessage(), c.message) << c.megabytes;
        EXPECT_EQ(options.targetBytes(), c.bytes) << c.megabytes;
    }
    // The list runs from `highest` down to the preset asked about, and the comparison covers its
    // order too.
    EXPECT_EQ(permittedPresets(VideoToolPreset::sd480),
              (QList<VideoToolPreset>{VideoToolPreset::highest, VideoToolPreset::hd1080, VideoToolPreset::hd720,
                                      VideoToolPreset::sd480}));
    EXPECT_EQ(permittedPresets(VideoToolPreset::highest), QList<VideoToolPreset>{VideoToolPreset::highest});
}

TEST(VideoToolRecordsTest, ABatchFitsWithinItsCountsSizesAndTarget)
{
    VideoToolPreview preview;
    preview.options.targetEnabled = true;
    preview.options.targetDecimalBytes = 10'000'000;
    // Each result stays under the 10,000,000 byte target, which is enough until the scope becomes
    // the batch; then the sum of 12,000,000 counts.
    preview.results = {sized(6'000'000), sized(6'000'000)};
    EXPECT_TRUE(preview.fitsLimits());
    preview.options.targetScope = VideoToolTargetScope::batch;
    EXPECT_FALSE(preview.fitsLimits());

    VideoToolPreview loose;
    EXPECT_FALSE(loose.fitsLimits()) << "no results";
    loose.results = {sized(1), sized(0)};
    EXPECT_FALSE(loose.fitsLimits()) << "an empty result";
    // 128 MiB is 134,217,728 bytes: either result passes alone, but together they hold
    // 140,000,000.
    loose.results = {sized(70'000'000), sized(70'000'000)};
    EXPECT_FALSE(loose.fitsLimits()) << "over 128 MiB together";
    loose.results.clear();
    // Ten bytes each keeps the size far from its limit, so only the count can refuse nine, and
    // eight fit.
    for (int i = 0; i < 9; ++i)
        loose.results.append(sized(10));
    EXPECT_FALSE(loose.fitsLimits()) << "nine results";
    loose.results.removeLast();
    EXPECT_TRUE(loose.fitsLimits());
    loose.options.targetMegabytes = 0;
    EXPECT_FALSE(loose.fitsLimits()) << "invalid options never fit";
}

TEST(VideoToolRecordsTest, AConversionKeepsTimingSoundAspectAndThePresetsResolution)
{
    const VideoToolInfo source = clip(1920, 1080);
    EXPECT_TRUE(verifyConversion(clip(1280, 720), source, VideoToolPreset::hd720));
    EXPECT_TRUE(verifyConversion(clip(1279, 720), source, VideoToolPreset::hd720));
    // A portrait clip 1920 high passes the 1080 preset, so the preset does not simply cap the
    // height.
    EXPECT_TRUE(verifyConversion(clip(1080, 1920), clip(1080, 1920), VideoToolPreset::hd1080));
    EXPECT_TRUE(verifyConversion(clip(1282, 722), clip(1280, 720), VideoToolPreset::highest));

    // Returns an empty text when the conversion was wrongly accepted, because reading error() from
    // an expected that holds a value is undefined.
    const auto detail = [&](const VideoToolInfo& output, const VideoToolInfo& from, VideoToolPreset preset) {
        const auto checked = verifyConversion(output, from, preset);
        EXPECT_FALSE(checked);
        return checked ? QString() : checked.error().reason;
    };
    EXPECT_EQ(detail(clip(1920, 1090), source, VideoToolPreset::highest),
              QStringLiteral("frame dimensions changed from 1920.0 × 1080.0 to 1920.0 × 1090.0 outside the permitted scaling"));
    EXPECT_EQ(detail(clip(1920, 1080), source, VideoToolPreset::hd720), QStringLiteral("the output exceeds the selected resolution"));
    EXPECT_EQ(detail(clip(1280, 720, 10, 30, 1), source, VideoToolPreset::hd720),
              QStringLiteral("timing or audio channels changed (duration 10.0 → 10.0, video start 0.0 → 0.0, video duration "
                             "10.0 → 10.0, channels 2 → 1)"));
    VideoToolInfo late = clip(1280, 720);
    // The sound still ends at 10.0 (0.3 + 9.7), so only its late start and shorter length give it
    // away.
    late.audioStart = 0.3;
    late.audioDuration = 9.7;
    EXPECT_EQ(detail(late, source, VideoToolPreset::hd720), QStringLiteral("audio timing changed"));

    // The tolerance is two frames, from a tenth to a fifth of a second.
    VideoToolInfo slow = clip(640, 360, 10, 5);
    // At 5 frames a second two frames last 0.4 s, which is capped at 0.2, so 0.19 s more passes.
    // All three durations move together to keep sound and picture aligned.
    VideoToolInfo longer = slow;
    longer.duration = longer.videoDuration = 10.19;
    longer.audioDuration = 10.19;
    EXPECT_TRUE(verifyConversion(longer, slow, VideoToolPreset::sd480));
    VideoToolInfo fast = clip(640, 360, 10, 30);
    // At 30 frames a second two frames last about 0.067 s, which is raised to 0.1, so 0.12 s more
    // is refused.
    VideoToolInfo drift = fast;
    drift.duration = drift.videoDuration = 10.12;
    drift.audioDuration = 10.12;
    EXPECT_FALSE(verifyConversion(drift, fast, VideoToolPreset::sd480));
    // The output's own limits come first.
    EXPECT_EQ(verifyConversion(clip(4097, 100), source, VideoToolPreset::highest).error().kind, VideoToolError::Kind::limit);
}

TEST(VideoToolRecordsTest, PreparedNamesAreNumberedShortenedAndSafe)
{
    EXPECT_EQ(preparedVideoName(QStringLiteral("clips/Trip.MOV"), 1, VideoToolFormat::mp4).value(), QStringLiteral("01 - Trip.mp4"));
    EXPECT_EQ(preparedVideoName(QStringLiteral("Trip.mp4"), 8, VideoToolFormat::mov).value(), QStringLiteral("08 - Trip.mov"));
    const auto tenth = preparedVideoName(QStringLiteral("Trip.mp4"), 10, VideoToolFormat::mp4);
    ASSERT_FALSE(tenth);
    EXPECT_EQ(std::get<VideoToolError>(tenth.error()).kind, VideoToolError::Kind::limit);
    const QString letters(200, QLatin1Char('a'));
    EXPECT_EQ(preparedVideoName(letters + QStringLiteral(".mp4"), 1, VideoToolFormat::mp4).value(),
              QStringLiteral("01 - ") + QString(180, QLatin1Char('a')) + QStringLiteral(".mp4"));
    // The cut counts UTF-8 bytes, not characters: 60 of these signs fill the same 180 bytes as the
    // 180 letters above.
    const QString wide(100, QChar(0x20AC)); // three bytes each
    EXPECT_EQ(preparedVideoName(wide + QStringLiteral(".mov"), 2, VideoToolFormat::mp4).value(),
              QStringLiteral("02 - ") + QString(60, QChar(0x20AC)) + QStringLiteral(".mp4"));
    // A name the output layer would refuse never becomes a prepared name.
    EXPECT_FALSE(preparedVideoName(QStringLiteral("a:b.mp4"), 1, VideoToolFormat::mp4));
}

TEST(VideoToolRecordsTest, TheTrackingChoiceReadsOnlyItsOwnCompleteRecord)
{
    const VideoPreparationPreferences on{1, true, true};
    EXPECT_EQ(VideoPreparationPreferences::decode(on.encoded()), on);
    EXPECT_FALSE(VideoPreparationPreferences::decode(R"({"version":2,"enabled":true,"keepAwake":false})"));
    EXPECT_FALSE(VideoPreparationPreferences::decode(R"({"version":1,"enabled":true})"));
    EXPECT_FALSE(VideoPreparationPreferences::decode(R"({"version":1,"enabled":"yes","keepAwake":false})"));
    // Trailing spaces are valid JSON, so the padded record still reads as complete and only its
    // 5000 bytes can refuse it.
    QByteArray large = R"({"version":1,"enabled":true,"keepAwake":false})";
    large += QByteArray(5000 - large.size(), ' ');
    EXPECT_FALSE(VideoPreparationPreferences::decode(large));
}

} // namespace
} // namespace talvorn
