#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace talvorn::ocrtest {

// Black DejaVu Sans on white, one line per entry, `pixels` high; an entry "# x" is drawn twice as tall.
inline QImage printed(const QStringList& lines, int pixels = 40, int width = 1100) {
    QImage picture(width, int(lines.size()) * pixels * 9 / 4 + pixels * 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    int y = pixels;
    for (const QString& entry : lines) {
        const bool heading = entry.startsWith(QLatin1String("# "));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(heading ? pixels * 2 : pixels);
        painter.setFont(font);
        y += heading ? pixels * 2 : pixels;
        painter.drawText(pixels, y, heading ? entry.mid(2) : entry);
        y += pixels * (entry.isEmpty() ? 2 : 1) / 2 + (heading ? pixels / 2 : 0);
    }
    return picture;
}

inline QByteArray png(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A QR code of `payload` drawn by ZXing's writer at `side` pixels, with a white margin.
inline QImage qrCode(const std::string& payload, int side = 240) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(payload, side, side);
    QImage picture(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            picture.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return picture;
}

} // namespace talvorn::ocrtest
