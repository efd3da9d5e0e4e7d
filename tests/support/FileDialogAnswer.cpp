#include "tests/support/FileDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace talvorn::testing {

FileDialogAnswer::FileDialogAnswer(QString path)
    : m_path(std::move(path)) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
    m_timer.start();
}

bool FileDialogAnswer::answered() const {
    return m_seen && !qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

void FileDialogAnswer::answer() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        if (m_seen)
            m_timer.stop();
        return;
    }
    m_seen = true;
    dialog->selectFile(m_path);
    // Typed, as the user would, whether or not the box has the focus.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(m_path);
    // QFileDialog's own accept() is protected; through QDialog it is the same virtual call.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace talvorn::testing
