/*
 * Saves the window settings to a file the user picks and loads them from one. Export runs in one
 * go on the calling thread. Import reads the file on a worker thread and comes back to the
 * widget's thread, where the user must confirm before the model takes the settings. The dialogs
 * are replaceable functions, so both paths can run without showing one. A started import ends in
 * importFinished, whether it was cancelled, failed or applied; a request made during a read is
 * ignored.
 */
#include "TALVORN/windows/pages/WindowConfigurationControls.h"

#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WindowSettingsFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

WindowConfigurationControls::WindowConfigurationControls(WindowManagementModel& model, Panels panels, QWidget* parent)
    : QWidget(parent), m_model(model), m_panels(std::move(panels)) {
    // Each function is filled in on its own, so a caller can replace one dialog and keep the
    // standard ones for the rest. After this, all three can be called without a check.
    const Panels standard = standardPanels();
    if (!m_panels.exportPath)
        m_panels.exportPath = standard.exportPath;
    if (!m_panels.importPath)
        m_panels.importPath = standard.importPath;
    if (!m_panels.confirmReplace)
        m_panels.confirmReplace = standard.confirmReplace;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("Export Settings…"));
    m_import = new QPushButton(QStringLiteral("Import Settings…"));
    buttons->addWidget(m_export);
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_messageLabel = WindowPageText::caption(QString());
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);
    column->addWidget(WindowPageText::caption(QStringLiteral(
        "Import replaces window shortcuts, regions and behavior. Module enablement and desktop permissions are "
        "unchanged.")));

    connect(m_export, &QPushButton::clicked, this, &WindowConfigurationControls::exportSettings);
    connect(m_import, &QPushButton::clicked, this, &WindowConfigurationControls::importSettings);
}

WindowConfigurationControls::Panels WindowConfigurationControls::standardPanels() {
    Panels panels;
    panels.exportPath = [](QWidget* parent, const QString& name) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Settings"),
                                                          QDir::home().filePath(name + QStringLiteral(".json")),
                                                          QStringLiteral("JSON (*.json)"));
        // Qt returns an empty path when the dialog is cancelled; callers get none instead.
        return path.isEmpty() ? std::nullopt : std::optional(path);
    };
    panels.importPath = [](QWidget* parent, const QString&) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Import Settings"), QDir::homePath(),
                                                          QStringLiteral("JSON (*.json)"));
        return path.isEmpty() ? std::nullopt : std::optional(path);
    };
    panels.confirmReplace = [](QWidget* parent) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Replace window settings?"),
                        QStringLiteral("Replace window settings?"), QMessageBox::NoButton, parent);
        QPushButton* replace = box.addButton(QStringLiteral("Replace Settings"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        // Comparing with the button means that Cancel, Escape and closing the box all count as a
        // no.
        return box.clickedButton() == replace;
    };
    return panels;
}

void WindowConfigurationControls::setMessage(std::optional<QString> message) {
    m_message = std::move(message);
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
}

void WindowConfigurationControls::exportSettings() {
    // Encoding comes before the dialog, so settings that cannot be encoded are reported without
    // asking for a file first.
    const auto data = WindowSettingsFile::encode(m_model.windowBehavior(), m_model.windowShortcuts());
    if (!data) {
        setMessage(data.error());
        return;
    }
    const std::optional<QString> path = m_panels.exportPath(this, WindowSettingsFile::defaultName);
    if (!path)
        return;
    if (const auto written = WindowSettingsFile::write(*path, *data); !written)
        setMessage(written.error());
}

void WindowConfigurationControls::importSettings() {
    // A future that was never started is not running, so the first import passes.
    if (m_reading.isRunning())
        return;
    const std::optional<QString> path = m_panels.importPath(this, WindowSettingsFile::defaultName);
    if (!path) {
        emit importFinished();
        return;
    }
    m_import->setEnabled(false);
    // The task gets its own copy of the path and touches no member, so it does not depend on the
    // widget while it reads.
    m_reading = QtConcurrent::run([file = *path] { return WindowSettingsFile::read(file); });
    auto* watcher = new QFutureWatcher<std::expected<WindowConfiguration, QString>>(this);
    // Connected before setFuture, so a read that finishes at once is not missed. With `this` as
    // the context, the callback is not run once the widget is gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deleted later because this runs inside the watcher's own signal, and its result is still
        // needed below.
        watcher->deleteLater();
        m_import->setEnabled(true);
        imported(watcher->future().result());
    });
    watcher->setFuture(m_reading);
}

void WindowConfigurationControls::imported(const std::expected<WindowConfiguration, QString>& read) {
    // The confirmation is asked only for a file that was read successfully, and the model is
    // called only after a yes.
    if (!read) {
        setMessage(read.error());
    } else if (m_panels.confirmReplace(this) && m_model.applyWindowConfiguration(*read)) {
        setMessage(QStringLiteral("Window settings imported. Previous settings were kept in a recovery backup."));
    }
    emit importFinished();
}

} // namespace talvorn
