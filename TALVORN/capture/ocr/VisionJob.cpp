#include "TALVORN/capture/ocr/VisionJob.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace talvorn {
namespace {

bool shouldCancel(void* flag, int) { return static_cast<std::atomic<bool>*>(flag)->load(); }

} // namespace

VisionJob::VisionJob(QImage picture) : m_picture(std::move(picture)) {}
VisionJob::~VisionJob() = default;

void VisionJob::cancel() { m_cancelled->store(true); }

std::expected<QStringList, OCRError> VisionJob::perform() {
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    tesseract::TessBaseAPI engine;
    // The accurate engine with its language model: the dictionary corrects what the shapes leave open.
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    // Screen pictures carry no resolution; saying so keeps the engine from guessing aloud on stderr.
    engine.SetVariable("user_defined_dpi", "96");
    const QImage grey = m_picture.convertToFormat(QImage::Format_Grayscale8);
    engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &shouldCancel;
    monitor.cancel_this = m_cancelled.get();
    const int recognised = engine.Recognize(&monitor);
    if (m_cancelled->load())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    if (recognised != 0)
        return std::unexpected(OCRError::of(OCRError::Kind::recognition));
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (!line.isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine.End();
    return lines;
}

} // namespace talvorn
