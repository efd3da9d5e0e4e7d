/*
 * Two buttons and a message line that start window batches and follow the model while they run.
 * Clicks go to openEditor, which hands the choosing to a sheet, or to restoreLastGroup, which
 * keeps the model's future in m_restoring until it finishes. Both test canArrange again before
 * acting, and refresh uses the same test to enable the buttons.
 */
#include "TALVORN/windows/modelviews/WindowBatchControls.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/modelviews/WindowBatchEditor.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

WindowBatchControls::WindowBatchControls(const WindowPageDependencies& dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(dependencies)
    , m_model(dependencies.model)
    , m_arrange(new V2Button(QStringLiteral("Arrange Multiple Windows…"), QStringLiteral("rectangle.3.group"),
                             V2Button::Role::normal, KitSystemColors::accent()))
    , m_restore(new V2Button(QStringLiteral("Restore Last Group"), QStringLiteral("arrow.uturn.backward"),
                             V2Button::Role::normal, KitSystemColors::accent()))
    , m_message(new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(m_arrange);
    row->addWidget(m_restore);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(m_message);
    connect(m_arrange, &QAbstractButton::clicked, this, &WindowBatchControls::openEditor);
    connect(m_restore, &QAbstractButton::clicked, this, &WindowBatchControls::restoreLastGroup);
    // These cover the model values that refresh reads. m_restoring is the controls' own and has no
    // signal, so restoreLastGroup calls refresh itself after setting and after clearing it.
    for (auto signal : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::moduleStatesChanged, &WindowManagementModel::windowActionInProgressIDChanged,
                        &WindowManagementModel::isArrangingBatchChanged, &WindowManagementModel::canRestoreBatchChanged,
                        &WindowManagementModel::batchMessageChanged})
        connect(&m_model, signal, this, &WindowBatchControls::refresh);
    refresh();
}

bool WindowBatchControls::canArrange(const WindowManagementModel& model) {
    const std::optional<ModuleState> state = model.moduleState(TalvornModule::windows);
    // A module the model has no state for counts as off, and the optional is tested before its
    // fields are read.
    return state && state->isEnabled && state->permission == ModulePermissionState::granted &&
           !model.isArrangingBatch() && !model.windowActionInProgressID();
}

void WindowBatchControls::openEditor() {
    if (!canArrange(m_model) || m_editor)
        return;
    // Asked for before the sheet is built, because its constructor fills the window list from the
    // model; a later change reaches the sheet through visibleWindowsChanged.
    m_model.refreshVisibleWindows();
    m_editor = new WindowBatchEditor(m_dependencies, window());
    // Deletion on close clears the QPointer m_editor, which lets the guard above pass again and
    // gives the next opening a new sheet.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    connect(m_editor, &QDialog::finished, this, &WindowBatchControls::refresh);
    m_editor->open();
}

void WindowBatchControls::restoreLastGroup() {
    if (!canArrange(m_model) || !m_model.canRestoreBatch() || m_restoring)
        return;
    m_restoring = m_model.restoreLastBatch();
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture so that an early finish is not missed. m_restoring is cleared
    // before refresh, which would otherwise leave the restore button disabled.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_restoring.reset();
        refresh();
    });
    watcher->setFuture(*m_restoring);
    refresh();
}

void WindowBatchControls::refresh() {
    const bool can = canArrange(m_model);
    m_arrange->setEnabled(can);
    m_restore->setEnabled(can && m_model.canRestoreBatch() && !m_restoring);
    const std::optional<QString>& message = m_model.batchMessage();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

} // namespace talvorn
