// The image tools, background removal and sound conversion on the paths a user waits on, for
// scripts/bench-filetools to time from outside:
//   talvorn_filetools_bench pictures <folder> <count> <megapixels>   writes test JPEGs (a drawn scene)
//   talvorn_filetools_bench convert <format> <picture>...              each picture prepared as the studio does
//   talvorn_filetools_bench recipe <jpeg|png> <folder> <picture>...    read, previewed and saved into the folder
//                                                                        by the image engine with the Convert to
//                                                                        JPEG or PNG tile's own settings
//   talvorn_filetools_bench fit <bytes> <picture>...                   each fitted under the size in bytes
//   talvorn_filetools_bench cutout <picture>                           the subject cut out as PNG data
//   talvorn_filetools_bench sound <m4a|flac|wav|aiff|alac|mp3> <file>  converted beside itself
// Prints what was made; exits 2 with the error's sentence when the work fails.
#include "TALVORN/files/filetools/AudioConverter.h"
#include "TALVORN/files/filetools/BackgroundRemover.h"
#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/files/imagetools/PreparedImage.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/FileOpsLinux.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

using namespace talvorn;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so the caller learns of
// it only through what prepareImage makes of empty data.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the exit code so that main can report and leave in one statement, "return fail(...)".
// The message goes to stderr, which keeps stdout for the results.
int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 2;
}

// A photograph-like scene: a gradient sky, noise for texture and a subject in the middle.
QImage scene(int width, int height, quint32 seed)
{
    // Format_RGB32 stores a pixel as one 32-bit QRgb, which is what lets the loop below write
    // through a scan line cast to QRgb.
    QImage image(width, height, QImage::Format_RGB32);
    // The generator is seeded by the caller, so the same size and seed draw the same noise on
    // every run and the test pictures stay comparable.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(24));
            // One noise value from 0 to 23 is added to all three channels, so it changes
            // brightness rather than hue. Multiplying before dividing keeps the integer gradient
            // smooth: halfway down, red is 90 + 60 = 150 and blue 200 - 30 = 170 before noise,
            // while y / height alone would be 0 on every row.
            line[x] = qRgb(std::min(255, 90 + y * 120 / height + n), std::min(255, 140 + n), std::min(255, 200 - y * 60 / height + n));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 60, 40));
    // The last two arguments are radii, so the subject spans a third of the width and half of the
    // height.
    painter.drawEllipse(QPoint(width / 2, height / 2), width / 6, height / 4);
    return image;
}

// Compares without regard to case and returns nullopt for an unknown name, which main turns into
// an error before reading a picture.
std::optional<ImageToolFormat> formatNamed(const QString& name)
{
    for (const ImageToolFormat candidate : allImageToolFormats())
        if (rawValue(candidate).compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // QGuiApplication takes Qt's own options, such as -platform, out of the command line, so the
    // argument counts checked below see only the bench's arguments.
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // value(0) gives an empty string when no command was passed, where an index would be out of
    // range; the run then falls through to the usage line.
    const QString command = arguments.value(0);
    if (command == QLatin1String("pictures") && arguments.size() == 4) {
        const int count = arguments[2].toInt();
        const double megapixels = arguments[3].toDouble();
        // Solves width * height = pixels for a 4:3 picture. With 12 megapixels the root of
        // 16,000,000 gives a width of 4000, and the height becomes 3000.
        const int width = int(std::sqrt(megapixels * 1e6 * 4.0 / 3.0));
        const int height = width * 3 / 4;
        QDir().mkpath(arguments[1]);
        // The scene is drawn pixel by pixel only once; the pictures start as copies of it and
        // differ by one small square.
        const QImage base = scene(width, height, 1);
        for (int i = 0; i < count; ++i) {
            const QString path = QDir(arguments[1]).filePath(QStringLiteral("Photo %1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
            QImage picture = base;
            // Painting detaches the copy, so base stays unmarked for the next picture. The
            // temporary painter ends with this statement, before the writer reads the picture.
            QPainter(&picture).fillRect(i * 10, i * 10, 200, 200, QColor(i * 6, 80, 120));
            QImageWriter writer(path, "jpeg");
            writer.setQuality(88);
            if (!writer.write(picture))
                return fail(QStringLiteral("Could not write %1.").arg(path));
        }
        std::printf("%d pictures of %dx%d\n", count, width, height);
        return 0;
    }
    // Both commands share the loop over pictures and differ only in what arguments[1] means: a
    // format name for convert, a size in bytes for fit. At least one picture is required.
    if ((command == QLatin1String("convert") || command == QLatin1String("fit")) && arguments.size() >= 3) {
        ImageToolOptions options;
        if (command == QLatin1String("convert")) {
            const std::optional<ImageToolFormat> format = formatNamed(arguments[1]);
            if (!format)
                return fail(QStringLiteral("No format %1.").arg(arguments[1]));
            options.format = *format;
        } else {
            // The fit command takes no format name and always asks for JPEG.
            options.format = ImageToolFormat::jpeg;
            options.targetEnabled = true;
            options.targetDecimalBytes = arguments[1].toLongLong();
        }
        options.background = ImageToolBackground::white;
        qint64 total = 0;
        // Pictures are read and prepared one after another, and the results are only counted, not
        // written. The first failure ends the run, so the total is printed only when every picture
        // succeeded.
        for (const QString& path : arguments.mid(2)) {
            const auto prepared = prepareImage(readAll(path), options);
            // The path is put before the message because a run can cover many pictures.
            if (!prepared)
                return fail(path + QStringLiteral(": ") + prepared.error().message);
            total += prepared->data.size();
        }
        std::printf("%lld pictures, %lld bytes\n", static_cast<long long>(arguments.size() - 2), static_cast<long long>(total));
        return 0;
    }
    if (command == QLatin1String("recipe") && arguments.size() >= 4) {
        // These keys must match exactly, so "JPEG" is refused here although convert accepts it
        // through formatNamed.
        const QMap<QString, FileRecipe> recipes{{QStringLiteral("jpeg"), FileRecipe::jpegImages},
                                                {QStringLiteral("png"), FileRecipe::pngImages}};
        // Checked first because value() would otherwise return a default-constructed recipe for an
        // unknown key.
        if (!recipes.contains(arguments[1]))
            return fail(QStringLiteral("No picture recipe %1.").arg(arguments[1]));
        const ImageToolOptions options = FileRecipeRunner::imageOptions(recipes.value(arguments[1]));
        FileOpsLinux ops;
        QStringList paths;
        for (const QString& path : arguments.mid(3))
            paths.append(QFileInfo(path).absoluteFilePath());
        // Each step feeds the next: the inputs go into the preview, and the preview into the
        // export. A failure at one step prints its message and skips the rest, so nothing is
        // exported from a failed preview.
        const auto inputs = ImageToolEngine::readInputsNow(ops, paths, {}, {});
        if (!inputs)
            return fail(inputs.error().message);
        const auto preview = ImageToolEngine::preparePreviewNow(ops, *inputs, options, {}, {});
        if (!preview)
            return fail(preview.error().message);
        const auto destination = ArchiveDestination::capture(ops, QFileInfo(arguments[2]).absoluteFilePath());
        if (!destination)
            return fail(destination.error().message);
        const auto saved = ImageToolEngine::exportNow(ops, *preview, *destination, QStringLiteral("Converted"), {}, {}, nullptr);
        if (!saved)
            return fail(saved.error().message);
        // Both figures come from the preview, not from reading the saved files back.
        std::printf("%lld pictures, %lld bytes\n", static_cast<long long>(preview->results.size()),
                    static_cast<long long>(preview->totalBytes()));
        return 0;
    }
    if (command == QLatin1String("cutout") && arguments.size() == 2) {
        const auto png = BackgroundRemover::cutOutFile(arguments[1]);
        if (!png)
            return fail(png.error());
        // Only the size is reported; the cut-out is not written to a file here.
        std::printf("%lld bytes of PNG\n", static_cast<long long>(png->size()));
        return 0;
    }
    if (command == QLatin1String("sound") && arguments.size() == 3) {
        const QMap<QString, AudioFormat> formats{{QStringLiteral("m4a"), AudioFormat::m4a}, {QStringLiteral("flac"), AudioFormat::flac},
                                                 {QStringLiteral("wav"), AudioFormat::wav}, {QStringLiteral("aiff"), AudioFormat::aiff},
                                                 {QStringLiteral("alac"), AudioFormat::alac}, {QStringLiteral("mp3"), AudioFormat::mp3}};
        if (!formats.contains(arguments[1]))
            return fail(QStringLiteral("No format %1.").arg(arguments[1]));
        const auto made = AudioConverter::convert(arguments[2], formats.value(arguments[1]));
        if (!made)
            return fail(made.error().message());
        // The converter's result is printed as it stands, alone on its line, so a calling script
        // can read it from stdout.
        std::printf("%s\n", qPrintable(*made));
        return 0;
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments,
    // since the branches above test both. It exits with 2, like a failed conversion.
    return fail(QStringLiteral("usage: talvorn_filetools_bench pictures|convert|fit|cutout|sound …"));
}
