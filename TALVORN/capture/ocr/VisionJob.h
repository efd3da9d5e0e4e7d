#pragma once

#include "TALVORN/capture/ocr/OCRError.h"

#include <QImage>
#include <QStringList>
#include <atomic>
#include <expected>
#include <memory>

namespace talvorn {

// One text-recognition job on Tesseract: one picture, read line by line. perform blocks its thread;
// cancel, from any thread, makes a running perform give up at the engine's next check.
class VisionJob {
public:
    explicit VisionJob(QImage picture);
    ~VisionJob();

    // The lines found, in reading order (none for a picture without text).
    std::expected<QStringList, OCRError> perform();
    void cancel();
    bool cancelled() const { return m_cancelled->load(); }

private:
    QImage m_picture;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace talvorn
