/*
 * Shows what a hand-off to text recognition would replace and runs it as a clipboard job. The
 * review holds the library revision and the recognition page's state from when it was prepared,
 * and isCurrent() compares both with the present. startTransfer() starts transferImageToOCR(), a
 * coroutine that reads and decodes the bytes, then repeats the checks after its last wait, since
 * either side may have changed meanwhile. Destroying the sheet cancels the job and lets history
 * resume.
 */
#include "TALVORN/clipboard/records/ClipboardOCRReviewView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/records/ClipboardOCRError.h"
#include "TALVORN/clipboard/records/ClipboardOCRPreparation.h"
#include "TALVORN/clipboard/sheets/ClipboardPicture.h"
#include "TALVORN/vocabulary/OCRImageReceiving.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Done = ClipboardController::Done;
using Kind = ClipboardError::Kind;

// The job's work: the image's bytes read back and checked against the record, decoded away from the
// main thread, then, back on it and with nothing in between, the clipboard and the text-recognition
// page checked again and the image loaded. The clipboard module must still be on; watching history is
// not needed (the hand-off paused it).
ClipboardAsync<Done> transferImageToOCR(QPointer<ClipboardController> self, std::weak_ptr<ClipboardJob> job,
                                        ClipboardEntry record, std::shared_ptr<ClipboardOCRPreparation> preparation,
                                        ClipboardSelection source, QPointer<OCRImageReceiving> ocr,
                                        OCRImageDestination destination, std::function<void()> enable,
                                        std::function<void()> success) {
    // The bytes are attached to a copy. The record itself must stay as it was chosen, because it
    // is looked up by equality in the library further down.
    ClipboardEntry withData = record;
    if (ClipboardImage* image = withData.payload.asImage(); image && !image->png) {
        auto reading = clipboardWait(self->imageData(*image));
        const auto bytes = co_await reading;
        // Two layers of failure: an empty outer value means the wait ended without an answer and
        // counts as cancelled, while an inner error comes from the reading itself.
        if (!bytes)
            co_return std::unexpected(ClipboardError::of(Kind::cancelled));
        if (!*bytes)
            co_return std::unexpected(bytes->error());
        auto attached = image->attachingData(**bytes);
        if (!attached)
            co_return std::unexpected(attached.error());
        *image = std::move(*attached);
    }
    // The coroutine shares ownership of the preparation, whose thread pool therefore stays alive
    // until the decode has answered.
    auto preparing = clipboardWait(preparation->prepare(withData));
    const auto prepared = co_await preparing;
    if (!prepared)
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    if (!*prepared)
        co_return std::unexpected(prepared->error());
    // The job is held weakly during the waits; one that no longer exists is treated like a
    // cancelled one.
    const auto running = job.lock();
    if (!running || running->isCancelled())
        co_return std::unexpected(ClipboardError::of(Kind::cancelled));
    // self comes first because the other tests go through it. task() must still be this job, or
    // another has taken its place. No co_await may be added between here and the loading, or these
    // answers could be outdated when they are used.
    if (!self || self->task() != running || !self->isEnabled() || self->isTerminating()
        || self->revision() != source.revision || !self->library().entries.contains(record))
        co_return std::unexpected(ClipboardError::of(Kind::changed));
    // The receiver can be destroyed during the waits, which is reported as a changed destination.
    if (!ocr)
        co_return std::unexpected(ClipboardError::passedOn(ClipboardOCRError::of(ClipboardOCRError::Kind::destinationChanged).message));
    if (const auto loaded = ocr->acceptClipboardImage(**prepared, destination, enable); !loaded)
        co_return std::unexpected(ClipboardError::passedOn(loaded.error().message));
    self->publishMessage(QObject::tr("Image opened in OCR. The clipboard record was kept."));
    // Reached only after the image was accepted, so the sheet is marked as succeeded for a
    // finished transfer alone.
    success();
    co_return Done{};
}

} // namespace

ClipboardOCRReviewView::ClipboardOCRReviewView(ClipboardOCRReview review, ClipboardController& controller,
                                               ClipboardOCRDestination destination, QWidget* parent)
    : ClipboardReviewSheet(controller, parent)
    , m_review(std::move(review))
    , m_destination(std::move(destination)) {
    QVBoxLayout* layout = frame(530, tr("Open Clipboard Image in OCR"));

    // A selection without entries, or one whose first entry is not an image, leaves out the name,
    // picture and size; the rest of the sheet is still built.
    const ClipboardEntry* record = m_review.source.entries.isEmpty() ? nullptr : &m_review.source.entries.first();
    if (const ClipboardImage* image = record ? record->payload.asImage() : nullptr) {
        auto* name = plainLabel(record->title, this);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        layout->addWidget(name);
        auto* picture = new ClipboardPicture(
            *image, false,
            [](const QImage& loaded, QWidget* parentWidget) -> QWidget* {
                auto* shown = new QLabel(parentWidget);
                shown->setAccessibleName(QObject::tr("Selected clipboard image"));
                // Fitted into 482 by 220 with its proportions kept: 1600 by 1200 becomes 293 by
                // 220.
                shown->setPixmap(QPixmap::fromImage(
                    loaded.scaled(QSize(482, 220), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                return shown;
            },
            [](QWidget* parentWidget) -> QWidget* { return new QWidget(parentWidget); }, this);
        picture->setMaximumHeight(220);
        layout->addWidget(picture);
        auto* pixels = plainLabel(tr("%1 × %2 pixels").arg(image->width).arg(image->height), this);
        pixels->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(pixels);
    }

    m_currentImage = plainLabel(tr("Current OCR image: ") + m_review.destination.imageName.value_or(QString()), this);
    // Without a current image the label would end after its colon, so it is hidden.
    m_currentImage->setVisible(m_review.destination.imageName.has_value());
    layout->addWidget(m_currentImage);
    // The stronger warning, which mentions the user's edits, appears only if the snapshot says
    // text would be lost.
    m_replaces = plainLabel(m_review.destination.replacesText
                                ? tr("This replaces the current OCR image and text, including your edits, after the "
                                     "image is checked.")
                                : tr("This loads the selected image in OCR and replaces any current image."),
                            this);
    layout->addWidget(m_replaces);
    layout->addWidget(plainLabel(tr("Choose Read the Text in OCR when you are ready. The clipboard record is kept."), this));
    m_power = plainLabel(tr("OCR will be enabled when you open this image."), this);
    m_power->setVisible(!m_review.destination.isEnabled);
    layout->addWidget(m_power);
    m_stale = warningLabel(tr("The source or OCR changed. Close this review and prepare it again."), this);
    layout->addWidget(m_stale);

    // The button's wording follows the same isEnabled value as the note above it, so switching the
    // module on is announced in both places.
    addTransferControls(*layout, tr("Checking Image…"),
                        m_review.destination.isEnabled ? tr("Open in OCR") : tr("Enable and Open"));
    // Changes on the recognition page can outdate the review just as library changes can, so they
    // redraw the sheet too.
    if (m_destination.ocr)
        connect(m_destination.ocr, &OCRImageReceiving::changed, this, &ClipboardOCRReviewView::refresh);
    refresh();
}

ClipboardOCRReviewView::~ClipboardOCRReviewView() {
    // The job may outlive this sheet, so it is told to stop before history is allowed to resume.
    if (m_work)
        m_work->cancel();
    if (m_controller)
        m_controller->resumeHistoryIfNeeded();
}

bool ClipboardOCRReviewView::isCurrent() const {
    // A controller or receiver that is gone counts as outdated, so confirming is refused rather
    // than attempted.
    if (!m_controller || m_controller->revision() != m_review.source.revision || !m_destination.ocr)
        return false;
    const auto now = m_destination.ocr->currentDestination();
    // A fresh snapshot that fails also makes the review outdated, even if nothing else changed.
    return now && *now == m_review.destination;
}

bool ClipboardOCRReviewView::canConfirm() const {
    // A transfer still held in m_work rules out a second one.
    return !m_work && m_controller && m_controller->isReady() && isCurrent();
}

void ClipboardOCRReviewView::startTransfer() {
    if (!m_controller || m_work)
        return;
    m_attempted = true;
    // Cleared for each attempt, so a retry does not inherit an earlier success.
    m_succeeded = false;
    ClipboardController& controller = *m_controller;
    const QList<ClipboardEntry>& chosen = m_review.source.entries;
    // Checked again because this method can be called without canConfirm(). The size test must
    // precede first(), which needs a non-empty list, and the kind is tested because the button
    // that opens the review does not look at it. Each of these refusals gives the same message.
    if (!controller.isReady() || controller.revision() != m_review.source.revision || chosen.size() != 1
        || !controller.library().entries.contains(chosen.first())
        || chosen.first().payload.kind() != ClipboardKind::image) {
        controller.publishMessage(ClipboardOCRError::of(ClipboardOCRError::Kind::imageRequired).message);
        refresh();
        return;
    }
    // A guarded pointer, since the sheet can be closed while the job runs; the success callback
    // then does nothing.
    QPointer<ClipboardOCRReviewView> sheet(this);
    const auto job = controller.startJob(
        ClipboardController::Operation::mutation, tr("Preparing Image for OCR"),
        [&controller, review = m_review, destination = m_destination, sheet](QUuid) {
            // task() is read inside the callback because the new job does not exist before
            // startJob() is called. The review and destination are captured as copies, so the work
            // does not depend on the sheet's members.
            return transferImageToOCR(&controller, controller.task(), review.source.entries.first(),
                                      std::make_shared<ClipboardOCRPreparation>(), review.source, destination.ocr,
                                      review.destination, destination.enable, [sheet] {
                                          if (sheet)
                                              sheet->m_succeeded = true;
                                      });
        });
    // No job was started, so there is nothing to follow.
    if (!job)
        return;
    followJob(job);
    refresh();
}

void ClipboardOCRReviewView::showDestination() {
    // The callback is optional, and calling an empty std::function would throw.
    if (m_destination.showOCR)
        m_destination.showOCR();
}

void ClipboardOCRReviewView::refresh() {
    // Evaluated anew on each refresh, so the warning disappears again if the page returns to the
    // recorded state and the revision still matches.
    m_stale->setVisible(!isCurrent());
    showTransferState();
}

} // namespace talvorn
