// One PDF job through the PDF engine, as the PDF Tools page runs it, for scripts/bench-pdf to time from
// outside beside qpdf and Ghostscript on the same generated files:
//   talvorn_pdf_bench read <pdf>...                         the pages read, checked and drawn as thumbnails
//   talvorn_pdf_bench arrange <out.pdf> <pdf>...            every page, original images, prepared and written
//   talvorn_pdf_bench optimise <jpeg|screen> <out.pdf> <pdf>  the same with images re-encoded
// Prints the page count, or the written file's path and byte count; exits 2 with the error's sentence.
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace talvorn;

namespace {

template <typename T> std::optional<T> succeeded(PDFToolEngine::Outcome<T> outcome)
{
    if (!outcome) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error().message));
        return std::nullopt;
    }
    return std::move(*outcome);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt PDF draws the thumbnails; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    FileOpsLinux ops;
    BuiltInReencoderSettings settings;
    PDFToolOptions options;
    QStringList sources;
    QString output;
    if (command == QLatin1String("read")) {
        sources = arguments.mid(1);
    } else if (command == QLatin1String("arrange") && arguments.size() >= 3) {
        output = arguments.at(1);
        sources = arguments.mid(2);
    } else if (command == QLatin1String("optimise") && arguments.size() >= 4) {
        options.quality = pdfToolQualityFromRawValue(arguments.at(1)).value_or(PDFToolQuality::jpeg);
        output = arguments.at(2);
        sources = arguments.mid(3);
    } else {
        std::fprintf(stderr, "usage: talvorn_pdf_bench read|arrange|optimise …\n");
        return 1;
    }
    for (QString& source : sources)
        source = QFileInfo(source).absoluteFilePath();
    const auto workspace = succeeded(PDFToolEngine::readPagesNow(ops, sources, {}));
    if (!workspace)
        return 2;
    if (output.isEmpty()) {
        std::printf("%lld pages\n", static_cast<long long>(workspace->pages.size()));
        return 0;
    }
    const auto preview = succeeded(PDFToolEngine::previewNow(ops, workspace->sources, workspace->pages, options, settings, {}));
    if (!preview)
        return 2;
    const QFileInfo target(output);
    auto destination = ArchiveDestination::capture(ops, target.absolutePath());
    if (!destination) {
        std::fprintf(stderr, "%s\n", qPrintable(destination.error().message));
        return 2;
    }
    const auto written = succeeded(PDFToolEngine::exportNow(ops, *preview, workspace->sources, *destination, target.fileName(), {}));
    if (!written)
        return 2;
    std::printf("%s %lld\n", qPrintable(written->url.toLocalFile()), static_cast<long long>(written->outputBytes));
    return 0;
}
