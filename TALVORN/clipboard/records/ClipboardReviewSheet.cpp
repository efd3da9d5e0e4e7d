/*
 * Runs the life of a review dialog around one transfer job. A derived review builds itself with
 * frame() and addTransferControls(), then passes its started job to followJob(). The job's end
 * leads to finishTransfer(), which accepts the dialog, closes it or leaves it open for another
 * try. m_succeeded must be set before that point, since the choice rests on it.
 */
#include "TALVORN/clipboard/records/ClipboardReviewSheet.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

ClipboardReviewSheet::ClipboardReviewSheet(ClipboardController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(&controller) {}

ClipboardReviewSheet::~ClipboardReviewSheet() = default;

void ClipboardReviewSheet::followJob(std::shared_ptr<ClipboardJob> job) {
    m_work = std::move(job);
    // A connection made now would miss a signal that was already sent, and the review would wait
    // without end.
    if (m_work->isFinished())
        finishTransfer();
    else
        connect(m_work.get(), &ClipboardJob::finished, this, &ClipboardReviewSheet::finishTransfer);
}

void ClipboardReviewSheet::finishTransfer() {
    // Cleared first, because refresh() and the close handling take a set m_work to mean that the
    // job still runs.
    m_work.reset();
    // Success is tested before the wish to close: if Cancel is pressed but the job still succeeds,
    // the review is accepted and the destination shown.
    if (m_succeeded) {
        showDestination();
        QDialog::accept();
        return;
    }
    if (m_wantsClose) {
        QDialog::reject();
        return;
    }
    refresh();
}

void ClipboardReviewSheet::cancelOrClose() {
    if (m_work) {
        // Noted before cancel(), so the wish is already known if the job ends during that call.
        // The dialog itself stays open until finishTransfer().
        m_wantsClose = true;
        m_work->cancel();
        return;
    }
    QDialog::reject();
}

// Escape arrives here too, so it cancels a running job like the button does. The other methods
// name QDialog::reject() in full, as a plain reject() would come back here.
void ClipboardReviewSheet::reject() {
    cancelOrClose();
}

// While the job runs only "Cancel" ends the review, once the job has ended.
void ClipboardReviewSheet::closeEvent(QCloseEvent* event) {
    if (m_work) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Call this once and before addTransferControls(), which needs the returned layout; a widget can
// hold only one.
QVBoxLayout* ClipboardReviewSheet::frame(int width, const QString& title) {
    setModal(true);
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = plainLabel(title, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    return layout;
}

void ClipboardReviewSheet::addTransferControls(QVBoxLayout& layout, const QString& checking,
                                               const QString& confirmTitle) {
    m_progress = new QWidget(this);
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(m_progress);
    // An empty range makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setFixedSize(60, 8);
    progress->addWidget(bar);
    progress->addWidget(plainLabel(checking, m_progress), 1);
    layout.addWidget(m_progress);

    m_message = plainLabel(QString(), this);
    layout.addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    // With auto-default off, Qt does not pick either button as the dialog's default for a plain
    // Return; confirming takes a click or the shortcut.
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(confirmTitle, this);
    m_confirm->setAutoDefault(false);
    m_confirm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    layout.addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ClipboardReviewSheet::cancelOrClose);
    connect(m_confirm, &QPushButton::clicked, this, &ClipboardReviewSheet::startTransfer);

    // From here on a controller signal can call the derived refresh(), so whatever that touches
    // must exist by the time one arrives.
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::revisionChanged, &ClipboardController::messageChanged})
        connect(m_controller.data(), signal, this, &ClipboardReviewSheet::refresh);
}

// Needs addTransferControls() to have run, since the widgets are null until then.
void ClipboardReviewSheet::showTransferState() {
    m_progress->setVisible(m_work != nullptr);
    // Before a first attempt, a message the controller already holds is not shown, as it cannot be
    // about this review. The QPointer test covers a controller that has been destroyed.
    const bool showsMessage = m_attempted && m_controller && m_controller->message();
    m_message->setVisible(showsMessage);
    m_message->setText(showsMessage ? *m_controller->message() : QString());
    m_confirm->setEnabled(canConfirm());
}

QLabel* ClipboardReviewSheet::warningLabel(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QPalette orange = label->palette();
    orange.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    label->setPalette(orange);
    return label;
}

QLabel* ClipboardReviewSheet::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace talvorn
