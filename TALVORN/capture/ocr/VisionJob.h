#pragma once

#include "TALVORN/vocabulary/OCRError.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

// One text-recognition run on Tesseract, with the codes of the same picture read by ZXing: one
// picture, read line by line. perform blocks its thread; cancel, from any thread, makes a running
// perform give up at the engine's next check.
class VisionJob {
public:
    struct Request {
        // Tesseract's language names joined by "+" ("eng+deu").
        QString languages = QStringLiteral("eng");
        bool correctLanguage = true;
        // Small text is read far better at twice its size: the accurate pass pays that time.
        bool upscale = false;
        bool readCodes = false;
        // The fraction done (nothing when the engine cannot tell), on the engine's thread.
        std::function<void(std::optional<double>)> progress;
    };
    struct Line {
        QString text;
        // 0 to 1; not finite when the engine gave none.
        float confidence = 0;
        // 0 to 1 on both axes, origin at the lower left.
        QRectF box;
    };
    struct Code {
        QString payload;
        QString kind;
    };
    struct Output {
        std::vector<Line> lines;
        std::vector<Code> codes;
        // Tesseract's version as major × 100 + minor.
        int revision = 0;
    };

    explicit VisionJob(QImage picture);
    VisionJob(QImage picture, Request request);
    ~VisionJob();

    // The lines found, in reading order (none for a picture without text), and the codes.
    std::expected<Output, OCRError> perform();
    void cancel();
    bool cancelled() const { return m_cancelled->load(); }

    // Tesseract's names of the installed language data, without the script and orientation models.
    static std::expected<QStringList, OCRError> installedLanguages();
    // The kind the page names a ZXing format by.
    static QString codeKind(int zxingFormat);

private:
    QImage m_picture;
    Request m_request;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace talvorn
