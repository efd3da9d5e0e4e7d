/*
 * Keeps one image, its recognized text and the recognition options, and runs one job at a time to
 * load, capture, read or copy them. The public calls hand an operation to startJob, which issues a
 * token. Engine work runs on a thread pool and its value is posted back to the main thread, where
 * applyOutput or failJob handles the outcome and endJob then frees the controller for the next
 * job. Two random ids decide whether a late outcome still counts: m_generation, replaced by a new
 * job or a cancel, and m_textRevision, replaced when the text changes.
 */
#include "TALVORN/capture/ocr/OCRController.h"

#include "TALVORN/capture/ocr/OCREngine.h"
#include "TALVORN/capture/ocr/OCRScreenCapture.h"
#include "platform/defaults/Defaults.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <cmath>

namespace talvorn {

namespace {

using Kind = OCRError::Kind;

// Begins with a space because failJob appends it directly to the error's own sentence.
const QString kept = QStringLiteral(" Your current image and text are unchanged.");
const QString cancelledMessage = QStringLiteral("Cancelled. Your current image and text are unchanged.");

// Runs `work` on `threads` and hands its value to `then` back on the main thread, unless the controller
// went away meanwhile.
template <typename T>
void offMainThread(QThreadPool* threads, QPointer<OCRController> self, std::function<T()> work,
                   std::function<void(T)> then) {
    // The worker carries `self` along without looking at it. The reply is queued on the
    // application object instead of the controller, so the pointer is tested on the main thread,
    // where the controller cannot be deleted between the test and the call.
    threads->start([self, work = std::move(work), then = std::move(then)] {
        T value = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then, value = std::move(value)] {
                if (self)
                    then(value);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

// State of one running operation, held by shared pointer because the controller, the queued
// callbacks and the worker each need it and may let go in different orders. Workers watch `stop`;
// `cancelled` is a plain bool because the code here reads and writes it on the main thread.
// `startRevision` is the text revision at the start, against which applyOutput detects edits made
// meanwhile. `waiting` holds the callbacks that endJob runs last.
struct OCRController::Job {
    QUuid token;
    QUuid startRevision;
    std::stop_source stop;
    bool cancelled = false;
    std::vector<std::function<void()>> waiting;
};

OCRController::OCRController() : OCRController(Dependencies{}) {}

// Missing dependencies get stand-alone defaults: a new OCREngine, a screen check that answers yes,
// and a private thread pool. The defaults store, the capture object and the request function may
// stay empty, and their users test for that. A pool, store or capture passed in is held as a plain
// pointer, so it has to outlive the controller.
OCRController::OCRController(Dependencies dependencies, QObject* parent)
    : OCRImageReceiving(parent)
    , m_defaults(dependencies.defaults)
    , m_engine(dependencies.engine ? std::move(dependencies.engine) : std::make_shared<OCREngine>())
    , m_capture(dependencies.capture)
    , m_screenAccess(dependencies.screenAccess ? std::move(dependencies.screenAccess) : [] { return true; })
    , m_requestScreenAccess(std::move(dependencies.requestScreenAccess))
    , m_threads(dependencies.threads) {
    if (!m_threads) {
        m_ownThreads = std::make_unique<QThreadPool>();
        m_ownThreads->setObjectName(QStringLiteral("TALVORN text recognition"));
        m_threads = m_ownThreads.get();
    }
    // Stored options are used only when they are small, decode and name a language the check accepts;
    // otherwise the defaults hold and the next change overwrites them.
    if (m_defaults) {
        if (const auto stored = m_defaults->value(optionsKey)) {
            const QByteArray data = stored->toByteArray();
            // The size is tested before decoding, so an oversized stored value is dropped without
            // being parsed.
            if (data.size() <= optionsByteLimit)
                if (const auto options = OCROptions::decode(data); options && OCROptions::isValidLanguage(options->language))
                    m_options = *options;
        }
    }
}

// Asks the worker to stop before the members go away. A private pool waits for its running work
// when it is destroyed, so without the stop request this could block for a whole recognition. Work
// on a borrowed pool may end later; its reply then finds the QPointer empty and is dropped.
OCRController::~OCRController() {
    if (m_job)
        m_job->stop.request_stop();
    if (m_capture)
        m_capture->cancel();
}

// For changes that can affect runtimeState, such as busy or enabled. Changes of message, text or
// progress emit `changed` alone and leave the onStateChanged callback out.
void OCRController::stateChanged() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

void OCRController::setMessage(const QString& message) {
    m_message = message;
    emit changed();
}

// Equal text keeps its revision, so setting the same text again does not void a running job. A
// real change gets a fresh id, not a comparison of contents: editing "a" to "b" and back to "a"
// during a job still counts as changed.
void OCRController::replaceText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    m_textRevision = QUuid::createUuid();
}

void OCRController::setEnabled(bool on) {
    m_isEnabled = on;
    if (on) {
        m_hasScreenAccess = m_screenAccess();
    } else {
        // Cancelling does not end the job at once. m_isBusy stays true until the outcome arrives,
        // so a module switched off and quickly on again still refuses new jobs until then. The
        // message cleared below stays cleared, because endJob writes its cancelled message only
        // while enabled.
        cancel();
        m_image.reset();
        m_result.reset();
        replaceText(QString());
        m_message.reset();
        m_failed = false;
        m_languages.clear();
    }
    stateChanged();
}

// The order matters: disabled wins over a job that is still winding down, and a running job wins
// over an earlier failure.
ModuleRuntimeState OCRController::runtimeState() const {
    if (!m_isEnabled)
        return ModuleRuntimeState::disabled;
    if (m_isBusy)
        return ModuleRuntimeState::active;
    return m_failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
}

// Claims the controller for one job and returns its token, or nothing when disabled, busy or
// quitting. The operation has to call its Done on the main thread, since that callback changes
// controller state directly. It applies or fails the outcome first and ends the job afterwards, so
// the final message is in place when jobEnded is emitted.
std::optional<QUuid> OCRController::startJob(const QString& phase, Operation operation) {
    if (!m_isEnabled || m_isBusy || m_terminating)
        return std::nullopt;
    auto job = std::make_shared<Job>();
    job->token = QUuid::createUuid();
    job->startRevision = m_textRevision;
    // The two ids start out equal and part on cancel: m_generation is replaced so that results are
    // refused, while m_activeTaskToken stays so that endJob can still recognize the job and clear
    // the busy state.
    m_generation = job->token;
    m_activeTaskToken = job->token;
    m_job = job;
    m_isBusy = true;
    m_phase = phase;
    m_progress.reset();
    m_failed = false;
    m_message.reset();
    stateChanged();
    QPointer<OCRController> self(this);
    // The operation starts in a later turn, so the caller holds the token before any outcome arrives.
    QMetaObject::invokeMethod(
        this,
        [self, job, operation = std::move(operation)] {
            operation(job, [self, job](std::expected<Output, OCRError> outcome) {
                if (!self)
                    return;
                if (outcome)
                    self->applyOutput(job, std::move(*outcome));
                else
                    self->failJob(job, outcome.error());
                self->endJob(job);
            });
        },
        Qt::QueuedConnection);
    return job->token;
}

// Turns a blocking function into an operation: the work runs on the pool with the job, so it can
// watch the job's stop token, and its result reaches Done on the main thread.
OCRController::Operation OCRController::inBackground(Work work) {
    QPointer<OCRController> self(this);
    return [self, work = std::move(work)](const std::shared_ptr<Job>& job, Done done) {
        if (!self)
            return;
        offMainThread<std::expected<Output, OCRError>>(
            self->m_threads, self, [work, job] { return work(job); }, std::move(done));
    };
}

void OCRController::reportProgress(const QUuid& token, std::optional<double> value) {
    if (!m_isEnabled || !m_isBusy || m_generation != token)
        return;
    m_progress = value && std::isfinite(*value) && *value >= 0 && *value <= 1 ? value : std::nullopt;
    emit changed();
}

// Takes over the value of a successful job, depending on its type. Image and text results are
// refused with a message when the text revision has moved since the start, so typing done during a
// job is not overwritten. A refusal here does not set m_failed, as the job itself worked.
void OCRController::applyOutput(const std::shared_ptr<Job>& job, Output output) {
    if (job->cancelled)
        return failJob(job, OCRError::of(Kind::cancelled));
    if (!sameGeneration(job->token))
        return;
    const bool unchanged = m_textRevision == job->startRevision;
    if (auto* image = std::get_if<OCRImage>(&output)) {
        if (!unchanged)
            return setMessage(QStringLiteral("The text changed during loading. Your current image and text are unchanged."));
        // A new image makes the old result and text meaningless, so the three are replaced
        // together.
        m_image = std::move(*image);
        m_result.reset();
        replaceText(QString());
        return setMessage(QStringLiteral("Image loaded. Choose Read the Text to begin."));
    }
    if (auto* result = std::get_if<OCRResult>(&output)) {
        // The result names the image it was read from; this must still be the current one,
        // otherwise the text would stand beside a picture it does not belong to.
        if (!unchanged || !m_image || m_image->id != result->imageID)
            return setMessage(QStringLiteral("The image or text changed during recognition. Your current text is unchanged."));
        m_result = std::move(*result);
        replaceText(m_result->text);
        if (m_text.isEmpty())
            return setMessage(QStringLiteral("No text was recognized. Try a clearer image or a different language."));
        return setMessage(m_result->truncated
                              ? QStringLiteral("Text was recognized and shortened to the 256 KB limit. Review the "
                                               "result before using it.")
                              : QStringLiteral("Text recognized. Review it before copying or sending it."));
    }
    // A language list does not depend on the text, so it is accepted even if the text was edited
    // meanwhile.
    if (auto* languages = std::get_if<QList<OCRLanguage>>(&output)) {
        m_languages = std::move(*languages);
        return setMessage(QStringLiteral("Available recognition languages refreshed."));
    }
    // This job brought its own picture, so the result is compared with that picture and not with
    // m_image. Image, result and text are installed together, and until here a failure has left
    // the old ones in place. Empty or shortened text is shown but not copied, which leaves the
    // pasteboard as it was.
    auto& copy = std::get<CopyResult>(output);
    if (!unchanged || copy.result.imageID != copy.image.id)
        return setMessage(QStringLiteral("The text changed while reading. Try again when you are ready."));
    m_image = std::move(copy.image);
    m_result = std::move(copy.result);
    replaceText(m_result->text);
    if (m_text.isEmpty())
        return setMessage(QStringLiteral("No text found. Try a clearer image or Accurate."));
    if (m_result->truncated)
        return setMessage(QStringLiteral("Text shortened to 256 KB. Review it before copying."));
    copyText(copy.pasteboard);
}

// A cancellation is not a failure, so runtimeState goes back to ready after it. This covers an
// operation that reports cancellation itself; after cancel() the generation has moved on and
// endJob supplies the message.
void OCRController::failJob(const std::shared_ptr<Job>& job, const OCRError& error) {
    if (!sameGeneration(job->token))
        return;
    const bool cancellation = error.kind == Kind::cancelled;
    m_failed = !cancellation;
    setMessage(cancellation ? cancelledMessage : error.message + kept);
}

// Releases the controller whatever the outcome was. The token comparison ignores a job that is no
// longer the active one.
void OCRController::endJob(const std::shared_ptr<Job>& job) {
    if (m_activeTaskToken != job->token)
        return;
    if (job->cancelled && m_isEnabled)
        m_message = cancelledMessage;
    m_activeTaskToken.reset();
    m_isBusy = false;
    m_phase.clear();
    m_progress.reset();
    m_job.reset();
    stateChanged();
    // Busy state and m_job are already cleared here, so a listener may start the next job straight
    // away.
    emit jobEnded(job->token);
    // The list is moved out before it is walked, so a callback cannot change it while it runs. As
    // m_job is empty by now, a callback that calls whenJobEnds for this token is answered at once.
    for (const auto& waiting : std::exchange(job->waiting, {}))
        waiting();
}

// Asks for the end but does not wait for it. The new generation makes the job's later result
// stale, and endJob replaces the "Cancelling…" message once the operation has answered. Even with
// no job running the generation changes, which voids a destination taken earlier from
// currentDestination.
void OCRController::cancel() {
    m_generation = QUuid::createUuid();
    if (m_job) {
        m_job->cancelled = true;
        m_job->stop.request_stop();
    }
    if (m_capture)
        m_capture->cancel();
    if (m_isBusy)
        setMessage(QStringLiteral("Cancelling… Your current image and text will be kept."));
}

// Existing text needs `force`, because a loaded image clears it. The shared engine pointer is
// copied into the work, so the worker does not reach through the controller.
std::optional<QUuid> OCRController::chooseImage(const QString& path, bool force) {
    if (!m_text.isEmpty() && !force) {
        setMessage(QStringLiteral("Confirm Replace Text before choosing another image."));
        return std::nullopt;
    }
    std::shared_ptr<OCRProcessing> engine = m_engine;
    return startJob(QStringLiteral("Loading Image"),
                    inBackground([engine, path](const std::shared_ptr<Job>& job) -> std::expected<Output, OCRError> {
                        auto image = engine->loadImage(path, {}, job->stop.get_token());
                        if (!image)
                            return std::unexpected(image.error());
                        return Output(std::move(*image));
                    }));
}

std::optional<QUuid> OCRController::captureAreaImage(bool force) {
    if (!m_text.isEmpty() && !force) {
        setMessage(QStringLiteral("Confirm Replace Text before capturing another area."));
        return std::nullopt;
    }
    // Access is asked for again on each capture, as it may have changed since the module was
    // enabled. Without it no job starts and the caller gets no token.
    m_hasScreenAccess = m_screenAccess();
    if (!m_hasScreenAccess) {
        setMessage(OCRError::of(Kind::screenPermission).message);
        return std::nullopt;
    }
    OCRScreenCapturing* capture = m_capture;
    return startJob(QStringLiteral("Selecting Screen Area"), [capture](const std::shared_ptr<Job>&, Done done) {
        if (!capture)
            return done(std::unexpected(OCRError::of(Kind::captureUnavailable)));
        capture->captureArea([done](std::expected<OCRImage, OCRError> image) {
            if (!image)
                return done(std::unexpected(image.error()));
            done(Output(std::move(*image)));
        });
    });
}

// Works on copies of the image and options taken now, so a change of options during the run counts
// from the next recognition on. The operation is written out instead of using inBackground because
// the progress reporter needs the job's token.
std::optional<QUuid> OCRController::recognize(bool force) {
    if (!m_image) {
        setMessage(QStringLiteral("Choose an image or capture an area first."));
        return std::nullopt;
    }
    if (!m_text.isEmpty() && !force) {
        setMessage(QStringLiteral("Confirm Replace Text before recognizing this image again."));
        return std::nullopt;
    }
    std::shared_ptr<OCRProcessing> engine = m_engine;
    const OCRImage image = *m_image;
    const OCROptions options = m_options;
    QPointer<OCRController> self(this);
    return startJob(QStringLiteral("Reading text…"), [self, engine, image, options](const std::shared_ptr<Job>& job, Done done) {
        if (!self)
            return;
        auto report = self->progressReporter(job->token);
        offMainThread<std::expected<Output, OCRError>>(
            self->m_threads, self,
            [engine, image, options, job, report]() -> std::expected<Output, OCRError> {
                auto result = engine->recognize(image, options, report, job->stop.get_token());
                if (!result)
                    return std::unexpected(result.error());
                return Output(std::move(*result));
            },
            std::move(done));
    });
}

std::optional<QUuid> OCRController::refreshLanguages() {
    std::shared_ptr<OCRProcessing> engine = m_engine;
    const OCRQuality quality = m_options.quality;
    return startJob(QStringLiteral("Reading Languages"),
                    inBackground([engine, quality](const std::shared_ptr<Job>& job) -> std::expected<Output, OCRError> {
                        auto languages = engine->languages(quality, job->stop.get_token());
                        if (!languages)
                            return std::unexpected(languages.error());
                        return Output(std::move(*languages));
                    }));
}

void OCRController::requestScreenAccess() {
    if (!m_isEnabled || m_isBusy)
        return;
    // Without a request function this only checks access again and prompts nothing by itself.
    m_hasScreenAccess = m_requestScreenAccess ? m_requestScreenAccess() : m_screenAccess();
    setMessage(m_hasScreenAccess
                   ? QStringLiteral("Screen access is available. Choose Capture an Area when you are ready.")
                   : OCRError::of(Kind::screenPermission).message);
}

void OCRController::refreshScreenAccess() {
    m_hasScreenAccess = m_screenAccess();
    emit changed();
}

// Refused while busy, so a job's image and text stay in place until it ends; cancel() has to come
// first.
void OCRController::clear() {
    if (m_isBusy)
        return;
    m_image.reset();
    m_result.reset();
    replaceText(QString());
    m_failed = false;
    m_message.reset();
    stateChanged();
}

void OCRController::setText(const QString& text) {
    if (m_text == text)
        return;
    replaceText(text);
    emit changed();
}

// Text without a result was not recognized and counts as edited. Typing the recognized text back
// exactly makes it unedited again.
bool OCRController::isTextEdited() const {
    if (m_text.isEmpty())
        return false;
    return !m_result || m_text != m_result->text;
}

// The limit is in UTF-8 bytes, not characters, and text of exactly the limit is allowed. "é" is
// one character but takes two bytes.
bool OCRController::canCopyText() const {
    return m_isEnabled && !m_isBusy && !m_text.isEmpty() && utf8Length(m_text) <= OCRResult::textByteLimit;
}

// Does not test canCopyText: applyOutput calls this while the job is still busy, when that test
// would answer no. A null pasteboard is reported as a failed copy.
void OCRController::copyText(platform::Pasteboard* pasteboard) {
    const bool written = pasteboard && pasteboard->write(platform::Pasteboard::plainTextItem(m_text));
    m_failed = !written;
    setMessage(written ? ocrCopiedMessage(m_text) : QStringLiteral("The text could not be copied. Try again."));
}

void OCRController::sendToTextActions(
    const std::function<std::expected<void, QString>(const QString& text)>& receive) {
    if (!canCopyText() || !receive)
        return;
    const auto sent = receive(m_text);
    setMessage(sent ? QStringLiteral("Text sent to Text Actions. Review any existing draft there before replacing it.")
                    : QStringLiteral("The text was not sent. ") + sent.error());
}

void OCRController::setOptions(const OCROptions& options) {
    if (options == m_options)
        return;
    const OCRQuality before = m_options.quality;
    m_options = options;
    // The list belongs to one quality.
    if (options.quality != before)
        m_languages.clear();
    // An invalid language stays in m_options for this session but is not saved, so the last valid
    // stored options remain.
    if (m_defaults && OCROptions::isValidLanguage(options.language))
        (void)m_defaults->setValue(optionsKey, options.encode());
    emit changed();
}

// A snapshot to be handed back to acceptClipboardImage. A job started, a cancel, an edit or
// another image in between changes at least one of its fields.
std::expected<OCRImageDestination, OCRError> OCRController::currentDestination() const {
    if (m_isBusy || m_terminating)
        return std::unexpected(OCRError::of(Kind::destinationChanged));
    return OCRImageDestination{m_isEnabled,
                               m_generation,
                               m_textRevision,
                               m_image ? std::optional(m_image->id) : std::nullopt,
                               m_image ? std::optional(m_image->name) : std::nullopt,
                               !m_text.isEmpty()};
}

// Accepts the image only if nothing has changed since `expected` was taken. The state is compared
// twice because `enable` runs foreign code in between, which may fail to enable the module, start
// a job or alter the text. The enabled flag is left out of the second comparison with `expected`,
// since turning it on is the purpose of the call.
std::expected<void, OCRError> OCRController::acceptClipboardImage(OCRImage image, const OCRImageDestination& expected,
                                                                  const std::function<void()>& enable) {
    const auto now = currentDestination();
    if (!now)
        return std::unexpected(now.error());
    if (*now != expected)
        return std::unexpected(OCRError::of(Kind::destinationChanged));
    if (!m_isEnabled && enable)
        enable();
    const std::optional<QUuid> imageID = m_image ? std::optional(m_image->id) : std::nullopt;
    if (!m_isEnabled || m_isBusy || m_terminating || m_generation != expected.generation
        || m_textRevision != expected.textRevision || imageID != expected.imageID)
        return std::unexpected(OCRError::of(Kind::destinationChanged));
    m_image = std::move(image);
    m_result.reset();
    m_text.clear();
    m_failed = false;
    // Set directly and not through replaceText, which would keep the old revision when the text
    // was already empty. A snapshot taken before is thus stale even then.
    m_textRevision = QUuid::createUuid();
    m_message = QStringLiteral("Clipboard image loaded. Choose Read the Text to begin.");
    stateChanged();
    return {};
}

// The source blocks on a pool thread with the job's stop token, and the picture comes back to the
// main thread before readText goes on.
std::optional<QUuid> OCRController::readTextToPasteboard(platform::Pasteboard* pasteboard, const QString& phase,
                                                         ImageSource source) {
    QPointer<OCRController> self(this);
    return readText(pasteboard, phase, [self, source](const std::shared_ptr<Job>& job, ImageReady ready) {
        if (!source || !self)
            return ready(std::unexpected(OCRError::of(Kind::imageRequired)));
        offMainThread<std::expected<OCRImage, OCRError>>(
            self->m_threads, self, [source, job] { return source(job->stop.get_token()); }, std::move(ready));
    });
}

std::optional<QUuid> OCRController::captureScreenArea(platform::Pasteboard* pasteboard) {
    m_hasScreenAccess = m_screenAccess();
    if (!m_hasScreenAccess) {
        setMessage(OCRError::of(Kind::screenPermission).message);
        return std::nullopt;
    }
    OCRScreenCapturing* capture = m_capture;
    return readText(pasteboard, QStringLiteral("Selecting Screen Area"),
                    [capture](const std::shared_ptr<Job>&, ImageReady ready) {
                        if (!capture)
                            return ready(std::unexpected(OCRError::of(Kind::captureUnavailable)));
                        capture->captureArea(std::move(ready));
                    });
}

// A two-step job: `source` delivers the picture, then recognition runs on the pool, both under one
// token and one Done. The pasteboard pointer travels through the worker untouched and is used in
// applyOutput, so it has to live until the job ends.
std::optional<QUuid> OCRController::readText(platform::Pasteboard* pasteboard, const QString& phase, AreaSource source) {
    std::shared_ptr<OCRProcessing> engine = m_engine;
    const OCROptions options = m_options;
    QPointer<OCRController> self(this);
    return startJob(phase, [self, engine, options, pasteboard, source](const std::shared_ptr<Job>& job, Done done) {
        // The picture first; then, unless the job was cancelled meanwhile, its text off the main thread.
        source(job, [self, engine, options, pasteboard, job, done](std::expected<OCRImage, OCRError> image) {
            if (!image)
                return done(std::unexpected(image.error()));
            // A cancel between the two steps ends the job here, so no recognition is started for a
            // result that would be refused.
            if (job->cancelled || !self || !self->sameGeneration(job->token))
                return done(std::unexpected(OCRError::of(Kind::cancelled)));
            self->m_phase = QStringLiteral("Reading text…");
            self->stateChanged();
            auto report = self->progressReporter(job->token);
            offMainThread<std::expected<Output, OCRError>>(
                self->m_threads, self,
                [engine, options, pasteboard, job, report, image = *image]() -> std::expected<Output, OCRError> {
                    auto result = engine->recognize(image, options, report, job->stop.get_token());
                    if (!result)
                        return std::unexpected(result.error());
                    return Output(CopyResult{image, std::move(*result), pasteboard});
                },
                done);
        });
    });
}

// The engine may call this from its worker thread; each report is queued to the main thread, where
// reportProgress compares the token.
OCRProcessing::Progress OCRController::progressReporter(const QUuid& token) const {
    QPointer<OCRController> self(const_cast<OCRController*>(this));
    return [self, token](std::optional<double> value) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, value] {
                if (self)
                    self->reportProgress(token, value);
            },
            Qt::QueuedConnection);
    };
}

OCRController::ImageSource OCRController::loadImageFile(const QString& path) const {
    std::shared_ptr<OCRProcessing> engine = m_engine;
    return [engine, path](std::stop_token stop) { return engine->loadImage(path, {}, stop); };
}

std::expected<QByteArray, OCRError> OCRController::textDocumentData() const {
    if (!m_isEnabled)
        return std::unexpected(OCRError::of(Kind::disabled));
    const QByteArray bytes = m_text.toUtf8();
    if (bytes.size() > OCRResult::textByteLimit)
        return std::unexpected(OCRError::of(Kind::textTooLarge));
    return bytes;
}

// Runs `done` at once when the token is not that of the current job, which includes a job that has
// already ended. A caller therefore cannot wait for an end that has passed.
void OCRController::whenJobEnds(const QUuid& token, std::function<void()> done) {
    if (m_job && m_job->token == token)
        m_job->waiting.push_back(std::move(done));
    else
        done();
}

void OCRController::cancelForQuit(std::function<void()> done) {
    // Set before cancelling, so listeners woken by the cancel or by the job's end cannot start
    // another job. The order is then the job's end, the capture's completion and finally `done`;
    // with no job and no capture, `done` runs before this returns.
    m_terminating = true;
    const std::shared_ptr<Job> running = m_job;
    cancel();
    OCRScreenCapturing* capture = m_capture;
    auto afterCapture = [capture, done = std::move(done)] {
        if (capture)
            capture->waitForCompletion(done);
        else
            done();
    };
    if (running)
        whenJobEnds(running->token, std::move(afterCapture));
    else
        afterCapture();
}

} // namespace talvorn
