/*
 * Keeps a dialog open while the controller is busy, and accepts it once a job has ended with a
 * library revision other than the one recorded before it began.
 */
#include "TALVORN/clipboard/sheets/ClipboardSheet.h"

#include "TALVORN/clipboard/controller/ClipboardJob.h"

#include <QCloseEvent>
#include <QPointer>

namespace talvorn {

ClipboardSheet::ClipboardSheet(ClipboardController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller) {}

void ClipboardSheet::reject() {
    if (m_controller.isBusy())
        return;
    QDialog::reject();
}

void ClipboardSheet::closeEvent(QCloseEvent* event) {
    if (m_controller.isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ClipboardSheet::acceptWhenStored(const ClipboardController::Job& job, const QUuid& starting) {
    // Both guards turn null if their object is destroyed before the job ends, so settle then does
    // nothing.
    QPointer<ClipboardSheet> self(this);
    QPointer<ClipboardController> watched(&m_controller);
    const auto settle = [self, watched, starting] {
        if (self && watched && watched->revision() != starting)
            self->accept();
    };
    if (!job || job->isFinished()) {
        settle();
        return;
    }
    QObject::connect(job.get(), &ClipboardJob::finished, this, settle);
}

} // namespace talvorn
