/*
 * Exercises the engine's three steps on real pictures in a temporary folder: reading inputs,
 * preparing a preview from them, and exporting that preview into a new folder. Each step takes
 * what the one before returned, so a test can alter the files between two steps and see whether
 * the later one notices. The fixture holds the file operations, the folder and the progress
 * reports that the tests share. Besides the good path, the tests cover refusals at the limits,
 * changed sources, the order of results, a missed size target and cancelling halfway.
 */
#include "TALVORN/files/imagetools/ImageToolEngine.h"

#include "TALVORN/output/ImageTools.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace talvorn {
namespace {

// Paints the top left quarter in the colour and leaves the rest white, then encodes the image in
// memory. Two calls that differ only in colour give pictures of equal dimensions but different
// content, which the tests of changed sources need.
QByteArray pictureBytes(int width, int height, const char* format, QColor colour = QColor(200, 30, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Opening with WriteOnly truncates, so calling this on an existing path replaces the whole
// content. The file is closed when the function returns, so the engine can read it straight
// afterwards. A failed ASSERT leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ImageToolEngineTest : public ::testing::Test {
protected:
    // Photo.PNG and photo.jpg differ in case and extension only, so they collide once both are
    // converted to JPEG. The three pictures also have different widths, 800, 640 and 300, by which
    // the tests tell scaled results from untouched ones.
    void SetUp() override
    {
        base = talvorn::testing::temporaryFolder();
        QDir(base).mkpath(QStringLiteral("out"));
        writeFile(base + QStringLiteral("/Photo.PNG"), pictureBytes(800, 600, "png"));
        writeFile(base + QStringLiteral("/photo.jpg"), pictureBytes(640, 480, "jpeg"));
        writeFile(base + QStringLiteral("/Beach.jpg"), pictureBytes(300, 200, "jpeg"));
    }

    QString at(const QString& name) const { return base + QLatin1Char('/') + name; }

    // Takes names relative to the temporary folder and keeps their order. Its progress is added to
    // the shared reports, which are not cleared here: a test that looks at the reports of a later
    // step has to clear them first.
    std::expected<QList<ImageToolInput>, ImageToolFailure> read(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(at(name));
        return ImageToolEngine::readInputsNow(ops, paths, [this](const ArchiveProgress& p) { reports.append(p); });
    }

    // Captures the "out" folder afresh on each call, so every export in a test starts from its own
    // destination. The folder has to exist already, which SetUp sees to.
    ArchiveDestination destination()
    {
        auto captured = ArchiveDestination::capture(ops, at(QStringLiteral("out")));
        EXPECT_TRUE(captured);
        return *captured;
    }

    FileOpsLinux ops;
    QString base;
    // Grows over all calls that report into it, in the order the reports arrive.
    QList<ArchiveProgress> reports;
};

TEST_F(ImageToolEngineTest, ReadingRefusesWhatIsNoLocalPictureOrPastTheLimits)
{
    QDir(base).mkpath(QStringLiteral("Folder"));
    // The link points to a good picture, so the refusal can only come from its being a link.
    QFile::link(at(QStringLiteral("Beach.jpg")), at(QStringLiteral("Link.jpg")));
    writeFile(at(QStringLiteral("Empty.jpg")), {});
    QFile big(at(QStringLiteral("Big.jpg")));
    // Resizing gives the file its length without writing any picture data. One byte past the limit
    // is the smallest size that must be refused.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(ImageToolEngine::inputByteLimit + 1));
    big.close();
    QStringList many;
    // 41 is one more than the 40 sizes that ImageToolOptions::acceptsSizes still takes. Beach.jpg
    // is readable by itself, so the number of names is what gets refused.
    for (int i = 0; i < 41; ++i)
        many.append(QStringLiteral("Beach.jpg"));
    using Kind = ImageToolError::Kind;
    const struct {
        QStringList names;
        Kind kind;
    } cases[] = {
        {{}, Kind::limit},
        {many, Kind::limit},
        {{QStringLiteral("Empty.jpg")}, Kind::limit},
        {{QStringLiteral("Big.jpg")}, Kind::limit},
        {{QStringLiteral("Link.jpg")}, Kind::unsupported},
        {{QStringLiteral("Folder")}, Kind::unsupported},
    };
    for (const auto& c : cases) {
        // The call needs this-> because the new variable has the same name as the method and
        // already hides it in its own initializer.
        const auto read = this->read(c.names);
        ASSERT_FALSE(read) << c.names.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(read.error().is(c.kind)) << read.error().message.toStdString();
    }
    EXPECT_TRUE(reports.isEmpty()); // refused before anything was read

    // A file that is no picture fails the reading, named.
    writeFile(at(QStringLiteral("Notes.jpg")), "just text");
    const auto notes = read({QStringLiteral("Notes.jpg")});
    ASSERT_FALSE(notes);
    EXPECT_TRUE(notes.error().message.startsWith(QStringLiteral("Notes.jpg: "))) << notes.error().message.toStdString();
}

TEST_F(ImageToolEngineTest, ReadInputsCarryInfoDigestAndThumbnailAndNamesFollowTheFormat)
{
    const auto inputs = read({QStringLiteral("Photo.PNG"), QStringLiteral("photo.jpg")});
    ASSERT_TRUE(inputs) << inputs.error().message.toStdString();
    ASSERT_EQ(inputs->size(), 2);
    EXPECT_EQ(reports.first().phase, QStringLiteral("Reading Images"));
    const ImageToolInput& png = inputs->first();
    EXPECT_EQ(png.entry.archivePath, QStringLiteral("Photo.PNG"));
    EXPECT_EQ(png.info.width, 800);
    EXPECT_EQ(png.info.format, ImageToolFormat::png);
    EXPECT_EQ(png.digest.size(), 32);
    // The thumbnail is itself encoded image data, so the ordinary inspection can read its size:
    // the 800 pixel wide source gives one 320 pixels wide.
    const auto thumb = ImageTools::inspectImageData(png.thumbnail);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 320);

    ImageToolOptions options;
    // To JPEG both become photo.jpg ignoring case: every name is numbered.
    EXPECT_EQ(*ImageToolEngine::outputFileNames(*inputs, options),
              (QStringList{QStringLiteral("01-Photo.jpg"), QStringLiteral("02-photo.jpg")}));
    // Keeping the formats leaves Photo.png and photo.jpg, which differ by extension, so no numbers
    // are added. The extension comes from the format and not from the source name: PNG turns into
    // png.
    options.format = ImageToolFormat::original;
    EXPECT_EQ(*ImageToolEngine::outputFileNames(*inputs, options),
              (QStringList{QStringLiteral("Photo.png"), QStringLiteral("photo.jpg")}));
}

TEST_F(ImageToolEngineTest, APreviewIsExportedByteForByteIntoOneNewFolder)
{
    // The origin mark of a downloaded picture goes with its converted copy (where the file system keeps marks).
    const QByteArray origin("https://example.org/photo.png");
    // Setting the attribute returns 0 on success. Where the file system refuses user attributes,
    // marks stays false and the checks on the exported copies are skipped, so the test still
    // passes there.
    const bool marks = ::setxattr(QFile::encodeName(at(QStringLiteral("Photo.PNG"))).constData(), "user.xdg.origin.url",
                                  origin.constData(), size_t(origin.size()), 0)
        == 0;
    const auto inputs = read({QStringLiteral("Photo.PNG"), QStringLiteral("Beach.jpg")});
    ASSERT_TRUE(inputs);
    ImageToolOptions options;
    options.format = ImageToolFormat::png;
    // Lies between the two widths on purpose: Photo.PNG shrinks from 800 to 400, while Beach.jpg
    // with its 300 stays as it is.
    options.maximumEdge = 400;
    const auto preview = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {});
    ASSERT_TRUE(preview) << preview.error().message.toStdString();
    ASSERT_EQ(preview->results.size(), 2);
    // In the captured plan's order, by path.
    EXPECT_EQ(preview->results.first().name, QStringLiteral("Beach.png"));
    EXPECT_EQ(preview->results.first().width, 300); // never enlarged
    EXPECT_EQ(preview->results.at(1).width, 400);

    // Drops the reports of the reading, so that the phases collected below are those of the export
    // alone.
    reports.clear();
    const auto output = ImageToolEngine::exportNow(ops, *preview, destination(), QStringLiteral("Converted Images"),
                                                   [this](const ArchiveProgress& p) { reports.append(p); });
    ASSERT_TRUE(output) << output.error().message.toStdString();
    EXPECT_EQ(output->fileCount, 2);
    EXPECT_EQ(output->outputBytes, preview->totalBytes());
    const QString folder = at(QStringLiteral("out/Converted Images"));
    EXPECT_EQ(output->url.toLocalFile(), folder);
    for (const ImageToolResult& result : preview->results) {
        QFile file(folder + QLatin1Char('/') + result.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << result.name.toStdString();
        EXPECT_EQ(file.readAll(), result.data);
    }
    // A phase is reported many times, so only its first appearance is kept. The list then shows
    // which phases ran and in what order.
    QStringList phases;
    for (const ArchiveProgress& p : std::as_const(reports))
        if (!phases.contains(p.phase))
            phases.append(p.phase);
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Checking Sources"), QStringLiteral("Exporting Images")}));
    if (marks) {
        char value[256] = {};
        const ssize_t got = ::getxattr(QFile::encodeName(folder + QStringLiteral("/Photo.png")).constData(),
                                       "user.xdg.origin.url", value, sizeof value);
        // getxattr returns -1 on failure, and QByteArray would take a negative length as "up to
        // the terminating zero". Raising it to 0 gives an empty value, which then fails the
        // comparison plainly.
        EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(got, 0))), origin);
        // Beach.jpg never had a mark, so a negative result is wanted here: the mark of one picture
        // must not reach another in the same export.
        EXPECT_LT(::getxattr(QFile::encodeName(folder + QStringLiteral("/Beach.png")).constData(), "user.xdg.origin.url",
                             value, sizeof value),
                  0);
    }

    // A second export of the same name fails on the existing folder and leaves it as it was.
    const auto again = ImageToolEngine::exportNow(ops, *preview, destination(), QStringLiteral("Converted Images"), {});
    ASSERT_FALSE(again);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(ImageToolEngineTest, ASourceChangedAfterReadingStopsPreviewAndExportBeforeAnythingIsWritten)
{
    const auto inputs = read({QStringLiteral("Beach.jpg")});
    ASSERT_TRUE(inputs);
    ImageToolOptions options;
    // Made while the source is still unchanged, so that the export further down has a valid
    // preview and can fail only because of the swap.
    const auto preview = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {});
    ASSERT_TRUE(preview);

    // Swapped for another picture under the same name.
    QFile::remove(at(QStringLiteral("Beach.jpg")));
    // Same name and same 300 by 200 pixels, only the colour differs, so comparing names or
    // dimensions would not reveal the swap.
    writeFile(at(QStringLiteral("Beach.jpg")), pictureBytes(300, 200, "jpeg", Qt::blue));

    const auto again = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().is(ImageToolError::Kind::item));
    // The identity stamp or the digest says so: the picture is named with the "changed" sentence.
    const QStringList changed{QStringLiteral("Beach.jpg: ") + ArchiveError::changed().message,
                              QStringLiteral("Beach.jpg: ") + ImageToolError::changed().message};
    EXPECT_TRUE(changed.contains(again.error().message)) << again.error().message.toStdString();

    const auto exported = ImageToolEngine::exportNow(ops, *preview, destination(), QStringLiteral("Converted Images"), {});
    ASSERT_FALSE(exported);
    EXPECT_TRUE(changed.contains(exported.error().message)) << exported.error().message.toStdString();
    // Hidden entries are listed too, so a leftover with a leading dot would also fail the test.
    EXPECT_TRUE(QDir(at(QStringLiteral("out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(ImageToolEngineTest, PicturesMadeSeveralAtATimeComeInOrderAndTheFirstFailureInOrderIsTheOneTold)
{
    // More pictures than lanes, each of its own width so that a result in the wrong place shows.
    QStringList names;
    for (int i = 1; i <= 20; ++i) {
        // The number is padded to two digits, Shot 01 to Shot 20, so that sorting by path gives
        // the same order as counting. Without the zero, Shot 10 would sort before Shot 2.
        names.append(QStringLiteral("Shot %1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        writeFile(at(names.last()), pictureBytes(100 + i, 80, "jpeg"));
    }
    const auto inputs = read(names);
    ASSERT_TRUE(inputs) << inputs.error().message.toStdString();
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(inputs->at(i).entry.archivePath, names.at(i));
        // The index starts at 0 but the file numbers at 1: names.at(0) is Shot 01.jpg with a width
        // of 100 + 1 = 101.
        EXPECT_EQ(inputs->at(i).info.width, 101 + i);
    }
    // The count is of pictures finished, told once each, rising: none before the first starts and all of
    // them only once the last is done, although several start at once.
    const auto countsTold = [&](const QString& phase) {
        // Expects the shared reports to hold exactly one phase. For 20 pictures the counts must be
        // 0, 1, 2 and so on to 20, which makes 21 reports; a repeated, skipped or swapped count
        // makes the lists differ.
        QList<qint64> counts;
        for (const ArchiveProgress& p : std::as_const(reports)) {
            EXPECT_EQ(p.phase, phase);
            EXPECT_EQ(p.totalItems, names.size());
            counts.append(p.completedItems);
        }
        QList<qint64> rising;
        for (qint64 made = 0; made <= names.size(); ++made)
            rising.append(made);
        EXPECT_EQ(counts, rising) << phase.toStdString();
    };
    countsTold(QStringLiteral("Reading Images"));
    ImageToolOptions options;
    options.format = ImageToolFormat::png;
    // Needed before the next countsTold, which would otherwise meet the reports of the reading
    // under the wrong phase name.
    reports.clear();
    const auto preview = ImageToolEngine::preparePreviewNow(ops, *inputs, options,
                                                            [this](const ArchiveProgress& p) { reports.append(p); });
    ASSERT_TRUE(preview) << preview.error().message.toStdString();
    countsTold(QStringLiteral("Preparing Preview"));
    ASSERT_EQ(preview->results.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(preview->results.at(i).name, QStringLiteral("Shot %1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(preview->results.at(i).width, 101 + i);
    }

    // Two pictures swapped after reading: the earlier one is named, whichever lane met its failure first;
    // an unreadable picture among the reads is named the same way.
    for (const int changed : {17, 9})
        writeFile(at(names.at(changed)), pictureBytes(90, 80, "jpeg", Qt::blue));
    const auto again = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {});
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().message.startsWith(names.at(9) + QStringLiteral(": "))) << again.error().message.toStdString();
    // Shot 16 and Shot 05 lose their picture data. The two swapped before are still valid
    // pictures, and a fresh reading has no earlier state to compare them with, so only these two
    // can fail it.
    writeFile(at(names.at(15)), "not a picture");
    writeFile(at(names.at(4)), "not a picture either");
    const auto unread = read(names);
    ASSERT_FALSE(unread);
    EXPECT_TRUE(unread.error().message.startsWith(names.at(4) + QStringLiteral(": "))) << unread.error().message.toStdString();
}

TEST_F(ImageToolEngineTest, ExportRefusesAPreviewOverItsTargetAndCleansUpWhenCancelled)
{
    const auto inputs = read({QStringLiteral("Photo.PNG"), QStringLiteral("Beach.jpg")});
    ASSERT_TRUE(inputs);
    ImageToolOptions options;
    options.targetEnabled = true;
    options.targetScope = ImageTargetScope::batch;
    options.targetDecimalBytes = 1000; // far below what even 640 px at quality 10 needs
    // A target that can't be reached is no error at this step: a preview still comes back and says
    // through meetsTarget that it misses. Only the export turns that into a refusal.
    const auto closest = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {});
    ASSERT_TRUE(closest) << closest.error().message.toStdString();
    EXPECT_FALSE(closest->meetsTarget());
    const auto refused = ImageToolEngine::exportNow(ops, *closest, destination(), QStringLiteral("Small"), {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(ImageToolError::Kind::targetNotMet));

    // Cancelled while the second file is written: the new folder goes again.
    const auto preview = ImageToolEngine::preparePreviewNow(ops, *inputs, ImageToolOptions{}, {});
    ASSERT_TRUE(preview);
    bool stop = false;
    QStringList phases;
    const auto cancelled = ImageToolEngine::exportNow(
        ops, *preview, destination(), QStringLiteral("Converted Images"),
        [&](const ArchiveProgress& p) {
            phases.append(p.phase);
            // One completed item means the first file is finished and the second is still to come.
            // The progress callback sets the flag and the last argument hands it to the engine, so
            // the export stops with one file already in the new folder.
            if (p.phase == QStringLiteral("Exporting Images") && p.completedItems == 1)
                stop = true;
        },
        [&] { return stop; });
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
    EXPECT_EQ(phases.last(), QStringLiteral("Cleaning Up"));
    EXPECT_TRUE(QDir(at(QStringLiteral("out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace talvorn
