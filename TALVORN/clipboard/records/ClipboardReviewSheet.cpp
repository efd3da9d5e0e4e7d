#include "TALVORN/clipboard/records/ClipboardReviewSheet.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QCloseEvent>
#include <QLabel>

namespace talvorn {

ClipboardReviewSheet::ClipboardReviewSheet(ClipboardController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(&controller) {}

ClipboardReviewSheet::~ClipboardReviewSheet() = default;

void ClipboardReviewSheet::followJob(std::shared_ptr<ClipboardJob> job) {
    m_work = std::move(job);
    if (m_work->isFinished())
        finishTransfer();
    else
        connect(m_work.get(), &ClipboardJob::finished, this, &ClipboardReviewSheet::finishTransfer);
}

void ClipboardReviewSheet::finishTransfer() {
    m_work.reset();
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
        m_wantsClose = true;
        m_work->cancel();
        return;
    }
    QDialog::reject();
}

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

QLabel* ClipboardReviewSheet::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace talvorn
