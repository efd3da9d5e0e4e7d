#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPDF;

namespace talvorn::testing {

// PDFs made at test time: text pages written by Qt's PDF writer (its fonts embedded), pages holding a
// picture, and copies edited or encrypted through qpdf.
QByteArray textPDF(const QStringList& pageTexts, QSizeF points = {612, 792});
// Each page draws `picture` over `drawn` points, under a line of text.
QByteArray picturePDF(int pages, const QImage& picture, QSizeF drawn, QSizeF points = {612, 792});
// A noisy photograph-like picture that compresses poorly without loss.
QImage photograph(QSize pixels, bool withAlpha = false);
QByteArray editedPDF(const QByteArray& pdf, const std::function<void(QPDF&)>& edit);
// Encrypted with AES-256; an empty user password opens without asking.
QByteArray encryptedPDF(const QByteArray& pdf, const char* userPassword);

// Runs an installed tool (pdftotext, pdfimages, qpdf); its standard output, or none when it failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments);
// The text of one page (1-based) of a PDF file, as pdftotext gives it.
QString pageText(const QString& path, int page);

} // namespace talvorn::testing
