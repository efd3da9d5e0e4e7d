// The module talvorn_opt_qtpdf: the PDF tools' page drawing, text and review view on Qt PDF, behind
// PDFRendering.
#include "TALVORN/files/pdf/PDFRendering.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfSelection>
#include <QPdfView>
#include <QScroller>

namespace talvorn {

namespace {

class RenderedDocument final : public PDFRenderedDocument {
public:
    explicit RenderedDocument(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }

    bool isReady() const
    {
        return m_document.status() == QPdfDocument::Status::Ready && m_document.error() == QPdfDocument::Error::None;
    }

    int pageCount() const override { return m_document.pageCount(); }

    QImage render(int index, QSize size) const override { return m_document.render(index, size); }
    QString text(int index) const override { return m_document.getAllText(index).text(); }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    // Drawing and reading change nothing a caller sees, but Qt PDF does not mark them const.
    mutable QPdfDocument m_document;
};

class PagesView final : public QPdfView, public PDFPagesView {
public:
    PagesView(const QByteArray& bytes, const QString& accessibleName, QWidget* parent)
        : QPdfView(parent)
        , m_bytes(bytes)
        , m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        setAccessibleName(accessibleName);
        setDocument(&m_document);
        setPageMode(QPdfView::PageMode::MultiPage);
    }

    ~PagesView() override
    {
        // Qt PDF's view leaves its page renderer's thread and the flick gesture it took behind when it
        // goes: the renderer made single-threaded ends and deletes its thread, and the gesture is given
        // back.
        if (auto* renderer = findChild<QPdfPageRenderer*>())
            renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
        QScroller::ungrabGesture(viewport());
        setDocument(nullptr);
    }

    QWidget* widget() override { return this; }
    int pageCount() const override { return m_document.pageCount(); }

    void setZoom(double factor) override
    {
        setZoomMode(QPdfView::ZoomMode::Custom);
        setZoomFactor(factor);
    }

    double fitPage() override
    {
        setZoomMode(QPdfView::ZoomMode::FitInView);
        return zoomFactor();
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

class PDFRenderingQtPdf final : public PDFRendering {
public:
    std::unique_ptr<PDFRenderedDocument> load(const QByteArray& bytes) const override
    {
        auto document = std::make_unique<RenderedDocument>(bytes);
        if (!document->isReady())
            return nullptr;
        return document;
    }

    PDFPagesView* view(const QByteArray& bytes, const QString& accessibleName, QWidget* parent) const override
    {
        return new PagesView(bytes, accessibleName, parent);
    }
};

} // namespace

} // namespace talvorn

extern "C" __attribute__((visibility("default"))) talvorn::PDFRendering* talvorn_pdf_rendering()
{
    static talvorn::PDFRenderingQtPdf rendering;
    return &rendering;
}
