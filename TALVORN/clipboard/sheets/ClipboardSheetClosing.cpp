/*
 * Gives a plain QDialog the closing rule that ClipboardSheet gives its subclasses: accept once a
 * job has ended and the controller's revision differs from the starting one.
 */
#include "TALVORN/clipboard/sheets/ClipboardSheetClosing.h"

#include "TALVORN/clipboard/controller/ClipboardJob.h"

#include <QDialog>
#include <QPointer>

namespace talvorn {

void acceptWhenStored(QDialog& sheet, ClipboardController& controller, const ClipboardController::Job& job,
                      const QUuid& starting) {
    QPointer<QDialog> self(&sheet);
    QPointer<ClipboardController> watched(&controller);
    const auto settle = [self, watched, starting] {
        if (self && watched && watched->revision() != starting)
            self->accept();
    };
    // A null job has no signal to connect to.
    if (!job || job->isFinished()) {
        settle();
        return;
    }
    QObject::connect(job.get(), &ClipboardJob::finished, &sheet, settle);
}

} // namespace talvorn
