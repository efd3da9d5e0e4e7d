/*
 * Keeps the picked windows as a set of ids beside the list of checkboxes, so the list can be
 * thrown away and rebuilt on a model change without losing the picks. The store decides which
 * windows are offered and which carry a refusal. Changes to the name, a pick or the list end in
 * refreshState, which recomputes the count, the Save button and the message. Saving lets the store
 * build the workspace, compares its window count with the picks, and closes the dialog only once
 * the store has accepted it.
 */
#include "TALVORN/windows/pages/WorkspaceCaptureEditor.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/shortcuts/TextLength.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvorn {

// The list is filled last because rebuildList ends in refreshState, which needs the name field,
// the count, the message label and the Save button to exist already.
WorkspaceCaptureEditor::WorkspaceCaptureEditor(WindowManagementModel& model, WindowWorkspaceStore& store, QWidget* parent)
    : QDialog(parent), m_model(model), m_store(store) {
    setObjectName(QStringLiteral("workspaceCaptureEditor"));
    setWindowTitle(QStringLiteral("Save Workspace"));
    setFixedSize(600, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(WindowPageText::title(QStringLiteral("Save Workspace")));
    m_name = new QLineEdit(QStringLiteral("My Workspace"));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    column->addWidget(m_name);
    column->addWidget(WindowPageText::secondary(
        QStringLiteral("Select up to 32 on-screen windows. App names, window titles and positions are stored "
                       "locally; document contents and previews are not saved.")));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* listHolder = new QWidget;
    m_list = new QVBoxLayout(listHolder);
    m_list->setSpacing(10);
    m_list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(listHolder);
    column->addWidget(scroll, 1);

    m_messageLabel = WindowPageText::secondary(QString());
    m_messageLabel->hide();
    column->addWidget(m_messageLabel);

    auto* actions = new QHBoxLayout;
    m_count = WindowPageText::caption(QString());
    actions->addWidget(m_count);
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_save = new QPushButton(QStringLiteral("Save"));
    // Enter in the name field presses this button; while canSave is false the button is disabled
    // and Enter does nothing.
    m_save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(m_save);
    column->addLayout(actions);
    auto* refresh = new QPushButton(QStringLiteral("Refresh Windows"));
    refresh->setObjectName(QStringLiteral("refreshWindows"));
    column->addWidget(refresh, 0, Qt::AlignLeft);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &WorkspaceCaptureEditor::save);
    connect(refresh, &QPushButton::clicked, this, &WorkspaceCaptureEditor::refreshWindows);
    connect(m_name, &QLineEdit::textChanged, this, &WorkspaceCaptureEditor::refreshState);
    connect(&m_model, &WindowManagementModel::visibleWindowsChanged, this, &WorkspaceCaptureEditor::rebuildList);
    // Whether a window may be picked is read from the model's windowActionBlocker during a
    // rebuild, so these state changes rebuild the rows even when the windows themselves are the
    // same.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::moduleStatesChanged, &WindowManagementModel::windowActionInProgressIDChanged,
                         &WindowManagementModel::isArrangingBatchChanged, &WindowManagementModel::isRestoringWorkspaceChanged,
                         &WindowManagementModel::windowBehaviorChanged})
        connect(&m_model, changed, this, &WorkspaceCaptureEditor::rebuildList);
    rebuildList();
}

void WorkspaceCaptureEditor::rebuildList() {
    for (QWidget* each : std::as_const(m_rows))
        discardLater(each);
    // The two hashes point at widgets inside the rows just discarded, so all three are emptied
    // together before new rows are added.
    m_rows.clear();
    m_switches.clear();
    m_refusals.clear();
    // Listed as saving would record them, so a window that can be picked is one that will be saved.
    const QList<WorkspaceCaptureChoice> choices = WindowWorkspaceStore::captureChoices(
        m_model.visibleWindows(), m_model.workspaceCandidates(), m_model.workspaceDisplays());
    for (const WorkspaceCaptureChoice& choice : choices) {
        const WindowSnapshot& window = choice.window;
        const quint32 id = window.windowID;
        auto* row = new QWidget;
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* toggle = new QCheckBox(window.ownerName + QStringLiteral(" · ") + window.displayTitle());
        if (choice.refusal) {
            // A pick made earlier is dropped once its window is refused; otherwise it would still
            // count towards the limit and the number shown.
            m_selected.remove(id);
            QLabel* refusal = WindowPageText::caption(*choice.refusal);
            refusal->setWordWrap(false);
            refusal->setContentsMargins(24, 0, 0, 0);
            toggle->setAccessibleDescription(*choice.refusal);
            lines->addWidget(toggle);
            lines->addWidget(refusal);
            m_refusals.insert(id, refusal);
        } else {
            lines->addWidget(toggle);
        }
        // The box gets its state before toggled is connected, so restoring a pick does not call
        // setSelected for each row during the rebuild.
        toggle->setChecked(m_selected.contains(id));
        // A window that may not be arranged now is offered but cannot be picked; a pick made before
        // stays.
        toggle->setEnabled(!choice.refusal && !m_model.windowActionBlocker(WindowArrangement::maximize, window));
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setSelected(id, on); });
        m_list->addWidget(row);
        m_rows.append(row);
        m_switches.insert(id, toggle);
    }
    refreshState();
}

// Serves both the checkboxes and direct callers. A click arrives with the box already in the new
// state, so only the set changes; a direct call also moves the box, with its signals blocked so
// that toggled does not lead back here. An id without a row has no box to move.
void WorkspaceCaptureEditor::setSelected(quint32 windowID, bool selected) {
    if (selected)
        m_selected.insert(windowID);
    else
        m_selected.remove(windowID);
    if (QCheckBox* toggle = m_switches.value(windowID); toggle && toggle->isChecked() != selected) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(selected);
    }
    refreshState();
}

bool WorkspaceCaptureEditor::canSave() const {
    const QString name = m_name->text();
    // Save needs 1 to 32 picks. A name of blanks alone is refused, yet the length is measured on
    // the text as typed, with its outer blanks.
    return !m_selected.isEmpty() && m_selected.size() <= mostWindows && !name.trimmed().isEmpty() &&
           userPerceivedLength(name, WindowWorkspace::longestName) <= WindowWorkspace::longestName;
}

void WorkspaceCaptureEditor::refreshState() {
    m_count->setText(QStringLiteral("%1 selected").arg(m_selected.size()));
    m_save->setEnabled(canSave());
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
}

void WorkspaceCaptureEditor::save() {
    // The method is public and can be called without the button, so the limits are checked again
    // here.
    if (!canSave())
        return;
    const WindowWorkspace workspace = WindowWorkspaceStore::makeWorkspace(
        m_selected, m_name->text(), m_model.workspaceDisplays(), m_model.workspaceCandidates());
    // The store may leave out windows it cannot record. With 5 picks and 4 recorded windows
    // nothing is stored: the sheet stays open with its picks, rather than saving a workspace with
    // a gap.
    if (workspace.windows.size() < m_selected.size()) {
        m_message = QStringLiteral(
            "Some selected windows are unavailable or too small to save. Refresh the list and select them again.");
        refreshState();
        return;
    }
    if (m_store.save(workspace)) {
        accept();
        return;
    }
    m_message = m_store.message();
    refreshState();
}

void WorkspaceCaptureEditor::refreshWindows() {
    m_model.refreshVisibleWindows();
    QSet<quint32> listed;
    for (const WindowSnapshot& window : m_model.visibleWindows())
        listed.insert(window.windowID);
    // Picks {3, 7} against listed windows {7, 9} leave {7}. A rebuild alone does not do this,
    // since it only looks at windows that are still offered.
    m_selected.intersect(listed);
    // Runs after the intersection, so rows and count show the reduced picks even if the model's
    // own signal has already rebuilt the list.
    rebuildList();
}

} // namespace talvorn
