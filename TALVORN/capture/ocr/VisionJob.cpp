#include "TALVORN/capture/ocr/VisionJob.h"

#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <tesseract/capi.h>
#include <tesseract/version.h>

namespace talvorn {
namespace {

// Tesseract is opened on first use (see SystemLibrary), through its C interface, whose names can be
// looked up as they are written.
#define TALVORN_OCR_FUNCTIONS(X) \
    X(TessBaseAPICreate) X(TessBaseAPIDelete) X(TessBaseAPIInit2) X(TessBaseAPIEnd) X(TessBaseAPISetPageSegMode) \
    X(TessBaseAPISetVariable) X(TessBaseAPISetImage) X(TessBaseAPIRecognize) X(TessBaseAPIGetIterator) \
    X(TessResultIteratorDelete) X(TessResultIteratorNext) X(TessResultIteratorGetUTF8Text) X(TessDeleteText) \
    X(TessMonitorCreate) X(TessMonitorDelete) X(TessMonitorSetCancelFunc) X(TessMonitorSetCancelThis)

struct EngineFunctions {
#define TALVORN_OCR_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_OCR_FUNCTIONS(TALVORN_OCR_SLOT)
#undef TALVORN_OCR_SLOT
};

#define TALVORN_OCR_TEXT(x) #x
#define TALVORN_OCR_NUMBER(x) TALVORN_OCR_TEXT(x)

const std::expected<EngineFunctions, OCRError>& engineFunctions() {
    static const std::expected<EngineFunctions, OCRError> loaded = []() -> std::expected<EngineFunctions, OCRError> {
        auto library = platform::SystemLibrary::open({"libtesseract.so." TALVORN_OCR_NUMBER(TESSERACT_MAJOR_VERSION)},
                                                     QCoreApplication::translate("VisionJob", "text recognition"));
        if (!library)
            return std::unexpected(OCRError{OCRError::Kind::recognition, library.error().message});
        EngineFunctions functions;
#define TALVORN_OCR_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_OCR_FUNCTIONS(TALVORN_OCR_RESOLVE)
#undef TALVORN_OCR_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(OCRError{OCRError::Kind::recognition, complete.error().message});
        return functions;
    }();
    return loaded;
}

bool shouldCancel(void* flag, int) { return static_cast<std::atomic<bool>*>(flag)->load(); }

} // namespace

VisionJob::VisionJob(QImage picture) : m_picture(std::move(picture)) {}
VisionJob::~VisionJob() = default;

void VisionJob::cancel() { m_cancelled->store(true); }

std::expected<QStringList, OCRError> VisionJob::perform() {
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    const auto& loaded = engineFunctions();
    if (!loaded)
        return std::unexpected(loaded.error());
    const EngineFunctions& tess = *loaded;

    const std::unique_ptr<TessBaseAPI, decltype(tess.TessBaseAPIDelete)> engine(tess.TessBaseAPICreate(),
                                                                                 tess.TessBaseAPIDelete);
    // The accurate engine with its language model: the dictionary corrects what the shapes leave open.
    if (!engine || tess.TessBaseAPIInit2(engine.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    tess.TessBaseAPISetPageSegMode(engine.get(), tesseract::PSM_AUTO);
    // Screen pictures carry no resolution; saying so keeps the engine from guessing aloud on stderr.
    tess.TessBaseAPISetVariable(engine.get(), "user_defined_dpi", "96");
    const QImage grey = m_picture.convertToFormat(QImage::Format_Grayscale8);
    tess.TessBaseAPISetImage(engine.get(), grey.constBits(), grey.width(), grey.height(), 1,
                             static_cast<int>(grey.bytesPerLine()));
    const std::unique_ptr<ETEXT_DESC, decltype(tess.TessMonitorDelete)> monitor(tess.TessMonitorCreate(),
                                                                               tess.TessMonitorDelete);
    if (!monitor)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    tess.TessMonitorSetCancelFunc(monitor.get(), &shouldCancel);
    tess.TessMonitorSetCancelThis(monitor.get(), m_cancelled.get());
    const int recognised = tess.TessBaseAPIRecognize(engine.get(), monitor.get());
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    if (recognised != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    QStringList lines;
    const std::unique_ptr<TessResultIterator, decltype(tess.TessResultIteratorDelete)> it(
        tess.TessBaseAPIGetIterator(engine.get()), tess.TessResultIteratorDelete);
    if (it) {
        do {
            char* text = tess.TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_TEXTLINE);
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text).trimmed();
            tess.TessDeleteText(text);
            if (!line.isEmpty())
                lines.append(line);
        } while (tess.TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    tess.TessBaseAPIEnd(engine.get());
    return lines;
}

} // namespace talvorn
