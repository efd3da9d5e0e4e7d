/*
 * Pins the plain value rules of the PDF tools: how typed page ranges, output names, size targets
 * and page lists are accepted or refused. Nothing here touches files or the engine; each test
 * fills records by hand or calls a free function. Refusals are checked by error kind or message as
 * well as by the missing value, because the user gets to read that text.
 */
#include "TALVORN/files/pdf/PDFToolRecords.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(PDFToolRecordsTest, PagePositionsFollowTheTypedOrderWithinTheCount)
{
    struct Case {
        QString text;
        int count;
        // Empty when the text must be refused.
        std::optional<QList<int>> positions;
    };
    // Zero-based positions 0 to 199, the expected result of typing "1-200".
    QList<int> all;
    for (int i = 0; i < 200; ++i)
        all.append(i);
    // Typed positions count from 1 and results from 0, so "3, 1-2, 3" gives 2, 0, 1, 2: order and
    // repeats are kept. A reversed range is refused, not swapped. The limit of 200 holds twice,
    // for the page count (201 fails even for "1") and for the result ("1-200, 1" would give 201).
    // Outer spaces are ignored, yet 2,048 of them after a valid "1" make the text too long.
    const QList<Case> cases = {
        {QStringLiteral("1–3, 5"), 5, QList<int>{0, 1, 2, 4}},
        {QStringLiteral("1-3,5"), 5, QList<int>{0, 1, 2, 4}},
        {QStringLiteral("  2 \n"), 5, QList<int>{1}},
        {QStringLiteral("5-5"), 5, QList<int>{4}},
        {QStringLiteral("3, 1-2, 3"), 5, QList<int>{2, 0, 1, 2}},
        {QStringLiteral("007"), 7, QList<int>{6}},
        {QStringLiteral("3-1"), 5, std::nullopt},
        {QStringLiteral("0"), 5, std::nullopt},
        {QStringLiteral("6"), 5, std::nullopt},
        {QStringLiteral("+2"), 5, std::nullopt},
        {QStringLiteral("1-"), 5, std::nullopt},
        {QStringLiteral("-2"), 5, std::nullopt},
        {QStringLiteral("1-2-3"), 5, std::nullopt},
        {QStringLiteral("1,,2"), 5, std::nullopt},
        {QString(), 5, std::nullopt},
        {QStringLiteral(","), 5, std::nullopt},
        {QStringLiteral("99999999999999999999"), 5, std::nullopt},
        {QStringLiteral("1-200"), 200, all},
        {QStringLiteral("1-200, 1"), 200, std::nullopt},
        {QStringLiteral("1"), 0, std::nullopt},
        {QStringLiteral("1"), 201, std::nullopt},
        {QStringLiteral("1") + QString(2048, QLatin1Char(' ')), 5, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parsePDFPageRange(c.text, c.count);
        if (c.positions) {
            // Only the first 40 characters are printed, since one case is over 2,000 characters
            // long.
            ASSERT_TRUE(parsed) << c.text.left(40).toStdString();
            EXPECT_EQ(*parsed, *c.positions) << c.text.left(40).toStdString();
        } else {
            ASSERT_FALSE(parsed) << c.text.left(40).toStdString();
            EXPECT_EQ(parsed.error().kind, PDFToolError::Kind::range);
            EXPECT_TRUE(parsed.error().message.startsWith(QStringLiteral("Enter page positions from the current order")));
        }
    }
}

TEST(PDFToolRecordsTest, OutputNamesGainTheirEndingOrAreRefused)
{
    EXPECT_EQ(validatedPDFFileName(QStringLiteral("Report")).value(), QStringLiteral("Report.pdf"));
    // The ending is recognised in any case and left as typed, so no second ".pdf" is added.
    EXPECT_EQ(validatedPDFFileName(QStringLiteral("Report.PDF")).value(), QStringLiteral("Report.PDF"));
    for (const QString& bad : {QStringLiteral("Report."), QStringLiteral(" Report"), QStringLiteral("Report "),
                               QStringLiteral("a/b"), QString(), QStringLiteral(".."), QStringLiteral("._Report"),
                               QStringLiteral("a\\b")}) {
        const auto name = validatedPDFFileName(bad);
        ASSERT_FALSE(name) << bad.toStdString();
        EXPECT_EQ(name.error().message,
                  QStringLiteral("Use one new PDF filename without slashes, reserved names, or a trailing space or period."));
    }
}

TEST(PDFToolRecordsTest, OptionsTargetsAndSavings)
{
    PDFToolOptions options;
    EXPECT_TRUE(options.isValid());
    EXPECT_FALSE(options.targetBytes());
    options.targetMegabytes = 0;
    EXPECT_FALSE(options.isValid()); // the megabyte bound holds while the target is off
    // Starts from defaults again, so that the zero megabytes above cannot be what makes the next
    // options invalid.
    options = {};
    options.targetEnabled = true;
    // One below the smallest accepted target. Invalid options also yield no target bytes, so a
    // caller cannot pick up an unusable limit.
    options.targetDecimalBytes = 999;
    EXPECT_FALSE(options.isValid());
    EXPECT_FALSE(options.targetBytes());
    options.targetDecimalBytes = 1000;
    EXPECT_TRUE(options.isValid());
    EXPECT_EQ(options.targetBytes(), 1000);
    // The exact byte target wins over the megabyte field while it is set. Once cleared, megabytes
    // count, at 1,000,000 bytes each.
    options.targetDecimalBytes.reset();
    options.targetMegabytes = 128;
    EXPECT_EQ(options.targetBytes(), 128'000'000);

    PDFToolPreview preview;
    preview.options.targetEnabled = true;
    preview.options.targetMegabytes = 1;
    // Exactly one megabyte still meets the target and one byte more misses it. With the target
    // off, any size passes.
    preview.data = QByteArray(1'000'000, 'x');
    EXPECT_TRUE(preview.meetsTarget());
    preview.data.append('x');
    EXPECT_FALSE(preview.meetsTarget());
    preview.options.targetEnabled = false;
    EXPECT_TRUE(preview.meetsTarget());

    preview.data = QByteArray(600, 'x');
    preview.unoptimizedBytes = 1000;
    // 600 of 1,000 bytes remain, so 40 percent is saved. Against 500 bytes the same data has
    // grown, and the figure goes negative instead of stopping at zero.
    EXPECT_DOUBLE_EQ(preview.savedPercent(), 40.0);
    preview.unoptimizedBytes = 500;
    EXPECT_LT(preview.savedPercent(), 0.0);

    // Attempts run from the gentlest quality up to the requested one and never past it.
    EXPECT_EQ(attemptOrder(PDFToolQuality::screen),
              (QList<PDFToolQuality>{PDFToolQuality::original, PDFToolQuality::jpeg, PDFToolQuality::screen}));
    EXPECT_EQ(attemptOrder(PDFToolQuality::original), QList<PDFToolQuality>{PDFToolQuality::original});
    EXPECT_EQ(pdfToolQualityFromRawValue(QStringLiteral("jpeg")), PDFToolQuality::jpeg);
    EXPECT_FALSE(pdfToolQualityFromRawValue(QStringLiteral("JPEG")));
}

TEST(PDFToolRecordsTest, PageListsAreCheckedAndItemNamesCut)
{
    // Each call draws new ids, so pages made separately never count as duplicates.
    const auto page = [](int turn, QByteArray data = QByteArray("x")) {
        return PDFToolPage{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("a.pdf"), 0, 10, 10, 0, data, {}, turn};
    };
    EXPECT_TRUE(validatePDFPages({page(0), page(270)}));
    QList<PDFToolPage> many;
    for (int i = 0; i < 201; ++i)
        many.append(page(0));
    const PDFToolPage same = page(0);
    // In turn: no pages, one more than the 200 allowed, the same page twice, a turn that is not a
    // quarter step, a full turn (270 is accepted, 360 is not), and a page without data.
    for (const QList<PDFToolPage>& bad : {QList<PDFToolPage>{}, many, QList<PDFToolPage>{same, same},
                                          QList<PDFToolPage>{page(45)}, QList<PDFToolPage>{page(360)},
                                          QList<PDFToolPage>{page(0, {})}}) {
        const auto checked = validatePDFPages(bad);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind, PDFToolError::Kind::limit);
    }
    // A name of 300 characters is cut to 180 before the message is joined on, so a long filename
    // cannot bury the reason.
    const PDFToolError item = PDFToolError::item(QString(300, QLatin1Char('n')), PDFToolError::invalid().message);
    EXPECT_EQ(item.message, QString(180, QLatin1Char('n')) + QStringLiteral(": ") + PDFToolError::invalid().message);
}

} // namespace
} // namespace talvorn
