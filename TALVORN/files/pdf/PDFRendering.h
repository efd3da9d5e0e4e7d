#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;

namespace talvorn {

// The PDF tools draw, read and show pages with Qt PDF, whose PDFium (with the image decoders it
// brings) is large enough to cost every start its loading and relocation; it lives in a module of its
// own (PDFRenderingQtPdf.cpp), opened the first time a page is drawn or a document is reviewed
// (platform/libraries/ProgramModule.h). These interfaces are all the program knows of it.

// One loaded document: a second parser beside the structure's, that only draws and reads. Not
// thread-safe: it lives and dies on the thread that loaded it.
class PDFRenderedDocument {
public:
    virtual ~PDFRenderedDocument() = default;
    virtual int pageCount() const = 0;
    // The page drawn at `size` pixels as Qt PDF draws it, transparent where nothing is painted; null
    // when it cannot be drawn.
    virtual QImage render(int index, QSize size) const = 0;
    // The page's text as the reader gives it; empty when it yields nothing.
    virtual QString text(int index) const = 0;
};

// A scrolling view of every page of one document. Its widget belongs to the parent it was made for,
// and this object goes with that widget. Main thread only.
class PDFPagesView {
public:
    virtual QWidget* widget() = 0;
    virtual int pageCount() const = 0;
    virtual void setZoom(double factor) = 0;
    // Fits a page into the view and answers the zoom that gives.
    virtual double fitPage() = 0;

protected:
    ~PDFPagesView() = default;
};

class PDFRendering {
public:
    // A document of `bytes` (copied, so it never points into the caller's buffer); none when Qt PDF
    // cannot load them.
    virtual std::unique_ptr<PDFRenderedDocument> load(const QByteArray& bytes) const = 0;
    // A view of `bytes` (copied) whose widget is a child of `parent`, named `accessibleName` for
    // assistive tools.
    virtual PDFPagesView* view(const QByteArray& bytes, const QString& accessibleName, QWidget* parent) const = 0;

protected:
    ~PDFRendering() = default;
};

inline constexpr char pdfRenderingModule[] = "talvorn_opt_qtpdf.so";
inline constexpr char pdfRenderingFactory[] = "talvorn_pdf_rendering";

} // namespace talvorn
