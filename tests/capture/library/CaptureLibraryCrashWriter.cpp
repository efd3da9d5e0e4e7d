// A writer for the capture library's crash tests, killed by itself at a named step.
//   writer <folder> <step name> <index|picture|rename> <generation>
// index: sets the notes of "Base.png" to "generation <n>"; picture: saves a large PNG whose pixels
// carry <n>; rename: renames "Base.png" (with its project and draft) to "Renamed <n>".
#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/library/CaptureLibrary.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

using namespace talvorn;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: writer <folder> <step> <index|picture|rename> <generation>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray wanted(argv[2]);
    const QByteArray operation(argv[3]);
    const int generation = QByteArray(argv[4]).toInt();
    CaptureFolderFiles::setStepHook([wanted](const char* step) {
        if (wanted == step)
            std::raise(SIGKILL);
    });
    CaptureLibrary library(folder);
    const QString base = QDir(folder).filePath(QStringLiteral("Base.png"));
    if (operation == "index") {
        const bool saved = library.setMetadata(base, [generation](CaptureMetadata& m) {
            m.notes = QStringLiteral("generation %1").arg(generation);
            m.tags = {QStringLiteral("crash")};
        });
        return saved ? 0 : 1;
    }
    if (operation == "picture") {
        // Noise does not compress: a picture of several MiB, written in several pieces.
        QImage picture(1400, 1000, QImage::Format_RGB32);
        QRandomGenerator random{static_cast<quint32>(generation)};
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                row[x] = random.generate() | 0xFF000000u;
        }
        picture.setPixel(0, 0, qRgb(generation & 0xFF, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG", 0);
        const auto made = library.makeCaptureURL(png, QStringLiteral("Screenshot"), QDateTime::currentDateTime(),
                                                 QStringLiteral("Shot %1").arg(generation));
        return made ? 0 : 1;
    }
    if (operation == "rename") {
        const auto item = CaptureLibrary::makeItem(folder, QStringLiteral("Base.png"));
        if (!item)
            return 1;
        const auto renamed = library.rename(*item, QStringLiteral("Renamed %1").arg(generation));
        return renamed ? 0 : 1;
    }
    return 2;
}
