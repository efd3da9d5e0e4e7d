/*
 * Builds PDF fixtures in memory and reads text back from finished files. Qt draws the pages
 * through one shared routine, qpdf rewrites existing bytes with edits or encryption, and an
 * outside program extracts the text. The PDF builders take and return whole documents as byte
 * arrays, so their steps can be chained.
 */
#include "tests/files/pdf/PDFFixtures.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace talvorn::testing {

namespace {

// At 72 dots per inch one painter unit is one point, and zero margins put the origin at the page
// corner. The layout must be set before the painter starts, as that opens the first page. The
// inner scope ends the painter, then the writer, which completes the file before the bytes are
// returned.
QByteArray written(const std::function<void(QPdfWriter&, QPainter&)>& draw, QSizeF points)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("fixture"));
        QPainter painter(&writer);
        draw(writer, painter);
    }
    return bytes;
}

} // namespace

// The first page is already open, so newPage comes only before later texts. An empty list still
// gives one blank page.
QByteArray textPDF(const QStringList& pageTexts, QSizeF points)
{
    return written(
        [&](QPdfWriter& writer, QPainter& painter) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(14);
            painter.setFont(font);
            for (qsizetype i = 0; i < pageTexts.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                painter.drawText(QRectF(36, 36, points.width() - 72, points.height() - 72), Qt::TextWordWrap,
                                 pageTexts.at(i));
            }
        },
        points);
}

// The drawn size is in points, whatever the picture's pixel count: 600 pixels across 144 points
// make 300 dpi.
QByteArray picturePDF(int pages, const QImage& picture, QSizeF drawn, QSizeF points)
{
    return written(
        [&](QPdfWriter& writer, QPainter& painter) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(12);
            painter.setFont(font);
            for (int i = 0; i < pages; ++i) {
                if (i > 0)
                    writer.newPage();
                painter.drawText(QPointF(36, 30), QStringLiteral("Picture page %1").arg(i + 1));
                painter.drawImage(QRectF(QPointF(36, 40), drawn), picture);
            }
        },
        points);
}

QImage photograph(QSize pixels, bool withAlpha)
{
    QImage image(pixels, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int noise = int(random.bounded(40));
            line[x] = qRgba((x * 255 / pixels.width() + noise) % 256, (y * 255 / pixels.height() + noise) % 256,
                            (128 + noise) % 256, withAlpha ? (x % 255) : 255);
        }
    }
    return image;
}

// qpdf reads the caller's bytes in place, so they must outlive the document. The result is copied
// out, as the writer's buffer ends with this function.
QByteArray editedPDF(const QByteArray& pdf, const std::function<void(QPDF&)>& edit)
{
    QPDF document;
    document.processMemoryFile("fixture.pdf", pdf.constData(), size_t(pdf.size()));
    edit(document);
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

QByteArray encryptedPDF(const QByteArray& pdf, const char* userPassword)
{
    QPDF document;
    document.processMemoryFile("fixture.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // Every permission is granted, so the fixture tests the password and not usage limits.
    writer.setR6EncryptionParameters(userPassword, "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// A program that cannot start, runs over a minute, crashes or exits with a nonzero code gives
// nullopt.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Pages count from 1. A failure returns a visible marker, so it cannot pass for an empty page.
QString pageText(const QString& path, int page)
{
    const auto text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                            QString::number(page), path, QStringLiteral("-")});
    return text ? QString::fromUtf8(*text) : QStringLiteral("<pdftotext failed>");
}

} // namespace talvorn::testing
