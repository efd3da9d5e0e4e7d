/*
 * Checks the rules a recording request must meet before capture starts: permitted rates, durations
 * and window counts, the output size derived from the source size, and the file name derived from
 * typed text. Options are plain values that are filled in, tested with isValid and compared with
 * ==, while the size and name helpers return either a result or an error. The tables sit on the
 * edges of each range, so a changed limit shows up as a failing row.
 */
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace talvorn {
namespace {

using Quality = ScreenRecordingOptions::Quality;

TEST(ScreenRecordingOptionsTest, AcceptsOnlyTheOfferedRatesDurationsAndWindowLists)
{
    struct Case {
        int fps;
        int minutes;
        int hidden;
        int kept;
        bool valid;
    };
    // Rows vary one value from a valid 30 fps, 5 minute request with empty lists. The pairs 60 and
    // 61 minutes, 16 and 17 hidden windows, and 8 and 9 kept windows mark the last accepted value
    // and the first refused one.
    const Case cases[] = {
        {15, 5, 0, 0, true},  {30, 5, 0, 0, true},  {60, 5, 0, 0, true},  {24, 5, 0, 0, false},
        {0, 5, 0, 0, false},  {30, 1, 0, 0, true},  {30, 60, 0, 0, true}, {30, 0, 0, 0, false},
        {30, 61, 0, 0, false}, {30, 5, 16, 0, true}, {30, 5, 17, 0, false}, {30, 5, 0, 8, true},
        {30, 5, 0, 9, false},
    };
    for (const Case& c : cases) {
        ScreenRecordingOptions options;
        options.framesPerSecond = c.fps;
        options.maximumMinutes = c.minutes;
        // Hidden ids start at 1 and kept ids at 100, so no id repeats or appears in both lists and
        // only the counts can decide the result.
        for (int i = 0; i < c.hidden; ++i)
            options.hiddenWindowIDs.append(quint32(i + 1));
        for (int i = 0; i < c.kept; ++i)
            options.keptWindowIDs.append(quint32(i + 100));
        EXPECT_EQ(options.isValid(), c.valid) << c.fps << " fps, " << c.minutes << " min, " << c.hidden << " hidden, "
                                              << c.kept << " kept";
    }
}

TEST(ScreenRecordingOptionsTest, DefaultsAreThoseANewRecordingStartsWith)
{
    const ScreenRecordingOptions options;
    EXPECT_TRUE(options.showsCursor);
    EXPECT_FALSE(options.systemAudio || options.microphone || options.showsClicks);
    EXPECT_EQ(options.framesPerSecond, 30);
    EXPECT_EQ(options.maximumMinutes, 5);
    EXPECT_FALSE(options.region);
    EXPECT_EQ(options.quality, Quality::standard);
    EXPECT_TRUE(options.includesOwnWindows);
    EXPECT_TRUE(options.isValid());

    ScreenRecordingOptions other = options;
    other.region = ScreenshotRegion{0, 0, 10, 10};
    EXPECT_NE(options, other);
    // Starts again from the defaults, so the region set above plays no part in the next
    // comparison. Equality takes the id lists in order: {2, 1} and {1, 2} make different options.
    other = options;
    other.hiddenWindowIDs = {2, 1};
    ScreenRecordingOptions reordered = options;
    reordered.hiddenWindowIDs = {1, 2};
    EXPECT_NE(other, reordered);
}

TEST(ScreenRecordingOptionsTest, QualityRawValuesRoundTripAndOthersGiveNone)
{
    EXPECT_EQ(qualityFromRawValue(qualityRawValue(Quality::high)), Quality::high);
    EXPECT_EQ(qualityFromRawValue(qualityRawValue(Quality::standard)), Quality::standard);
    // Matching is exact, including case, and an unknown or null string gives no value instead of
    // falling back to a default quality.
    EXPECT_FALSE(qualityFromRawValue(QStringLiteral("High")));
    EXPECT_FALSE(qualityFromRawValue(QString()));
}

TEST(ScreenRecordingOptionsTest, OutputSizeFitsTheQualityBoxEvenAndNeverEnlarged)
{
    struct Case {
        Quality quality;
        double width;
        double height;
        int outWidth;
        int outHeight;
    };
    // The picture is scaled down to fit the box with its proportions kept, then each side is
    // rounded down to an even number. For 3024 × 1964 the height sets the scale, 1080 / 1964,
    // which gives a width of about 1662.9 and so 1662. A side never drops below 2: 24000 × 2
    // shrinks to 5120 wide, where the height would be about 0.4. Sources that already fit only
    // lose their odd pixel or fraction, as 1367 × 769 becomes 1366 × 768.
    const Case cases[] = {
        {Quality::standard, 3024, 1964, 1662, 1080}, {Quality::standard, 1920, 1080, 1920, 1080},
        {Quality::standard, 3840, 2160, 1920, 1080}, {Quality::high, 3840, 2160, 3840, 2160},
        {Quality::high, 24000, 2, 5120, 2},          {Quality::standard, 1367, 769, 1366, 768},
        {Quality::standard, 2, 2, 2, 2},             {Quality::standard, 640.9, 480.2, 640, 480},
    };
    for (const Case& c : cases) {
        const auto size = ScreenRecordingOptions::outputSize(c.quality, c.width, c.height);
        ASSERT_TRUE(size) << c.width << " × " << c.height;
        EXPECT_EQ(size->first, c.outWidth) << c.width << " × " << c.height;
        EXPECT_EQ(size->second, c.outHeight) << c.width << " × " << c.height;
    }
    // Sides must be finite and lie between 2 and 24000. The first row fails on width alone and
    // 1.99 on height alone, so both sides are checked, before any rounding.
    const double refused[][2] = {{1, 500}, {24001, 100}, {100, 1.99}, {std::nan(""), 100},
                                 {std::numeric_limits<double>::infinity(), 100}, {-4, 100}};
    for (const auto& side : refused) {
        const auto size = ScreenRecordingOptions::outputSize(Quality::standard, side[0], side[1]);
        ASSERT_FALSE(size) << side[0] << " × " << side[1];
        EXPECT_EQ(size.error(), ScreenRecordingError::invalidOptions());
    }
}

TEST(ScreenRecordingOptionsTest, FileNamesAreTrimmedGivenMp4AndRefusedWhenUnsafe)
{
    struct Case {
        QString typed;
        QString saved; // empty: refused
    };
    // Surrounding whitespace, line breaks included, is trimmed before the extension is looked at.
    // An existing extension is recognised in either case and kept as typed, so Demo.MP4 gains no
    // second one. Two dots become an ordinary name once .mp4 is added, while a slash is refused.
    // The 180-byte limit applies to the name without its extension, so the longest result here is
    // 184 bytes.
    const Case cases[] = {
        {QStringLiteral("Meeting"), QStringLiteral("Meeting.mp4")},
        {QStringLiteral("Meeting.mp4 "), QStringLiteral("Meeting.mp4")},
        {QStringLiteral("\n Demo.MP4\t"), QStringLiteral("Demo.MP4")},
        {QStringLiteral("Screen Recording.mp4"), QStringLiteral("Screen Recording.mp4")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("a/b"), QString()},
        {QStringLiteral("../Demo"), QString()},
        {QStringLiteral(".."), QStringLiteral("...mp4")},
        {QString(180, QLatin1Char('a')), QString(180, QLatin1Char('a')) + QStringLiteral(".mp4")},
        {QString(181, QLatin1Char('a')), QString()},
        // 90 two-byte letters are 180 bytes; one more is past the limit.
        {QString(90, QChar(0x00E9)), QString(90, QChar(0x00E9)) + QStringLiteral(".mp4")},
        {QString(91, QChar(0x00E9)), QString()},
    };
    for (const Case& c : cases) {
        const auto name = validatedRecordingFileName(c.typed);
        if (c.saved.isEmpty()) {
            ASSERT_FALSE(name) << c.typed.toStdString();
            EXPECT_EQ(name.error().kind, ArchiveError::Kind::unsafePath) << c.typed.toStdString();
        } else {
            ASSERT_TRUE(name) << c.typed.toStdString() << ": " << name.error().message.toStdString();
            EXPECT_EQ(*name, c.saved);
        }
    }
}

TEST(ScreenRecordingOptionsTest, EveryErrorHasItsSentence)
{
    using E = ScreenRecordingError;
    // These sentences are compared in full, so rewording a message means changing its row too. The
    // first two also show the caller's detail being appended after the fixed text.
    const std::pair<E, const char*> cases[] = {
        {E::capture(QStringLiteral("The display was removed.")), "Screen capture could not continue: The display was removed."},
        {E::recordingFailed(QStringLiteral("Disk full.")), "The recording could not be finalized: Disk full."},
        {E::unsupported(), "Screen recording needs an X11 desktop session."},
        {E::permission(), "Allow screen recording access in the desktop's settings, then refresh the sources."},
        {E::microphonePermission(), "Allow microphone access before recording with the microphone, or turn Microphone off."},
        {E::sourceChanged(), "The selected display or window changed. Refresh the sources and review your selection again."},
        {E::invalidOptions(), "Choose a valid recording area, 15, 30 or 60 fps, and a duration from 1 to 60 minutes."},
        {E::busy(), "Finish or cancel the current recording first."},
        {E::storage(), "The private recording folder is unavailable, or the disk is almost full. Free up at least 2 GB and try again."},
        {E::tooManyDrafts(), "Ten recording drafts need review. Open the recovery folder and move or remove unneeded drafts before recording again."},
        {E::invalidMedia(), "The recording could not be verified as a complete MP4. Its draft has been kept for review."},
        {E::tooLarge(), "This recording is larger than TALVORN can check and save. Its draft has been kept for review."},
        {E::changed(), "The recording files changed. They were kept for review."},
    };
    for (const auto& [error, sentence] : cases)
        EXPECT_EQ(error.message.toStdString(), sentence);
    // A failure can also hold an archive error, whose message must come through unchanged.
    EXPECT_EQ(messageOf(ScreenRecordingFailure(ArchiveError::unsafePath(QStringLiteral("x")))),
              ArchiveError::unsafePath(QStringLiteral("x")).message);
}

} // namespace
} // namespace talvorn
