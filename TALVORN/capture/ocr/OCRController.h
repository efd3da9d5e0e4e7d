#pragma once

#include "TALVORN/capture/ocr/OCRRecords.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
#include "TALVORN/vocabulary/OCRError.h"
#include "TALVORN/vocabulary/OCRImage.h"
#include "TALVORN/vocabulary/OCRImageDestination.h"
#include "TALVORN/vocabulary/OCRImageReceiving.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QThreadPool;

namespace talvorn {

namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform
class OCRProcessing;
class OCRScreenCapturing;

// The one model of text recognition: the current image, the last result, the text the user may edit,
// the options and the languages, and one message. Slow work (a file, an area, a recognition, the
// languages) runs as one job at a time; its outcome is applied only while its token is still the
// controller's generation and the text has not changed since it began, so late progress and late
// outcomes are dropped rather than locked out. Main thread only.
class OCRController final : public OCRImageReceiving {
    Q_OBJECT

public:
    static inline const QString optionsKey = QStringLiteral("talvorn.ocr.options.v1");
    static constexpr qsizetype optionsByteLimit = 1024;

    struct Dependencies {
        // Where the options are kept; must outlive the controller. Null: they are not kept.
        platform::Defaults* defaults = nullptr;
        std::shared_ptr<OCRProcessing> engine;
        // The area capture; must outlive the controller. Null: areas cannot be captured.
        OCRScreenCapturing* capture = nullptr;
        // Whether the screen may be read, asked without prompting, and the request that may prompt.
        std::function<bool()> screenAccess = [] { return true; };
        std::function<bool()> requestScreenAccess;
        // The engine's threads; the controller's own when null.
        QThreadPool* threads = nullptr;
    };

    // What a job hands back.
    struct CopyResult {
        OCRImage image;
        OCRResult result;
        platform::Pasteboard* pasteboard = nullptr;
    };
    using Output = std::variant<OCRImage, OCRResult, QList<OCRLanguage>, CopyResult>;

    // With the real engine, no stored options and no area capture.
    OCRController();
    explicit OCRController(Dependencies dependencies, QObject* parent = nullptr);
    ~OCRController() override;

    bool isEnabled() const { return m_isEnabled; }
    bool isBusy() const { return m_isBusy; }
    const QString& phase() const { return m_phase; }
    std::optional<double> progress() const { return m_progress; }
    const std::optional<OCRImage>& image() const { return m_image; }
    const std::optional<OCRResult>& result() const { return m_result; }
    const QList<OCRLanguage>& languages() const { return m_languages; }
    bool hasScreenAccess() const { return m_hasScreenAccess; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }
    const QString& text() const { return m_text; }
    const OCROptions& options() const { return m_options; }
    bool isTerminating() const { return m_terminating; }
    const QUuid& generation() const { return m_generation; }
    const QUuid& textRevision() const { return m_textRevision; }
    // The token of the running job; none when idle.
    const std::optional<QUuid>& activeJob() const { return m_activeTaskToken; }

    // Set by the application model: publishes the module's run state.
    std::function<void()> onStateChanged;

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;

    // Each answers the token of the job it started, or nothing when none started (see message()).
    std::optional<QUuid> chooseImage(const QString& path, bool force);
    std::optional<QUuid> captureAreaImage(bool force);
    std::optional<QUuid> recognize(bool force);
    std::optional<QUuid> refreshLanguages();
    void requestScreenAccess();
    // The page's "Check Again": the preflight, which never prompts.
    void refreshScreenAccess();
    void cancel();
    void clear();
    void setText(const QString& text);
    bool isTextEdited() const;
    bool canCopyText() const;
    void copyText(platform::Pasteboard* pasteboard);
    // Hands the text to Text Actions through `receive`, which answers why it did not take it; the
    // outcome is the message. Nothing while the text cannot be copied.
    void sendToTextActions(const std::function<std::expected<void, QString>(const QString& text)>& receive);
    void setOptions(const OCROptions& options);

    // Hand-offs of other tools.
    std::expected<OCRImageDestination, OCRError> currentDestination() const override;
    std::expected<void, OCRError> acceptClipboardImage(OCRImage image, const OCRImageDestination& expected,
                                                       const std::function<void()>& enable) override;
    // Reads an image from `source` (run on the engine's threads), recognises it and copies the text,
    // replacing the page's image and text without asking.
    using ImageSource = std::function<std::expected<OCRImage, OCRError>(std::stop_token)>;
    std::optional<QUuid> readTextToPasteboard(platform::Pasteboard* pasteboard, const QString& phase, ImageSource source);
    // The capture-text shortcut: an area selected on the screen, read and copied.
    std::optional<QUuid> captureScreenArea(platform::Pasteboard* pasteboard);
    // The file read as an image source for readTextToPasteboard.
    ImageSource loadImageFile(const QString& path) const;
    // The export's bytes: the text as UTF-8; `disabled` when off, `textTooLarge` over 256 KB.
    std::expected<QByteArray, OCRError> textDocumentData() const;
    // Quitting: no job starts from now on; `done` runs once the running job and area selection ended.
    void cancelForQuit(std::function<void()> done);
    // `done` runs once the job `token` has ended, at once when it is not running.
    void whenJobEnds(const QUuid& token, std::function<void()> done);

signals:
    // `changed` is the hand-off interface's.
    void jobEnded(const QUuid& token);

private:
    struct Job;
    using Done = std::function<void(std::expected<Output, OCRError>)>;
    using Operation = std::function<void(const std::shared_ptr<Job>& job, Done done)>;
    using Work = std::function<std::expected<Output, OCRError>(const std::shared_ptr<Job>& job)>;

    using ImageReady = std::function<void(std::expected<OCRImage, OCRError>)>;
    using AreaSource = std::function<void(const std::shared_ptr<Job>& job, ImageReady ready)>;

    std::optional<QUuid> startJob(const QString& phase, Operation operation);
    std::optional<QUuid> readText(platform::Pasteboard* pasteboard, const QString& phase, AreaSource source);
    // Carries the engine's progress to the main thread for the job `token`.
    std::function<void(std::optional<double>)> progressReporter(const QUuid& token) const;
    // An operation that runs `work` on the engine's threads.
    Operation inBackground(Work work);
    void reportProgress(const QUuid& token, std::optional<double> value);
    void applyOutput(const std::shared_ptr<Job>& job, Output output);
    void failJob(const std::shared_ptr<Job>& job, const OCRError& error);
    void endJob(const std::shared_ptr<Job>& job);
    void stateChanged();
    void setMessage(const QString& message);
    void replaceText(const QString& text);
    bool sameGeneration(const QUuid& token) const { return m_isEnabled && m_generation == token; }

    platform::Defaults* m_defaults;
    std::shared_ptr<OCRProcessing> m_engine;
    OCRScreenCapturing* m_capture;
    std::function<bool()> m_screenAccess;
    std::function<bool()> m_requestScreenAccess;
    std::unique_ptr<QThreadPool> m_ownThreads;
    QThreadPool* m_threads;

    bool m_isEnabled = false;
    bool m_isBusy = false;
    QString m_phase;
    std::optional<double> m_progress;
    std::optional<OCRImage> m_image;
    std::optional<OCRResult> m_result;
    QList<OCRLanguage> m_languages;
    bool m_hasScreenAccess = false;
    std::optional<QString> m_message;
    bool m_failed = false;
    QString m_text;
    OCROptions m_options;

    std::shared_ptr<Job> m_job;
    QUuid m_generation = QUuid::createUuid();
    std::optional<QUuid> m_activeTaskToken;
    QUuid m_textRevision = QUuid::createUuid();
    bool m_terminating = false;
};

} // namespace talvorn
