/*
 * Checks the plain records behind the image tools, without touching any picture file: options with
 * their validation, targets and stored form, the choice of output format, error texts, and results
 * judged against a target. The set of writable types is passed in as an argument, so nearly all
 * results are independent of the image plugins installed. Most tests start from default options
 * and change a few fields, then look at both sides of a bound.
 */
#include "TALVORN/output/ImageToolError.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Has a writer type for every concrete format, so nothing has to fall back. GIF is left out, as it
// is not among the output formats.
const QSet<QString> everything{QStringLiteral("public.jpeg"), QStringLiteral("public.png"),
                               QStringLiteral("public.heic"), QStringLiteral("public.avif"),
                               QStringLiteral("org.webmproject.webp"), QStringLiteral("public.tiff")};
// The smaller set leaves HEIC, AVIF, WebP and TIFF without a writer, which brings out the
// fallbacks and the refusals.
const QSet<QString> jpegAndPng{QStringLiteral("public.jpeg"), QStringLiteral("public.png")};

// An empty message means that the options are valid. The label is printed when a case fails, since
// the table itself gives no hint which row it was.
struct ValidationCase {
    const char* label;
    ImageToolOptions options;
    std::optional<QString> message;
};

// Applies the change to fresh default options, so a case spells out only what differs from them.
// The auto parameter takes any callable, including the generic lambdas below.
ImageToolOptions with(auto change)
{
    ImageToolOptions options;
    change(options);
    return options;
}

TEST(ImageToolOptionsTest, ValidationReportsTheFirstBrokenRuleAtEveryBound)
{
    const QString quality = QStringLiteral("Quality must be between 10 and 100.");
    const QString edge = QStringLiteral("The longest edge must be 0 (original size) or 1–24,000 pixels.");
    const QString decimal = QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    const QString kib = QStringLiteral("The target must be 1–131,072 KiB.");
    const QString webp = QStringLiteral("TALVORN can't save WebP pictures. Choose another format.");
    // Bounds come in pairs, such as quality 9 refused and 10 accepted. Where quality 5 meets an
    // unwritable format, the quality message must win, which fixes the order of the rules. The two
    // targets differ while the target is off: a decimal size of 5 is ignored, but 0 KiB is still
    // refused.
    const ValidationCase cases[] = {
        {"defaults", {}, std::nullopt},
        {"quality 9", with([](auto& o) { o.quality = 9; }), quality},
        {"quality 101", with([](auto& o) { o.quality = 101; }), quality},
        {"quality 10", with([](auto& o) { o.quality = 10; }), std::nullopt},
        {"quality 100", with([](auto& o) { o.quality = 100; }), std::nullopt},
        {"format not writable", with([](auto& o) { o.format = ImageToolFormat::webp; }), webp},
        {"quality before format", with([](auto& o) { o.quality = 5; o.format = ImageToolFormat::webp; }), quality},
        {"edge -1", with([](auto& o) { o.maximumEdge = -1; }), edge},
        {"edge 24001", with([](auto& o) { o.maximumEdge = 24'001; }), edge},
        {"edge 0 and 24000", with([](auto& o) { o.maximumEdge = 24'000; }), std::nullopt},
        {"decimal ignored while off", with([](auto& o) { o.targetDecimalBytes = 5; }), std::nullopt},
        {"KiB checked while off", with([](auto& o) { o.targetKiB = 0; }), kib},
        {"decimal 999 while on", with([](auto& o) { o.targetEnabled = true; o.targetDecimalBytes = 999; }), decimal},
        {"decimal 1000", with([](auto& o) { o.targetEnabled = true; o.targetDecimalBytes = 1000; }), std::nullopt},
        {"decimal 128e6", with([](auto& o) { o.targetEnabled = true; o.targetDecimalBytes = 128'000'000; }),
         std::nullopt},
        {"KiB 131073", with([](auto& o) { o.targetKiB = 131'073; }), kib},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.options.validationMessage(jpegAndPng), c.message) << c.label;
}

TEST(ImageToolOptionsTest, PerImageTargetAndAcceptedSizes)
{
    ImageToolOptions on = with([](auto& o) { o.targetEnabled = true; });
    // No decimal size is set, so the default of 10,240 KiB counts: 10,240 × 1,024 = 10,485,760
    // bytes.
    EXPECT_EQ(on.perImageTargetBytes(jpegAndPng), 10'485'760);
    // A decimal size takes precedence over the KiB value, which still holds its default here.
    EXPECT_EQ(with([](auto& o) { o.targetEnabled = true; o.targetDecimalBytes = 500'000; })
                  .perImageTargetBytes(jpegAndPng),
              500'000);
    EXPECT_EQ(with([](auto& o) { o.targetEnabled = true; o.targetKiB = 131'072; }).perImageTargetBytes(jpegAndPng),
              134'217'728);
    // No target per image exists in three cases: the target is off, it applies to the whole batch,
    // or the options themselves are invalid.
    EXPECT_FALSE(ImageToolOptions{}.perImageTargetBytes(jpegAndPng));
    EXPECT_FALSE(with([](auto& o) { o.targetEnabled = true; o.targetScope = ImageTargetScope::batch; })
                     .perImageTargetBytes(jpegAndPng));
    EXPECT_FALSE(with([](auto& o) { o.targetEnabled = true; o.quality = 5; }).perImageTargetBytes(jpegAndPng));

    const ImageToolOptions off;
    EXPECT_FALSE(off.acceptsSizes({}, jpegAndPng));
    // 40 sizes are the most that pass. Ten bytes each keeps the sum tiny, so only the count can be
    // the reason.
    EXPECT_FALSE(off.acceptsSizes(QList<qint64>(41, 10), jpegAndPng));
    EXPECT_TRUE(off.acceptsSizes(QList<qint64>(40, 10), jpegAndPng));
    // Even without a target a single picture may have at most 134,217,728 bytes, which is 128 ×
    // 1,024 × 1,024; one byte more is refused, and so is an empty one.
    EXPECT_FALSE(off.acceptsSizes({134'217'729}, jpegAndPng));
    EXPECT_TRUE(off.acceptsSizes({134'217'728}, jpegAndPng));
    EXPECT_FALSE(off.acceptsSizes({0}, jpegAndPng));
    // Each size is below the limit for one picture, so it is their sum of 300,000,000 bytes that
    // is refused.
    EXPECT_FALSE(off.acceptsSizes({100'000'000, 100'000'000, 100'000'000}, jpegAndPng));
    EXPECT_FALSE(with([](auto& o) { o.quality = 5; }).acceptsSizes({10}, jpegAndPng));

    EXPECT_TRUE(on.acceptsSizes({10'485'760, 10'485'760}, jpegAndPng));
    EXPECT_FALSE(on.acceptsSizes({10'485'761}, jpegAndPng));
    // The same 10,485,760 bytes now have to hold both pictures. Two of that size add up to
    // 20,971,520 and fail, while two halves of 5,242,880 meet the target exactly and pass.
    on.targetScope = ImageTargetScope::batch;
    EXPECT_FALSE(on.acceptsSizes({10'485'760, 10'485'760}, jpegAndPng));
    EXPECT_TRUE(on.acceptsSizes({5'242'880, 5'242'880}, jpegAndPng));
}

TEST(ImageToolOptionsTest, StoredFormRoundTripsAndRefusesAnythingIncompleteOrUnknown)
{
    // Every field is moved off its default, so one that is lost in encoding or decoding would come
    // back as the default and break the equality.
    const ImageToolOptions changed = with([](auto& o) {
        o.format = ImageToolFormat::png;
        o.quality = 60;
        o.maximumEdge = 2000;
        o.background = ImageToolBackground::white;
        o.targetEnabled = true;
        o.targetKiB = 300;
        o.targetDecimalBytes = 340'000;
        o.targetScope = ImageTargetScope::batch;
    });
    EXPECT_EQ(ImageToolOptions::decode(changed.encoded()), changed);
    EXPECT_EQ(ImageToolOptions::decode(ImageToolOptions{}.encoded()), ImageToolOptions{});
    // An unset size is left out of the stored form altogether.
    EXPECT_FALSE(ImageToolOptions{}.encoded().contains("targetDecimalBytes"));

    // Holds the keys that must be present, without the braces, so that each check can append
    // optional keys before closing the object. The values are the defaults.
    const QByteArray required = R"("format":"JPEG","quality":85,"maximumEdge":0,"background":"Preserve Transparency",)"
                                R"("targetEnabled":false,"targetKiB":10240)";
    const auto minimal = ImageToolOptions::decode("{" + required + "}");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->targetScope, ImageTargetScope::each);
    EXPECT_FALSE(minimal->targetDecimalBytes);
    // A null in an optional key counts the same as a missing key.
    EXPECT_EQ(ImageToolOptions::decode("{" + required + R"(,"targetScope":null,"targetDecimalBytes":null})"),
              ImageToolOptions{});

    // Each text breaks one thing: the quality is missing, a title stands where the stored name
    // belongs, a number is fractional or quoted, a 0 stands for false, a background or scope is
    // unknown, or the whole is no JSON object. Nothing is repaired or filled in; one bad field
    // refuses the entire record.
    const char* refused[] = {
        R"({"maximumEdge":0,"format":"JPEG","background":"Preserve Transparency","targetEnabled":false,"targetKiB":1})",
        R"({"format":"Keep format","quality":85,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":1})",
        R"({"format":"JPEG","quality":85.5,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":1})",
        R"({"format":"JPEG","quality":"85","maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":1})",
        R"({"format":"JPEG","quality":85,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":0,"targetKiB":1})",
        R"({"format":"JPEG","quality":85,"maximumEdge":0,"background":"preserve","targetEnabled":false,"targetKiB":1})",
        R"({"format":"JPEG","quality":85,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":1,"targetScope":"all"})",
        R"({"format":"JPEG","quality":85,"maximumEdge":0,"background":"Preserve Transparency","targetEnabled":false,"targetKiB":1,"targetDecimalBytes":"5"})",
        "[]",
        "not json",
    };
    for (const char* text : refused)
        EXPECT_FALSE(ImageToolOptions::decode(text)) << text;
}

TEST(ImageToolOptionsTest, StartsFromDefaultsUnlessTheStoredRecordIsSmallDecodableAndValid)
{
    const ImageToolOptions stored = with([](auto& o) { o.quality = 50; });
    EXPECT_EQ(ImageToolOptions::fromStored(stored.encoded(), jpegAndPng), stored);
    EXPECT_EQ(ImageToolOptions::fromStored(std::nullopt, jpegAndPng), ImageToolOptions{});
    // This record decodes without trouble but fails validation. The defaults replace it as a
    // whole, not just the bad quality.
    EXPECT_EQ(ImageToolOptions::fromStored(with([](auto& o) { o.quality = 5; }).encoded(), jpegAndPng),
              ImageToolOptions{});
    // AVIF is a known format, yet it can't be written with this set. A record stored where more
    // writers were present thus falls back to the defaults.
    EXPECT_EQ(ImageToolOptions::fromStored(with([](auto& o) { o.format = ImageToolFormat::avif; }).encoded(),
                                           jpegAndPng),
              ImageToolOptions{});
    QByteArray padded = stored.encoded();
    // Position 1 is just behind the opening brace, where JSON allows white space. The record keeps
    // its meaning but is now longer than maximumStoredBytes, so size alone decides the refusal
    // below.
    padded.insert(1, QByteArray(ImageToolOptions::maximumStoredBytes, ' '));
    ASSERT_TRUE(ImageToolOptions::decode(padded)) << "white space alone still decodes";
    EXPECT_EQ(ImageToolOptions::fromStored(padded, jpegAndPng), ImageToolOptions{});
}

TEST(ImageToolFormatTest, KeepFormatResolutionAndTheOfferedFormats)
{
    using F = ImageToolFormat;
    // A format that can be written is kept. Otherwise the second argument picks the fallback: PNG
    // for true, JPEG for false.
    EXPECT_EQ(outputImageToolFormat("public.heif", false, everything), F::heic);
    EXPECT_EQ(outputImageToolFormat("public.heif", true, jpegAndPng), F::png);
    EXPECT_EQ(outputImageToolFormat("public.heif", false, jpegAndPng), F::jpeg);
    EXPECT_EQ(outputImageToolFormat("org.webmproject.webp", true, jpegAndPng), F::png);
    EXPECT_EQ(outputImageToolFormat("org.webmproject.webp", false, jpegAndPng), F::jpeg);
    EXPECT_EQ(outputImageToolFormat("org.webmproject.webp", false, everything), F::webp);
    EXPECT_EQ(outputImageToolFormat("public.tiff", false, everything), F::tiff);
    EXPECT_EQ(outputImageToolFormat("com.compuserve.gif", true, everything), F::png);
    EXPECT_EQ(outputImageToolFormat("public.png", false, {}), F::jpeg) << "PNG and JPEG fallbacks are not checked";

    EXPECT_EQ(availableImageToolFormats(jpegAndPng), (QList<F>{F::original, F::jpeg, F::png}));
    EXPECT_EQ(availableImageToolFormats(everything), allImageToolFormats());
    // Keeping the format is offered even when no writer is known, as it names no type that could
    // be looked up.
    EXPECT_EQ(availableImageToolFormats({}), QList<F>{F::original});

    // Guards the stored names: each format must be found again from its own raw value. The match
    // is exact, so a lower case "webp" is not accepted.
    for (const F format : allImageToolFormats())
        EXPECT_EQ(imageToolFormatFromRawValue(rawValue(format)), format);
    EXPECT_FALSE(imageToolFormatFromRawValue("webp"));
    EXPECT_EQ(title(F::original), "Keep format");
    EXPECT_FALSE(typeIdentifier(F::original));
    EXPECT_EQ(rawValue(ImageToolBackground::black), "Flatten on Black");
    EXPECT_EQ(imageTargetScopeFromRawValue("batch"), ImageTargetScope::batch);

    // The writers installed here: Qt's own always write JPEG, PNG and TIFF.
    EXPECT_TRUE(writableImageTypes().contains("public.jpeg"));
    EXPECT_TRUE(writableImageTypes().contains("public.png"));
    EXPECT_TRUE(isEncodable(F::original, {}));
}

TEST(ImageToolErrorTest, AnItemNamesAtMost180CharactersBeforeItsMessage)
{
    const QString longName = QString(200, QLatin1Char('a'));
    EXPECT_EQ(ImageToolError::item(longName, "Broken.").message, QString(180, QLatin1Char('a')) + ": Broken.");
    EXPECT_EQ(ImageToolError::item("Cat.png", ImageToolError::decode().message).message,
              "Cat.png: This image could not be fully decoded. It may be damaged or still downloading.");
    // An accented letter written as two code points counts once and is never split.
    const QString accented = QString(179, QLatin1Char('b')) + QStringLiteral("e\u0301") + QStringLiteral("tail");
    EXPECT_EQ(ImageToolError::item(accented, "x").message, QString(179, QLatin1Char('b')) + QStringLiteral("e\u0301: x"));
    EXPECT_EQ(ImageToolError::item("n", "m").kind, ImageToolError::Kind::item);
}

TEST(ImageToolResultTest, TargetsAreJudgedOnTheBytesAndThePreviewsOwnOptions)
{
    ImageToolResult result;
    result.data = QByteArray(1000, 'x');
    EXPECT_TRUE(result.meetsTarget());
    // Reaching the target exactly still meets it: 1,000 bytes pass at 1,000 and fail at 999.
    result.targetBytes = 1000;
    EXPECT_TRUE(result.meetsTarget());
    result.targetBytes = 999;
    EXPECT_FALSE(result.meetsTarget());

    ImageToolPreview preview;
    preview.options.targetEnabled = true;
    preview.options.targetDecimalBytes = 1500;
    preview.options.targetScope = ImageTargetScope::batch;
    // Both results still carry their own target of 999 bytes and miss it. The preview goes by its
    // options instead: as a batch 2,000 bytes exceed 1,500, but judged singly each 1,000 fits.
    preview.results = {result, result};
    EXPECT_EQ(preview.totalBytes(), 2000);
    EXPECT_FALSE(preview.meetsTarget(jpegAndPng));
    preview.options.targetScope = ImageTargetScope::each;
    EXPECT_TRUE(preview.meetsTarget(jpegAndPng));
    preview.results.clear();
    EXPECT_FALSE(preview.meetsTarget(jpegAndPng)) << "an empty preview is never exportable";
}

} // namespace
} // namespace talvorn
