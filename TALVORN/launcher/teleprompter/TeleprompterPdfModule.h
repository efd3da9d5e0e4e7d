#pragma once

#include <QByteArray>
#include <QString>

// The PDF reading of script documents lives in a module of its own (TeleprompterPdfModule.cpp):
// poppler and the dozen libraries it brings (NSS, lcms2, libtiff and more) are loaded the first time a
// PDF is imported, not with every start of the program. This is the one function it offers.
namespace talvorn::TeleprompterImport {

// Every page's text of the PDF in `bytes`, one page a line, into `text`; false when poppler cannot
// open it or it is locked.
using PdfTextFunction = bool(const QByteArray& bytes, QString& text);
inline constexpr char pdfTextSymbol[] = "talvorn_teleprompter_pdf_text";

} // namespace talvorn::TeleprompterImport
