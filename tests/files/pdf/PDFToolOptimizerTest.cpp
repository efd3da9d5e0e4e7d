/*
 * Runs the PDF optimizer from two sides: through the engine, which reads saved PDFs into pages and
 * assembles them with a chosen quality, and by direct calls on already assembled bytes. The
 * fixture documents are generated in memory and written to a temporary folder. Results are judged
 * by size, reported quality, page text and the image list that the pdfimages tool prints for the
 * written file. The last test feeds the transparency walk large object graphs to find where its
 * budget ends.
 */
#include "TALVORN/files/pdf/PDFToolOptimizer.h"

#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFDocument.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Hands the optimizer whatever settings bytes a test chooses instead of the built-in ones:
// nothing, broken JSON, or JSON of an unexpected shape. Each read returns a fresh copy, so the
// answer stays the same however often it is asked.
class MissingSettings final : public PDFReencoderSettingsSource {
public:
    explicit MissingSettings(std::optional<QByteArray> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::optional<QByteArray> read() const override { return m_bytes; }

private:
    std::optional<QByteArray> m_bytes;
};

// The file closes when the QFile leaves scope, so the bytes are on disk before a caller opens the
// returned path. Writing the same name again replaces the earlier content. A failed open is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
QString saved(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// pdfimages -list rows: type, width, height, encoding, x-ppi, y-ppi.
struct ListedImage {
    int width = 0;
    int height = 0;
    QString encoding;
    // The larger of the horizontal and vertical densities, so one upper bound covers both
    // directions.
    int ppi = 0;
};

// An empty list means either that the tool gave no output or that the file has no image rows. The
// quality test therefore asserts that the list is not empty before looping over it; otherwise its
// loop would check nothing and pass.
QList<ListedImage> listedImages(const QString& path)
{
    QList<ListedImage> images;
    const auto listing = talvorn::testing::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (!listing)
        return images;
    const QStringList lines = QString::fromUtf8(*listing).split(QLatin1Char('\n'));
    // The first two lines are the column headings and a dashed rule.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Fourteen cells are needed because the vertical density sits at index 13; this also drops
        // the blank last line. The object column prints two numbers, which is why the densities
        // are at 12 and 13. Rows of other types, such as soft masks, are skipped.
        if (cells.size() < 14 || cells.at(2) != QLatin1String("image"))
            continue;
        images.append({cells.at(3).toInt(), cells.at(4).toInt(), cells.at(8), std::max(cells.at(12).toInt(), cells.at(13).toInt())});
    }
    return images;
}

class PDFToolOptimizerTest : public ::testing::Test {
protected:
    // Takes the long way round on purpose: save, read pages, assemble with the optimizer. Each
    // call overwrites source.pdf, so a test may call it repeatedly. A failed assembly yields a
    // default Assembly, whose empty data the callers can test for.
    PDFToolEngine::Assembly assembled(const QByteArray& source, const PDFToolOptions& options)
    {
        const QString path = saved(base, QStringLiteral("source.pdf"), source);
        auto workspace = PDFToolEngine::readPagesNow(ops, {path}, {});
        // The message is only fetched on failure, since error() may not be called on a result that
        // holds a value.
        EXPECT_TRUE(workspace) << (workspace ? "" : workspace.error().message.toStdString());
        auto assembly = PDFToolEngine::assemblePDFPreview(workspace->pages, options, settings, {});
        EXPECT_TRUE(assembly) << (assembly ? "" : assembly.error().message.toStdString());
        return assembly ? *assembly : PDFToolEngine::Assembly{};
    }

    FileOpsLinux ops;
    BuiltInReencoderSettings settings;
    // GoogleTest builds a new fixture object for each test, so the folder is requested anew every
    // time.
    QString base = talvorn::testing::temporaryFolder();
};

TEST_F(PDFToolOptimizerTest, BothQualitiesKeepTextAndBoxesAndScreenQualityReducesTo144DotsPerInch)
{
    // 1,800 pixels drawn over 3 inches: 600 dpi before.
    const QByteArray photo = talvorn::testing::picturePDF(2, talvorn::testing::photograph(QSize(1800, 1200)), QSizeF(216, 144));
    const QString source = saved(base, QStringLiteral("photo.pdf"), photo);
    for (PDFToolQuality quality : {PDFToolQuality::jpeg, PDFToolQuality::screen}) {
        PDFToolOptions options;
        options.quality = quality;
        const PDFToolEngine::Assembly result = assembled(photo, options);
        ASSERT_FALSE(result.data.isEmpty());
        // The result names the quality that was really used, which can differ from the one
        // requested, as the masked image test shows.
        EXPECT_EQ(result.quality, quality);
        EXPECT_LT(result.data.size(), result.unoptimizedBytes);
        const QString out = saved(base, QStringLiteral("out-%1.pdf").arg(rawValue(quality)), result.data);
        for (int page = 1; page <= 2; ++page)
            EXPECT_EQ(talvorn::testing::pageText(out, page), talvorn::testing::pageText(source, page));
        const QList<ListedImage> images = listedImages(out);
        ASSERT_FALSE(images.isEmpty());
        for (const ListedImage& image : images) {
            EXPECT_EQ(image.encoding, QStringLiteral("jpeg"));
            if (quality == PDFToolQuality::screen) {
                // One above the 144 target leaves room for rounding. The picture is 3 inches wide,
                // so at 144 dots per inch its 1,800 pixels shrink to about 432.
                EXPECT_LE(image.ppi, 145);
                EXPECT_LE(std::max(image.width, image.height), 2400);
            } else {
                EXPECT_EQ(image.width, 1800); // "JPEG images" keeps the resolution
            }
        }
    }

    // Without a placement we can follow, only the 2,400-pixel cap applies; checked on a huge image.
    const QByteArray huge = talvorn::testing::picturePDF(1, talvorn::testing::photograph(QSize(3000, 600)), QSizeF(540, 108));
    // 3,000 pixels over 540 points, or 7.5 inches, is 400 dots per inch. Unlike the 1,800-pixel
    // photo, this image starts above the 2,400-pixel bound, so passing the check requires a real
    // reduction.
    PDFToolOptions screen;
    screen.quality = PDFToolQuality::screen;
    const PDFToolEngine::Assembly capped = assembled(huge, screen);
    for (const ListedImage& image : listedImages(saved(base, QStringLiteral("huge.pdf"), capped.data)))
        EXPECT_LE(std::max(image.width, image.height), 2400);
}

TEST_F(PDFToolOptimizerTest, MaskedImagesStayWithTheNote)
{
    // Screen quality is requested below, yet a masked picture makes the whole document fall back
    // to its original form, with a note giving the reason. Equal byte counts show that nothing was
    // re-encoded.
    const QByteArray masked = talvorn::testing::picturePDF(1, talvorn::testing::photograph(QSize(400, 300), true), QSizeF(200, 150));
    PDFToolOptions options;
    options.quality = PDFToolQuality::screen;
    const PDFToolEngine::Assembly result = assembled(masked, options);
    EXPECT_EQ(result.quality, PDFToolQuality::original);
    EXPECT_EQ(result.note, PDFToolOptimizer::transparencyNote());
    EXPECT_EQ(result.data.size(), result.unoptimizedBytes);
}

TEST_F(PDFToolOptimizerTest, TheTargetLadderStopsAtTheFirstFitAndOriginalNeedsNoSettings)
{
    const QByteArray photo = talvorn::testing::picturePDF(1, talvorn::testing::photograph(QSize(1600, 1200)), QSizeF(200, 150));
    // The document is read and assembled once, without optimizing, so every optimize call below
    // starts from the same bytes and the targets can be set relative to their size.
    const auto workspace = PDFToolEngine::readPagesNow(ops, {saved(base, QStringLiteral("p.pdf"), photo)}, {});
    ASSERT_TRUE(workspace);
    const auto bytes = PDFToolEngine::assembleDocument(workspace->pages, {});
    ASSERT_TRUE(bytes);
    // The list is shared by the calls below and is not cleared between them, so each count covers
    // all attempts so far.
    QList<ArchiveProgress> reports;
    const PDFToolProgress progress = [&](const ArchiveProgress& p) { reports.append(p); };

    PDFToolOptions options;
    options.quality = PDFToolQuality::screen;
    options.targetEnabled = true;
    // The limit is inclusive: a document of exactly the target size fits. No progress is reported
    // because no re-encoding is attempted.
    options.targetDecimalBytes = bytes->size(); // fits as it is: returned unchanged
    auto fits = PDFToolOptimizer::optimize(*bytes, options, settings, progress);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->data, *bytes);
    EXPECT_EQ(fits->quality, PDFToolQuality::original);
    EXPECT_TRUE(reports.isEmpty());

    // One byte less rules out the original, so the ladder moves up one step. The single report
    // proves that it stopped there, although screen was the quality requested.
    options.targetDecimalBytes = bytes->size() - 1; // "JPEG images" fits: screen is never tried
    auto jpeg = PDFToolOptimizer::optimize(*bytes, options, settings, progress);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->quality, PDFToolQuality::jpeg);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().item, QStringLiteral("JPEG images"));

    // Missing the target is not an error. The call succeeds with a result larger than 1,000 bytes
    // and leaves the comparison with the target to the caller.
    options.targetDecimalBytes = 1000; // nothing fits: the smallest candidate
    auto best = PDFToolOptimizer::optimize(*bytes, options, settings, progress);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->quality, PDFToolQuality::screen);
    EXPECT_GT(best->data.size(), 1000);

    // Settings missing or of another shape: only the image qualities become unavailable.
    const QByteArray otherShape = QByteArrayLiteral(R"({"FilterData":{"ColorSettings":{"ImageSettings":{"ImageCompression":"ImageJPEGCompress","ImageScaleSettings":{"ImageResolution":150,"ImageSizeMax":2400}}}}})");
    // The three cases are no settings at all, JSON cut off after its first brace, and well-formed
    // JSON whose layout is not the expected one. Each must give the same error kind for the JPEG
    // quality, while default options still succeed.
    for (const std::optional<QByteArray>& broken : {std::optional<QByteArray>(), std::optional<QByteArray>("{"), std::optional<QByteArray>(otherShape)}) {
        MissingSettings missing(broken);
        PDFToolOptions jpegOnly;
        jpegOnly.quality = PDFToolQuality::jpeg;
        auto refused = PDFToolOptimizer::optimize(*bytes, jpegOnly, missing, {});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, PDFToolError::Kind::optimizationUnavailable);
        EXPECT_TRUE(PDFToolOptimizer::optimize(*bytes, PDFToolOptions{}, missing, {}));
    }
}

TEST_F(PDFToolOptimizerTest, ASixtyPageFontDocumentIsWalkedWithinTheBudget)
{
    QStringList texts;
    // Accented Latin, Greek and Cyrillic letters are mixed in so that the pages need more than
    // plain ASCII glyphs.
    for (int i = 0; i < 60; ++i)
        texts.append(QStringLiteral("Page %1. Sphinx of black quartz, judge my vow. ÅÉÎÕÜ ÆØ ßðþ ĀĒĪŌŪ ΑΒΓΔ АБВГД 0123456789 {}[]<>").arg(i + 1));
    PDFToolOptions options;
    options.quality = PDFToolQuality::jpeg;
    const PDFToolEngine::Assembly result = assembled(talvorn::testing::textPDF(texts), options);
    EXPECT_FALSE(result.data.isEmpty());
    EXPECT_EQ(result.pages.size(), 60);
    EXPECT_FALSE(result.note);

    // Thirty width tables of a thousand numbers each: the numbers cost no steps.
    const QByteArray widths = talvorn::testing::editedPDF(talvorn::testing::textPDF({QStringLiteral("x")}), [](QPDF& pdf) {
        // Thirty tables of 1,000 entries make 30,000 numbers, more than the 25,000 containers that
        // exhaust the budget further down. If numbers counted as steps, this document would fail
        // too. The tables hang from the document root so that a walk starting there reaches them.
        QPDFObjectHandle tables = QPDFObjectHandle::newArray();
        for (int t = 0; t < 30; ++t) {
            QPDFObjectHandle table = QPDFObjectHandle::newArray();
            for (int i = 0; i < 1000; ++i)
                table.appendItem(QPDFObjectHandle::newInteger(500 + i % 100));
            tables.appendItem(pdf.makeIndirectObject(table));
        }
        pdf.getRoot().replaceKey("/Extra", tables);
    });
    const auto wide = openCheckedPDF(widths, PDFToolLimits::documentBytes);
    ASSERT_TRUE(wide);
    // Comparing with false checks the value inside the result. EXPECT_FALSE would test whether
    // there is a value at all, and would pass on an error.
    EXPECT_EQ(PDFToolOptimizer::containsTransparency(*wide), false);

    // A graph with more containers than the budget still ends with `output`.
    const QByteArray deep = talvorn::testing::editedPDF(talvorn::testing::textPDF({QStringLiteral("x")}), [](QPDF& pdf) {
        QPDFObjectHandle list = QPDFObjectHandle::newArray();
        for (int i = 0; i < 25'000; ++i)
            list.appendItem(QPDFObjectHandle::newDictionary());
        pdf.getRoot().replaceKey("/Extra", QPDFObjectHandle::newArray({pdf.makeIndirectObject(QPDFObjectHandle::newArray()), list}));
    });
    const auto document = openCheckedPDF(deep, PDFToolLimits::documentBytes);
    ASSERT_TRUE(document);
    const auto walked = PDFToolOptimizer::containsTransparency(*document);
    // Here the result itself must be an error: a walk that runs out of budget may not answer "no
    // transparency" for the part it did not see.
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.error().kind, PDFToolError::Kind::output);
}

} // namespace
} // namespace talvorn
