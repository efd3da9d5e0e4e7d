#pragma once

#include <QString>
#include <QTimer>

namespace talvorn::testing {

// Answers the file dialog that a view opens with exec(), from the event loop that exec() runs: the
// path goes into the dialog's file-name box and the dialog is accepted, again on every turn until the
// dialog has closed. QFileDialog::selectFile leaves the box alone while it has the keyboard focus,
// which it takes when the dialog is activated, and accepting with an empty box keeps the dialog open:
// an answer given once, too late, left the test waiting in exec() for ever.
class FileDialogAnswer final {
public:
    explicit FileDialogAnswer(QString path);

    // A dialog was answered and has closed.
    bool answered() const;

private:
    void answer();

    QString m_path;
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace talvorn::testing
