#include "TALVORN/capture/ocr/VisionJob.h"

#include "TALVORN/capture/ocr/VisionCodeReader.h"
#include "platform/libraries/ProgramModule.h"
#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <tesseract/capi.h>
#include <tesseract/version.h>

// The format names only; the reading itself is in the code reader's module.
#include <ZXing/BarcodeFormat.h>

namespace talvorn {
namespace {

// Tesseract is opened on first use (see SystemLibrary), through its C interface, whose names can be
// looked up as they are written.
#define TALVORN_OCR_FUNCTIONS(X) \
    X(TessBaseAPICreate) X(TessBaseAPIDelete) X(TessBaseAPIInit2) X(TessBaseAPIInit4) X(TessBaseAPIEnd) \
    X(TessBaseAPISetPageSegMode) X(TessBaseAPISetVariable) X(TessBaseAPISetImage) X(TessBaseAPIRecognize) \
    X(TessBaseAPIGetIterator) X(TessBaseAPIGetAvailableLanguagesAsVector) X(TessDeleteTextArray) \
    X(TessResultIteratorDelete) X(TessResultIteratorNext) X(TessResultIteratorGetUTF8Text) X(TessDeleteText) \
    X(TessResultIteratorConfidence) X(TessResultIteratorGetPageIteratorConst) X(TessPageIteratorBoundingBox) \
    X(TessMonitorCreate) X(TessMonitorDelete) X(TessMonitorSetCancelFunc) X(TessMonitorSetCancelThis) \
    X(TessMonitorGetCancelThis) X(TessMonitorSetProgressFunc) X(TessMonitorGetProgress)

struct EngineFunctions {
#define TALVORN_OCR_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_OCR_FUNCTIONS(TALVORN_OCR_SLOT)
#undef TALVORN_OCR_SLOT
};

// Tesseract parallelises a page over OpenMP threads that spin while they wait; beside the desktop's
// other work that costs far more than it wins (on a busy machine a two-line picture took over a minute
// instead of a second). OpenMP reads its thread limit only as its library starts, before main, since
// Qt's own libraries bring it in; what can still be set is, for the thread that asks, how deep
// parallel work may nest: none, so the engine's work runs on the thread that called it. An engine
// built without OpenMP needs nothing.
void runEngineOnThisThread() {
    static const auto setLevels = []() -> void (*)(int) {
        auto library = platform::SystemLibrary::open({"libgomp.so.1"}, QStringLiteral("text recognition"));
        if (!library)
            return nullptr;
        void (*function)(int) = nullptr;
        library->resolve(function, "omp_set_max_active_levels");
        return library->finish() ? function : nullptr;
    }();
    if (setLevels)
        setLevels(0);
}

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

// What the engine's monitor calls back into: the job's cancel flag and its progress report.
struct MonitorState {
    std::atomic<bool>* cancelled;
    const std::function<void(std::optional<double>)>* progress;
    ETEXT_DESC* monitor = nullptr;
    int lastProgress = -1;
};

bool shouldCancel(void* state, int) { return static_cast<MonitorState*>(state)->cancelled->load(); }

bool reportProgress(ETEXT_DESC* monitor, int, int, int, int) {
    const auto& tess = *engineFunctions();
    auto* state = static_cast<MonitorState*>(tess.TessMonitorGetCancelThis(monitor));
    if (!state || !*state->progress)
        return true;
    const int percent = tess.TessMonitorGetProgress(monitor);
    if (percent == state->lastProgress)
        return true;
    state->lastProgress = percent;
    (*state->progress)(percent >= 0 && percent <= 100 ? std::optional(percent / 100.0) : std::nullopt);
    return true;
}

using Engine = std::unique_ptr<TessBaseAPI, void (*)(TessBaseAPI*)>;


} // namespace

VisionJob::VisionJob(QImage picture) : VisionJob(std::move(picture), Request{}) {}
VisionJob::VisionJob(QImage picture, Request request) : m_picture(std::move(picture)), m_request(std::move(request)) {}
VisionJob::~VisionJob() = default;

void VisionJob::cancel() { m_cancelled->store(true); }

QString VisionJob::codeKind(int zxingFormat) {
    using F = ZXing::BarcodeFormat;
    switch (F(zxingFormat)) {
    case F::QRCode:
    case F::MicroQRCode: return QStringLiteral("QR code");
    case F::EAN13: return QStringLiteral("EAN-13");
    case F::EAN8: return QStringLiteral("EAN-8");
    case F::UPCE: return QStringLiteral("UPC-E");
    case F::Code128: return QStringLiteral("Code 128");
    case F::Code39: return QStringLiteral("Code 39");
    case F::PDF417: return QStringLiteral("PDF417");
    case F::Aztec: return QStringLiteral("Aztec");
    case F::DataMatrix: return QStringLiteral("Data Matrix");
    default: return QStringLiteral("Barcode");
    }
}

std::expected<QStringList, OCRError> VisionJob::installedLanguages() {
    const auto& loaded = engineFunctions();
    if (!loaded)
        return std::unexpected(loaded.error());
    const EngineFunctions& tess = *loaded;
    const Engine engine(tess.TessBaseAPICreate(), tess.TessBaseAPIDelete);
    // Listing needs an engine set up on some data; the orientation model is the smallest there is.
    if (!engine || (tess.TessBaseAPIInit2(engine.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0
                    && tess.TessBaseAPIInit2(engine.get(), nullptr, "osd", tesseract::OEM_DEFAULT) != 0))
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    QStringList names;
    if (char** list = tess.TessBaseAPIGetAvailableLanguagesAsVector(engine.get())) {
        for (char** name = list; *name; ++name) {
            const QString language = QString::fromUtf8(*name);
            if (language != QLatin1String("osd") && language != QLatin1String("equ") && !names.contains(language))
                names.append(language);
        }
        tess.TessDeleteTextArray(list);
    }
    tess.TessBaseAPIEnd(engine.get());
    return names;
}

std::expected<VisionJob::Output, OCRError> VisionJob::perform() {
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    const auto& loaded = engineFunctions();
    if (!loaded)
        return std::unexpected(loaded.error());
    const EngineFunctions& tess = *loaded;

    runEngineOnThisThread();
    Engine engine(tess.TessBaseAPICreate(), tess.TessBaseAPIDelete);
    // The dictionaries are what language correction means to Tesseract; they are read at set-up only.
    char loadSystem[] = "load_system_dawg";
    char loadFrequent[] = "load_freq_dawg";
    char off[] = "0";
    char* names[] = {loadSystem, loadFrequent};
    char* values[] = {off, off};
    const QByteArray languages = m_request.languages.toUtf8();
    if (!engine
        || tess.TessBaseAPIInit4(engine.get(), nullptr, languages.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                                 names, values, m_request.correctLanguage ? 0 : 2, 0)
               != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    tess.TessBaseAPISetPageSegMode(engine.get(), tesseract::PSM_AUTO);
    // Screen pictures carry no resolution; saying so keeps the engine from guessing aloud on stderr.
    tess.TessBaseAPISetVariable(engine.get(), "user_defined_dpi", m_request.upscale ? "192" : "96");
    Output output;
    QImage grey = m_picture.convertToFormat(QImage::Format_Grayscale8);
    if (m_request.readCodes) {
        const auto reader = platform::ProgramModule::make<VisionCodeReader>(
            visionCodeModule, visionCodeFactory, QCoreApplication::translate("VisionJob", "Reading codes"));
        if (!reader)
            return std::unexpected(OCRError{OCRError::Kind::recognition, reader.error().message});
        QPainter blank(&grey);
        for (VisionCodeReader::Code& code : (*reader)->read(grey)) {
            output.codes.push_back({std::move(code.text), codeKind(code.format)});
            // A code's modules read as stray letters; the text pass sees white where a code was found.
            const QRect area = code.corners.boundingRect();
            const int margin = std::max(area.width(), area.height()) / 8 + 2;
            blank.fillRect(area.adjusted(-margin, -margin, margin, margin), Qt::white);
        }
    }
    if (m_request.upscale && std::max(grey.width(), grey.height()) <= 6000)
        grey = grey.scaled(grey.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tess.TessBaseAPISetImage(engine.get(), grey.constBits(), grey.width(), grey.height(), 1,
                             static_cast<int>(grey.bytesPerLine()));
    const std::unique_ptr<ETEXT_DESC, decltype(tess.TessMonitorDelete)> monitor(tess.TessMonitorCreate(),
                                                                               tess.TessMonitorDelete);
    if (!monitor)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    MonitorState state{m_cancelled.get(), &m_request.progress, monitor.get()};
    tess.TessMonitorSetCancelFunc(monitor.get(), &shouldCancel);
    tess.TessMonitorSetCancelThis(monitor.get(), &state);
    tess.TessMonitorSetProgressFunc(monitor.get(), &reportProgress);
    const int recognised = tess.TessBaseAPIRecognize(engine.get(), monitor.get());
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    if (recognised != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    output.revision = TESSERACT_MAJOR_VERSION * 100 + TESSERACT_MINOR_VERSION;
    const std::unique_ptr<TessResultIterator, decltype(tess.TessResultIteratorDelete)> it(
        tess.TessBaseAPIGetIterator(engine.get()), tess.TessResultIteratorDelete);
    const double width = grey.width();
    const double height = grey.height();
    if (it) {
        do {
            char* text = tess.TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_TEXTLINE);
            if (!text)
                continue;
            Line line;
            line.text = QString::fromUtf8(text).trimmed();
            tess.TessDeleteText(text);
            if (line.text.isEmpty())
                continue;
            line.confidence = tess.TessResultIteratorConfidence(it.get(), tesseract::RIL_TEXTLINE) / 100.0f;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (tess.TessPageIteratorBoundingBox(tess.TessResultIteratorGetPageIteratorConst(it.get()),
                                                 tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                // Turned to a lower-left origin, where a higher line has the larger y.
                line.box = QRectF(left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height);
            output.lines.push_back(std::move(line));
        } while (tess.TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    tess.TessBaseAPIEnd(engine.get());

    return output;
}

} // namespace talvorn
