// Built as a module, loaded by TeleprompterImport on the first PDF (see TeleprompterPdfModule.h).
#include "TALVORN/launcher/teleprompter/TeleprompterPdfModule.h"

#include <QRectF>
#include <QStringList>
#include <memory>
#include <poppler/qt6/poppler-qt6.h>

extern "C" __attribute__((visibility("default"))) bool talvorn_teleprompter_pdf_text(const QByteArray& bytes,
                                                                                     QString& text) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked())
        return false;
    QStringList pages;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (page)
            pages.append(page->text(QRectF()));
    }
    text = pages.join(QLatin1Char('\n'));
    return true;
}

// The module's function has the type its loader expects.
static_assert(std::is_same_v<decltype(talvorn_teleprompter_pdf_text), talvorn::TeleprompterImport::PdfTextFunction>);
