#pragma once

#include "TALVORN/capture/ocr/OCRRecords.h"
#include "TALVORN/capture/ocr/VisionJob.h"
#include "TALVORN/kit/BlockingCall.h"
#include "TALVORN/vocabulary/OCRError.h"
#include "TALVORN/vocabulary/OCRImage.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <expected>
#include <mutex>
#include <functional>
#include <optional>
#include <stop_token>

namespace talvorn {

// What the controller and the area capture hold the engine by. Every call blocks its thread (never the
// main one) and gives up when `stop` is asked.
class OCRProcessing {
public:
    using Progress = std::function<void(std::optional<double>)>;

    virtual ~OCRProcessing() = default;
    virtual std::expected<OCRImage, OCRError> loadImage(const QString& path, const QString& name, std::stop_token stop) = 0;
    virtual std::expected<QList<OCRLanguage>, OCRError> languages(OCRQuality quality, std::stop_token stop) = 0;
    virtual std::expected<OCRResult, OCRError> recognize(const OCRImage& image, const OCROptions& options,
                                                         Progress progress, std::stop_token stop) = 0;
};

// Text recognition on Tesseract with ZXing's codes: the image checked again and turned upright, the
// run on a thread of its own under the shared recognition gate and a time limit, and the lines
// assembled as plain text or Markdown within 256 KB.
class OCREngine final : public OCRProcessing {
public:
    static constexpr int observationLimit = 20'000;
    static constexpr int codeLimit = 20;
    static constexpr int languageLimit = 256;
    static constexpr int automaticLanguageLimit = 3;
    static constexpr float lowConfidence = 0.65f;
    static constexpr std::chrono::milliseconds progressInterval{150};

    struct Settings {
        std::chrono::milliseconds fastLimit{30'000};
        std::chrono::milliseconds accurateLimit{120'000};
        BlockingCall::Gate* gate = &BlockingCall::visionGate();
        // The user's languages in order, as locale ids ("de-CH"); the desktop's when empty.
        std::function<QStringList()> preferredLanguages;
        // Tesseract's installed language names; the installed data when empty.
        std::function<std::expected<QStringList, OCRError>()> installedLanguages;
        // Runs one job on the blocking thread; the job's own perform when empty.
        std::function<std::expected<VisionJob::Output, OCRError>(VisionJob&)> perform;
    };

    OCREngine();
    explicit OCREngine(Settings settings);

    std::expected<OCRImage, OCRError> loadImage(const QString& path, const QString& name, std::stop_token stop) override;
    std::expected<QList<OCRLanguage>, OCRError> languages(OCRQuality quality, std::stop_token stop) override;
    std::expected<OCRResult, OCRError> recognize(const OCRImage& image, const OCROptions& options, Progress progress,
                                                 std::stop_token stop) override;

    // The locale id a Tesseract language is offered under ("deu" → "de-DE", "chi_sim" → "zh-Hans"); the
    // name itself when no locale fits.
    static QString localeID(const QString& tesseractName);
    static QString englishName(const QString& tesseractName);
    // Up to three supported ids for the user's languages: the exact match first, else the first of the
    // same base language; failing all, the first "en-" id, else the first one.
    static QStringList automaticChoice(const QStringList& preferred, const QStringList& supported);

    // The plain text of the lines within the byte budget, with its counts.
    struct PlainText {
        QString text;
        int lineCount = 0;
        int lowConfidenceLines = 0;
        bool truncated = false;
    };
    static PlainText plainText(const std::vector<VisionJob::Line>& lines);
    // At most twenty distinct codes of 1 to 4,096 bytes, in the order found.
    static QList<OCRCode> collectCodes(const std::vector<VisionJob::Code>& found);
    // The result of a finished run, as the options ask.
    static OCRResult assemble(const OCRImage& image, const OCROptions& options, VisionJob::Output output);
    // The decoded picture turned upright by its EXIF orientation.
    static QImage upright(const QImage& decoded, quint32 orientation);

private:
    using Supported = QList<QPair<QString, QString>>;
    // Supported locale ids mapped to Tesseract's names: listed again when `fresh`, else the last list.
    std::expected<Supported, OCRError> supported(bool fresh);

    Settings m_settings;
    // Listing sets up an engine of its own: done once, and again when the user refreshes the languages.
    std::mutex m_lock;
    std::optional<Supported> m_supported;
};

} // namespace talvorn
