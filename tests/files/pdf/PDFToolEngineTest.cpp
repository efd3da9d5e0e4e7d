/*
 * Tests the PDF engine through its blocking calls, with real files in a temporary folder. The data
 * takes one road: readPagesNow turns files into a workspace of sources and single-page PDFs,
 * previewNow joins chosen pages into the final bytes, and exportNow writes those bytes to a
 * captured destination. The sources go along to each step so that a file changed or dropped in
 * between is noticed. What comes out is checked with the engine's own reader, the qpdf library and
 * the pdftotext and qpdf tools, which must be installed.
 */
#include "TALVORN/files/pdf/PDFToolEngine.h"

#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFDocument.h"
#include "tests/files/pdf/PDFFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Replaces whatever the file held, which is how a test rewrites a source between its preview and
// its export.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened reads as empty bytes, so a missing output shows up as a mismatch in
// the comparison that follows.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an entry of the document catalog, the root object where forms, open actions, name trees and
// layers are declared; an entry already there is replaced.
void setCatalogKey(QPDF& pdf, const char* key, QPDFObjectHandle value)
{
    pdf.getRoot().replaceKey(key, value);
}

class PDFToolEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        writeFile(at(QStringLiteral("Letters.pdf")),
                  talvorn::testing::textPDF({QStringLiteral("Alpha page one"), QStringLiteral("Bravo page two"),
                                             QStringLiteral("Charlie page three")}));
    }

    QString at(const QString& name) const { return base + QLatin1Char('/') + name; }

    // Resolves the names inside the temporary folder and blocks until the reading is done.
    // Progress is appended to `reports` across calls, so its first entry belongs to the first
    // reading that reported any.
    PDFToolEngine::Outcome<PDFToolWorkspace> read(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(at(name));
        return PDFToolEngine::readPagesNow(ops, paths, [this](const ArchiveProgress& p) { reports.append(p); });
    }

    // Captured anew on each call, so a second export in a test starts from a capture taken after
    // the first one wrote its file.
    ArchiveDestination destination()
    {
        auto captured = ArchiveDestination::capture(ops, at(QStringLiteral("out")));
        EXPECT_TRUE(captured);
        return *captured;
    }

    FileOpsLinux ops;
    BuiltInReencoderSettings settings;
    QString base;
    QList<ArchiveProgress> reports;
};

TEST_F(PDFToolEngineTest, RefusalsCarryTheirMessages)
{
    const QByteArray plain = talvorn::testing::textPDF({QStringLiteral("Plain")});
    // Each edited case starts from the same plain one-page PDF and changes one thing, so the
    // refusal can be put down to that change.
    const auto edit = [&](const std::function<void(QPDF&)>& change) { return talvorn::testing::editedPDF(plain, change); };
    const auto link = [](QPDF& pdf) {
        auto page = QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle();
        auto annotation = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://example.org) >> >>"));
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
    };
    // One document of 201 pages, which the engine answers as invalid and not as over a limit.
    QStringList twoHundredOne;
    for (int i = 0; i < 201; ++i)
        twoHundredOne.append(QStringLiteral("Page %1").arg(i + 1));

    const PDFToolError unsupported = PDFToolError::unsupported();
    const PDFToolError limit = PDFToolError::limit();
    const PDFToolError invalid = PDFToolError::invalid();
    struct Case {
        const char* name;
        QByteArray bytes;
        PDFToolError expected;
    };
    // Each case pairs a file with the reason expected in its refusal. The first one has an empty
    // user password and would open without asking, yet it is refused like the locked one.
    const QList<Case> cases = {
        {"encrypted.pdf", talvorn::testing::encryptedPDF(plain, ""), unsupported},
        {"locked.pdf", talvorn::testing::encryptedPDF(plain, "secret"), unsupported},
        {"form.pdf", edit([](QPDF& p) { setCatalogKey(p, "/AcroForm", QPDFObjectHandle::parse("<< /Fields [] >>")); }), unsupported},
        {"link.pdf", edit(link), unsupported},
        {"action.pdf", edit([](QPDF& p) { setCatalogKey(p, "/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (1) >>")); }), unsupported},
        {"attachment.pdf", edit([](QPDF& p) { setCatalogKey(p, "/Names", QPDFObjectHandle::parse("<< /EmbeddedFiles << /Names [] >> >>")); }), unsupported},
        {"script.pdf", edit([](QPDF& p) { setCatalogKey(p, "/Names", QPDFObjectHandle::parse("<< /JavaScript << /Names [] >> >>")); }), unsupported},
        {"layers.pdf", edit([](QPDF& p) { setCatalogKey(p, "/OCProperties", QPDFObjectHandle::parse("<< /OCGs [] >>")); }), unsupported},
        {"page-action.pdf", edit([](QPDF& p) { QPDFPageDocumentHelper(p).getAllPages().front().getObjectHandle().replaceKey("/AA", QPDFObjectHandle::parse("<< >>")); }), unsupported},
        {"wide.pdf", edit([](QPDF& p) {
             // Both boxes are widened, because a page shows only its crop box: one left at a
             // smaller size would hide the 20000 points. A side of 14400 points is still accepted,
             // as the narrow page in the next test shows.
             auto page = QPDFPageDocumentHelper(p).getAllPages().front().getObjectHandle();
             page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 20000 792]"));
             page.replaceKey("/CropBox", QPDFObjectHandle::parse("[0 0 20000 792]"));
         }), limit},
        {"skewed.pdf", edit([](QPDF& p) { QPDFPageDocumentHelper(p).getAllPages().front().getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(45)); }), unsupported},
        {"long.pdf", talvorn::testing::textPDF(twoHundredOne), invalid},
        {"not-a.pdf", QByteArray("This is a letter, not a document.\n"), unsupported},
        // A download that broke off: neither locked nor annotated.
        {"truncated.pdf", plain.left(plain.size() / 3), invalid},
        {"cut-after-header.pdf", plain.left(40), invalid},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        writeFile(at(name), c.bytes);
        const auto workspace = read({name});
        ASSERT_FALSE(workspace) << c.name;
        // The outer error is always of the kind `item`; the actual reason is found only in the
        // message, as in "form.pdf: " followed by the text of unsupported.
        ASSERT_TRUE(workspace.error().is(PDFToolError::Kind::item)) << c.name << " " << workspace.error().message.toStdString();
        EXPECT_EQ(workspace.error().message, name + QStringLiteral(": ") + c.expected.message) << c.name;
    }

    // Sizes are refused before anything is read.
    QFile big(at(QStringLiteral("big.pdf")));
    // resize gives the file its length without any PDF in it. Had the contents been judged, the
    // answer would be about them, as for not-a.pdf, and not about the limit.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(PDFToolLimits::sourceBytes + 1));
    big.close();
    QStringList five;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("part%1.pdf").arg(i);
        QFile part(at(name));
        // Five of these make 70 MiB together, and the list is refused as a whole.
        ASSERT_TRUE(part.open(QIODevice::WriteOnly) && part.resize(14 * 1024 * 1024));
        five.append(name);
    }
    QStringList twentyOne;
    // The same small file 21 times, so the length of the list is what gets refused and not its
    // bytes.
    for (int i = 0; i < 21; ++i)
        twentyOne.append(QStringLiteral("Letters.pdf"));
    // An empty list gets the same answer as one that is too long. These errors concern the whole
    // choice, so they are of the kind `limit` itself, with no file name in front.
    for (const QStringList& names : {QStringList{QStringLiteral("big.pdf")}, five, twentyOne, QStringList{}}) {
        const auto workspace = read(names);
        ASSERT_FALSE(workspace);
        EXPECT_TRUE(workspace.error().is(PDFToolError::Kind::limit));
        EXPECT_EQ(workspace.error().message, limit.message);
    }
    QDir(base).mkpath(QStringLiteral("Folder.pdf"));
    // The link leads to a PDF that reads well on its own, so the refusal is for being a link. The
    // folder beside it has only the name of a PDF.
    QFile::link(at(QStringLiteral("Letters.pdf")), at(QStringLiteral("Link.pdf")));
    for (const QString& name : {QStringLiteral("Folder.pdf"), QStringLiteral("Link.pdf")}) {
        const auto workspace = read({name});
        ASSERT_FALSE(workspace);
        EXPECT_TRUE(workspace.error().is(PDFToolError::Kind::unsupported));
    }
}

TEST_F(PDFToolEngineTest, ReadingSplitsPagesWithThumbnailsSizedFromTheTurnedBox)
{
    // A page 600 wide and 800 high with a negative rotation: -270 + 360 = 90, so it is shown lying
    // on its side.
    writeFile(at(QStringLiteral("Turned.pdf")),
              talvorn::testing::editedPDF(talvorn::testing::textPDF({QStringLiteral("Sideways")}, {600, 800}), [](QPDF& p) {
                  QPDFPageDocumentHelper(p).getAllPages().front().getObjectHandle().replaceKey(
                      "/Rotate", QPDFObjectHandle::newInteger(-270));
              }));
    writeFile(at(QStringLiteral("Narrow.pdf")), talvorn::testing::textPDF({QStringLiteral("N")}, {100, 14400}));
    const auto workspace = read({QStringLiteral("Letters.pdf"), QStringLiteral("Turned.pdf"), QStringLiteral("Narrow.pdf")});
    ASSERT_TRUE(workspace) << workspace.error().message.toStdString();
    // Pages follow the order of the files given: 0 to 2 are from Letters.pdf, 3 is the turned page
    // and 4 the narrow one.
    ASSERT_EQ(workspace->sources.size(), 3);
    ASSERT_EQ(workspace->pages.size(), 5);
    EXPECT_EQ(workspace->sources.at(0).entry.archivePath, QStringLiteral("Letters.pdf"));
    EXPECT_EQ(workspace->sources.at(0).digest, pdfDigest(readFile(at(QStringLiteral("Letters.pdf")))));
    const PDFToolPage& turned = workspace->pages.at(3);
    EXPECT_EQ(turned.originalRotation, 90); // -270 read as a quarter turn
    // Width is that of the page before turning; only the thumbnail takes the rotation into
    // account.
    EXPECT_NEAR(turned.width, 600, 0.001);
    const auto sizeOf = [](const PDFToolPage& page) { return QImage::fromData(page.thumbnail, "PNG").size(); };
    // The longer side becomes 320 and the shorter is rounded up. For 612 by 792 that is 612 * 320
    // / 792 = 247.3, so 248; the turned page counts as 800 by 600 and gives 240; the narrow one
    // has 100 * 320 / 14400 = 2.2, so 3.
    EXPECT_EQ(sizeOf(workspace->pages.at(0)), QSize(248, 320));
    EXPECT_EQ(sizeOf(turned), QSize(320, 240));
    EXPECT_EQ(sizeOf(workspace->pages.at(4)), QSize(3, 320));
    // The thumbnail is the page as drawn, pixel for pixel, on white paper.
    const QImage first = QImage::fromData(workspace->pages.at(0).thumbnail, "PNG").convertToFormat(QImage::Format_RGB32);
    auto renderer = PDFPageRenderer::load(readFile(at(QStringLiteral("Letters.pdf"))));
    ASSERT_TRUE(renderer);
    // Both pictures are brought to the same pixel format first, since QImage compares contents
    // only between images of equal format.
    EXPECT_EQ(first, (*renderer)->render(0, first.size()).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(first.pixel(0, 0), qRgb(255, 255, 255));
    QImage paper(first.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    EXPECT_NE(first, paper) << "the page's text is drawn";
    // Each page's data is a PDF of that page alone, which opens again on its own.
    const auto single = openCheckedPDF(workspace->pages.at(1).data, PDFToolLimits::documentBytes);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->pageCount(), 1);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first().phase, QStringLiteral("Reading PDF Pages"));
    EXPECT_EQ(reports.first().item, QStringLiteral("Letters.pdf · Page 1"));

    // The check answers no three times and yes from the fourth on, so the reading is stopped after
    // it has begun and must end as a cancellation, without a partial workspace.
    int cancelChecks = 0;
    const auto cancelled = PDFToolEngine::readPagesNow(ops, {at(QStringLiteral("Letters.pdf"))}, {},
                                                       [&] { return ++cancelChecks > 3; });
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
}

TEST_F(PDFToolEngineTest, ArrangedPagesKeepTextTurnsAndBoxesAndExportWritesThePreviewedBytes)
{
    const auto workspace = read({QStringLiteral("Letters.pdf")});
    ASSERT_TRUE(workspace);
    // Page 3, then page 1 twice. The second copy gets a new id below, as the two would otherwise
    // share one, and only the first copy is turned.
    QList<PDFToolPage> pages{workspace->pages.at(2), workspace->pages.at(0), workspace->pages.at(0)};
    pages[1].turn = 90;
    pages[2].id = QUuid::createUuid();
    const auto preview = PDFToolEngine::previewNow(ops, workspace->sources, pages, {}, settings, {});
    ASSERT_TRUE(preview) << preview.error().message.toStdString();
    const auto again = PDFToolEngine::previewNow(ops, workspace->sources, pages, {}, settings, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(preview->data, again->data); // the same bytes prepared twice
    EXPECT_EQ(preview->pageIDs.size(), 3);
    EXPECT_EQ(preview->turns, (QList<int>{0, 90, 0}));
    EXPECT_EQ(preview->pages.at(1).rotation, 90);
    // The source counts once, although three pages were taken from it.
    EXPECT_EQ(preview->inputBytes, readFile(at(QStringLiteral("Letters.pdf"))).size());

    // The name comes without an extension and the engine adds it, giving Report.pdf.
    const auto output = PDFToolEngine::exportNow(ops, *preview, workspace->sources, destination(), QStringLiteral("Report"), {});
    ASSERT_TRUE(output) << output.error().message.toStdString();
    const QString path = at(QStringLiteral("out/Report.pdf"));
    EXPECT_EQ(output->url.toLocalFile(), path);
    EXPECT_EQ(pdfDigest(readFile(path)), pdfDigest(preview->data));
    EXPECT_EQ(output->outputBytes, preview->data.size());

    // pdftotext and qpdf are the independent readers of what was written.
    const QString source = at(QStringLiteral("Letters.pdf"));
    EXPECT_EQ(talvorn::testing::pageText(path, 1), talvorn::testing::pageText(source, 3));
    EXPECT_EQ(talvorn::testing::pageText(path, 2), talvorn::testing::pageText(source, 1));
    EXPECT_EQ(talvorn::testing::pageText(path, 3), talvorn::testing::pageText(source, 1));
    // Guards the comparisons above: if no text could be extracted at all, empty strings would
    // match each other.
    EXPECT_TRUE(talvorn::testing::pageText(path, 2).contains(QStringLiteral("Alpha page one")));
    const auto json = talvorn::testing::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                                                         QStringLiteral("--json-key=qpdf"), path});
    ASSERT_TRUE(json);
    const QJsonObject root = QJsonDocument::fromJson(*json).object();
    const QJsonArray jsonPages = root.value(QStringLiteral("pages")).toArray();
    // In qpdf's JSON the second element of the "qpdf" array holds the objects, under keys such as
    // "obj:3 0 R". Each entry of "pages" names its object as "3 0 R", so the prefix is put in
    // front to look it up.
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    ASSERT_EQ(jsonPages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject page = objects.value(QStringLiteral("obj:") + jsonPages.at(i).toObject().value(QStringLiteral("object")).toString())
                                     .toObject().value(QStringLiteral("value")).toObject();
        // A page without its own /Rotate reads as 0 here, which is right for an unturned page.
        EXPECT_EQ(page.value(QStringLiteral("/Rotate")).toInt(), i == 1 ? 90 : 0) << "page " << i + 1;
        const QJsonArray box = page.value(QStringLiteral("/MediaBox")).toArray();
        ASSERT_EQ(box.size(), 4);
        // The box stays 612 by 792 on the turned page too: a turn changes /Rotate and leaves the
        // page's box alone.
        EXPECT_NEAR(box.at(2).toDouble() - box.at(0).toDouble(), 612, 0.01);
        EXPECT_NEAR(box.at(3).toDouble() - box.at(1).toDouble(), 792, 0.01);
    }
    const auto document = openCheckedPDF(readFile(path), PDFToolLimits::documentBytes);
    ASSERT_TRUE(document);
    const int rotations[] = {0, 90, 0};
    for (int i = 0; i < 3; ++i) {
        const PDFPageGeometry geometry = document->geometry(i);
        EXPECT_EQ(geometry.rotation, rotations[i]);
        EXPECT_NEAR(geometry.crop.width, 612, 0.01);
        EXPECT_NEAR(geometry.crop.height, 792, 0.01);
    }
    const QByteArray written = readFile(path);
    QPDF reread;
    // QPDF reads from this buffer without copying it, so `written` must live longer than `reread`;
    // being declared first, it is destroyed last.
    reread.processMemoryFile("exported.pdf", written.constData(), size_t(written.size()));
    EXPECT_EQ(QPDFPageDocumentHelper(reread).getAllPages().at(1).getObjectHandle().getKey("/Rotate").getIntValue(), 90);
    EXPECT_EQ(reread.getTrailer().getKey("/Info").getKey("/Creator").getUTF8Value(), "TALVORN");

    // The name is taken now: the writer refuses and the file stays as it was.
    const auto twice = PDFToolEngine::exportNow(ops, *preview, workspace->sources, destination(), QStringLiteral("Report.pdf"), {});
    // "Report.pdf" must lead to the same file as "Report" did. Were the extension added twice, the
    // name would be free and this export would succeed.
    ASSERT_FALSE(twice);
    EXPECT_EQ(pdfDigest(readFile(path)), pdfDigest(preview->data));
}

TEST_F(PDFToolEngineTest, AChangedSourceStopsTheExportAndLeavesNothing)
{
    const auto workspace = read({QStringLiteral("Letters.pdf")});
    ASSERT_TRUE(workspace);
    const auto preview = PDFToolEngine::previewNow(ops, workspace->sources, workspace->pages, {}, settings, {});
    ASSERT_TRUE(preview);
    // The preview still holds valid bytes from the old file, so only a fresh look at the source
    // can stop the export.
    writeFile(at(QStringLiteral("Letters.pdf")), talvorn::testing::textPDF({QStringLiteral("Rewritten")}));
    const auto output = PDFToolEngine::exportNow(ops, *preview, workspace->sources, destination(), QStringLiteral("Out"), {});
    ASSERT_FALSE(output);
    EXPECT_TRUE(output.error().message.startsWith(QStringLiteral("Letters.pdf: ")));
    // Hidden entries are listed as well, so a temporary file left under a dotted name would fail
    // this.
    EXPECT_TRUE(QDir(at(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A source gone from the list while its pages remain.
    const auto missing = PDFToolEngine::previewNow(ops, {}, workspace->pages, {}, settings, {});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is(PDFToolError::Kind::sourceChanged));

    // The target is set on a copy of a finished preview, so exportNow itself has to compare the
    // size. Letters.pdf is still the rewritten one, and the error is nevertheless about the
    // target: that is judged before the source.
    PDFToolPreview overTarget = *preview;
    overTarget.options.targetEnabled = true;
    overTarget.options.targetDecimalBytes = 1000;
    const auto refused = PDFToolEngine::exportNow(ops, overTarget, workspace->sources, destination(), QStringLiteral("Out"), {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(PDFToolError::Kind::targetNotMet));
}

// Each page in the workspace is a PDF of its own that carries the font it needs. Joined naively,
// thirty pages would bring thirty copies, which is what the size comparison would reveal.
TEST_F(PDFToolEngineTest, AssemblyWritesSharedFontsOnce)
{
    QStringList texts;
    for (int i = 0; i < 30; ++i)
        texts.append(QStringLiteral("Page %1 of a long letter with many different glyphs: the quick brown fox jumps over the lazy dog.").arg(i + 1));
    writeFile(at(QStringLiteral("Long.pdf")), talvorn::testing::textPDF(texts));
    const auto workspace = read({QStringLiteral("Long.pdf")});
    ASSERT_TRUE(workspace);
    const auto assembled = PDFToolEngine::assembleDocument(workspace->pages, {});
    ASSERT_TRUE(assembled);
    // qpdf's own page selection is the peer: the split-and-join road stays within a fifth of it.
    const QString peer = at(QStringLiteral("peer.pdf"));
    // Starts from an empty document and takes the pages from 1 to z, qpdf's sign for the last
    // page, so the peer holds the same thirty pages.
    ASSERT_TRUE(talvorn::testing::runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), QStringLiteral("--pages"),
                                                                   at(QStringLiteral("Long.pdf")), QStringLiteral("1-z"),
                                                                   QStringLiteral("--"), peer}));
    EXPECT_LE(double(assembled->size()), 1.2 * double(readFile(peer).size()))
        << assembled->size() << " against " << readFile(peer).size();
}

} // namespace
} // namespace talvorn
