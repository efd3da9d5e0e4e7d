/*
 * Builds the saved-workspace panel: a header with the save button, one row per stored workspace,
 * and below them retry, recovery, progress and message lines. The store's list feeds rebuildRows,
 * which ends in refreshState; changes of the model's state go straight to refreshState, which sets
 * what is enabled, shown and written. Clicks that save, restore, retry, edit or remove pass
 * canRestore first, then end in a call on the model or the store, or in an editor opened over the
 * window. m_restoreTask is the shared handle that stop, hideEvent and the destructor cancel.
 */
#include "TALVORN/windows/pages/WindowWorkspacesView.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/pages/WindowPageText.h"
#include "TALVORN/windows/pages/WorkspaceCaptureEditor.h"
#include "TALVORN/windows/pages/WorkspaceDetailsEditor.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include <QFutureWatcher>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

// An empty `confirm` is replaced by the message box of standardConfirm, so m_confirm can be called
// without a test.
WindowWorkspacesView::WindowWorkspacesView(WindowManagementModel& model, WindowWorkspaceStore& store, Confirm confirm,
                                           QWidget* parent)
    : QWidget(parent), m_model(model), m_store(store), m_confirm(confirm ? std::move(confirm) : standardConfirm()) {
    setObjectName(QStringLiteral("windowWorkspacesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Saved Workspaces"));
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    header->addWidget(heading);
    header->addStretch(1);
    m_saveButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Save Workspace…"));
    header->addWidget(m_saveButton);
    column->addLayout(header);
    column->addWidget(WindowPageText::secondary(
        QStringLiteral("Save selected windows and their positions. Restore matches existing windows first and uses "
                       "an available display if one is disconnected.")));

    // Rows have a layout of their own, so rebuildRows can append to it without working out their
    // place between the header and the buttons below.
    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setSpacing(12);
    column->addLayout(m_rowLayout);

    m_retry = new QPushButton;
    m_recover = new QPushButton(QStringLiteral("Recover Saved Workspaces…"));
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    column->addWidget(m_recover, 0, Qt::AlignLeft);

    m_progress = new QWidget;
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    spinner->setTextVisible(false);
    progressRow->addWidget(spinner);
    m_stop = new QPushButton(QStringLiteral("Stop"));
    progressRow->addWidget(m_stop);
    progressRow->addStretch(1);
    column->addWidget(m_progress);

    m_modelMessage = WindowPageText::secondary(QString());
    m_storeMessage = WindowPageText::secondary(QString());
    m_problems = WindowPageText::secondary(QString());
    m_problems->setVisible(false);
    column->addWidget(m_modelMessage);
    column->addWidget(m_problems);
    column->addWidget(m_storeMessage);
    column->addStretch(1);

    connect(m_saveButton, &QPushButton::clicked, this, &WindowWorkspacesView::saveWorkspace);
    connect(m_retry, &QPushButton::clicked, this, &WindowWorkspacesView::retryRemaining);
    connect(m_recover, &QPushButton::clicked, this, &WindowWorkspacesView::recover);
    connect(m_stop, &QPushButton::clicked, this, &WindowWorkspacesView::stop);

    // A change of the list or of the suggestions alters the rows themselves and rebuilds them; the
    // message and recovery signals below touch nothing inside a row, so refreshState is enough for
    // them.
    for (auto changed : {&WindowWorkspaceStore::workspacesChanged, &WindowWorkspaceStore::suggestedIDsChanged})
        connect(&m_store, changed, this, &WindowWorkspacesView::rebuildRows);
    for (auto changed : {&WindowWorkspaceStore::messageChanged, &WindowWorkspaceStore::needsRecoveryChanged})
        connect(&m_store, changed, this, &WindowWorkspacesView::refreshState);
    // Besides the texts, these signals cover the conditions canRestore reads, so the buttons
    // follow them. A new condition there needs its signal in this list.
    for (auto changed : std::initializer_list<WindowManagementModel::Signal>{&WindowManagementModel::pendingWorkspaceChanged, &WindowManagementModel::workspaceMessageChanged,
                         &WindowManagementModel::isRestoringWorkspaceChanged, &WindowManagementModel::isArrangingBatchChanged,
                         &WindowManagementModel::windowActionInProgressIDChanged, &WindowManagementModel::moduleStatesChanged})
        connect(&m_model, changed, this, &WindowWorkspacesView::refreshState);
    connect(&m_model, &WindowManagementModel::pendingWorkspaceChanged, this, &WindowWorkspacesView::refreshProblems);
    // The connections above report later changes only, so the first contents are drawn by hand;
    // rebuildRows runs refreshState too.
    rebuildRows();
    refreshProblems();
}

void WindowWorkspacesView::refreshProblems() {
    // The restore's own plan, made again on the same windows: it says why each saved window was not
    // placed. One that was matched yet is still pending did not move where it was sent.
    const std::optional<WindowWorkspace>& pending = m_model.pendingWorkspace();
    // If matching reports two problems and one placement, the label gets three lines, problems
    // first. With nothing pending the list stays empty and the label is hidden.
    QStringList lines;
    if (pending) {
        const WorkspaceMatch match = pending->matchWindows(m_model.workspaceCandidates(), m_model.workspaceDisplays(),
                                                           m_model.windowBehavior().excludedBundleIDs);
        lines = match.problems;
        for (const WorkspacePlacement& placement : match.placements) {
            // A placement names its saved entry by id; the entry holds the title and application
            // to show, and a placement without one is skipped.
            const auto saved = std::ranges::find_if(pending->windows, [&](const WorkspaceWindow& window) {
                return placement.workspaceEntryID == window.id;
            });
            if (saved == pending->windows.end())
                continue;
            // A blank saved title gives way to the live window's title, just as an empty
            // application name below gives way to the bundle ID.
            const QString title = saved->title.trimmed().isEmpty() ? placement.window.displayTitle() : saved->title;
            // Both texts go into one arg call, which fills the places in a single pass: a title
            // that itself contains "%2" stays as it is. Two chained calls would replace that part
            // with the application name.
            lines.append(QStringLiteral("\u201c%1\u201d (%2) was found but did not move to its saved place; the "
                                        "window manager kept it where it was.")
                             .arg(title, saved->appName.isEmpty() ? saved->bundleID : saved->appName));
        }
    }
    m_problems->setText(lines.join(QLatin1Char('\n')));
    m_problems->setVisible(!lines.isEmpty());
}

WindowWorkspacesView::~WindowWorkspacesView() {
    // Dropping a QFuture does not cancel its work, so the cancel is explicit. If no restore was
    // started, there is nothing to stop.
    m_restoreTask.cancel();
}

WindowWorkspacesView::Confirm WindowWorkspacesView::standardConfirm() {
    return [](QWidget* parent, const QString& title, const QString& message, const QString& action,
              bool destructive) {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
        box.setInformativeText(message);
        QPushButton* go = box.addButton(action, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        // exec runs its own event loop and returns once the box is closed. Escape or the close
        // button counts as a refusal, because clickedButton is then not `go`.
        box.exec();
        return box.clickedButton() == go;
    };
}

// A module without a state counts as not ready. Saving, editing and removing use the same gate, so
// they are refused too while a restore, a batch or a single window action runs.
bool WindowWorkspacesView::canRestore() const {
    const std::optional<ModuleState> state = m_model.moduleState(TalvornModule::windows);
    return state && state->isEnabled && state->permission == ModulePermissionState::granted &&
           !m_model.isRestoringWorkspace() && !m_model.isArrangingBatch() && !m_model.windowActionInProgressID();
}

// Three windows with launchMissingApps off give "Windows: 3 · Existing apps only".
QString WindowWorkspacesView::countLine(const WindowWorkspace& workspace) {
    return QStringLiteral("Windows: %1 · %2")
        .arg(workspace.windows.size())
        .arg(workspace.launchMissingApps ? QStringLiteral("Open missing apps") : QStringLiteral("Existing apps only"));
}

void WindowWorkspacesView::rebuildRows() {
    // The click that led to this rebuild may come from a button inside one of these rows, so the
    // old widgets go to discardLater and are not deleted here.
    for (QWidget* each : std::as_const(m_rows))
        discardLater(each);
    m_rows.clear();
    for (const WindowWorkspace& workspace : m_store.workspaces()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("workspaceRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(workspace.name);
        // Without this, QLabel guesses the format and could show a name that contains tags as rich
        // text.
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        if (m_store.suggestedIDs().contains(workspace.id)) {
            auto* suggestion = WindowPageText::caption(QStringLiteral("Matching displays connected. Ready to restore"));
            suggestion->setObjectName(QStringLiteral("suggestion"));
            suggestion->setForegroundRole(QPalette::WindowText);
            texts->addWidget(suggestion);
        }
        texts->addWidget(WindowPageText::caption(countLine(workspace)));
        line->addLayout(texts, 1);
        line->addStretch(1);
        auto* restoreButton = new QPushButton(QStringLiteral("Restore"));
        // The visible text is the same in each row; the accessible name tells a screen reader
        // which workspace is meant.
        restoreButton->setAccessibleName(QStringLiteral("Restore workspace ") + workspace.name);
        line->addWidget(restoreButton);
        auto* options = new QToolButton;
        options->setText(QStringLiteral("Workspace Options"));
        options->setIcon(QIcon::fromTheme(QStringLiteral("view-more")));
        options->setToolButtonStyle(Qt::ToolButtonIconOnly);
        options->setAutoRaise(true);
        options->setPopupMode(QToolButton::InstantPopup);
        options->setAccessibleName(QStringLiteral("Options for workspace ") + workspace.name);
        auto* menu = new QMenu(options);
        // The actions and the restore click hold a copy, because the loop's reference may not
        // survive a change of the store's list. The copy is as old as the row, and
        // workspacesChanged replaces both.
        menu->addAction(QStringLiteral("Edit…"), this, [this, workspace] { edit(workspace); });
        menu->addAction(QStringLiteral("Remove…"), this, [this, workspace] { askToRemove(workspace); });
        options->setMenu(menu);
        line->addWidget(options);
        connect(restoreButton, &QPushButton::clicked, this, [this, workspace] { restore(workspace); });
        m_rowLayout->addWidget(row);
        m_rows.append(row);
    }
    refreshState();
}

// Found by type: the row holds one QPushButton, and the options button is a QToolButton. A second
// push button in the row would make the result depend on child order. An index outside the list
// gives null.
QPushButton* WindowWorkspacesView::restoreButton(int row) const {
    return m_rows.value(row) ? m_rows[row]->findChild<QPushButton*>() : nullptr;
}

QToolButton* WindowWorkspacesView::optionsButton(int row) const {
    return m_rows.value(row) ? m_rows[row]->findChild<QToolButton*>() : nullptr;
}

void WindowWorkspacesView::refreshState() {
    const bool ready = canRestore();
    // Saving has one more condition than the other actions: at mostWorkspaces entries the button
    // stays off until one is removed.
    m_saveButton->setEnabled(ready && m_store.workspaces().size() < WindowWorkspaceStore::mostWorkspaces);
    for (int i = 0; i < m_rows.size(); ++i) {
        // No null test is needed, since rebuildRows gives a row both buttons before adding it to
        // m_rows.
        restoreButton(i)->setEnabled(ready);
        optionsButton(i)->setEnabled(ready);
    }
    const std::optional<WindowWorkspace>& pending = m_model.pendingWorkspace();
    m_retry->setVisible(pending.has_value());
    // With two windows in the pending workspace the button reads "Retry Remaining Windows (2)".
    if (pending)
        m_retry->setText(QStringLiteral("Retry Remaining Windows (%1)").arg(pending->windows.size()));
    m_retry->setEnabled(ready);
    m_recover->setVisible(m_store.needsRecovery());
    // Follows the model's flag and not m_restoreTask, so a restore started elsewhere shows the bar
    // as well.
    m_progress->setVisible(m_model.isRestoringWorkspace());
    m_modelMessage->setVisible(m_model.workspaceMessage().has_value());
    m_modelMessage->setText(m_model.workspaceMessage().value_or(QString()));
    m_storeMessage->setVisible(m_store.message().has_value());
    m_storeMessage->setText(m_store.message().value_or(QString()));
}

// m_capture is a QPointer and the editor deletes itself on closing, so the guard blocks a second
// editor while one is open and lifts by itself afterwards.
void WindowWorkspacesView::saveWorkspace() {
    if (!canRestore() || m_capture)
        return;
    m_model.refreshVisibleWindows();
    m_capture = new WorkspaceCaptureEditor(m_model, m_store, this);
    m_capture->setAttribute(Qt::WA_DeleteOnClose);
    m_capture->setWindowModality(Qt::WindowModal);
    // open returns at once, unlike exec, so code placed after it would run while the editor is
    // still showing.
    m_capture->open();
}

void WindowWorkspacesView::startRestore(const WindowWorkspace& workspace, bool retry) {
    // A handle replaced here is not cancelled: the model runs one restore at a time anyway.
    m_restoreTask = m_model.restoreWorkspace(workspace, retry);
    refreshState();
}

void WindowWorkspacesView::restore(const WindowWorkspace& workspace) {
    if (canRestore())
        startRestore(workspace, false);
}

void WindowWorkspacesView::retryRemaining() {
    if (canRestore() && m_model.pendingWorkspace())
        startRestore(*m_model.pendingWorkspace(), true);
}

void WindowWorkspacesView::stop() {
    m_restoreTask.cancel();
}

void WindowWorkspacesView::hideEvent(QHideEvent* event) {
    // Hiding a parent counts too: when the windows page hides its workspaces section because the
    // module is no longer ready, a restore started here is cancelled.
    m_restoreTask.cancel();
    QWidget::hideEvent(event);
}

// Not held to canRestore, so an unreadable list can be replaced even while window management is
// off.
void WindowWorkspacesView::recover() {
    if (m_confirm(this, QStringLiteral("Start a new workspace list?"),
                  QStringLiteral("The unreadable data is kept as a local recovery backup before starting an empty "
                                 "list."),
                  QStringLiteral("Keep Backup and Start New List"), false))
        m_store.startNewList();
}

void WindowWorkspacesView::edit(const WindowWorkspace& workspace) {
    if (!canRestore() || m_details)
        return;
    m_details = new WorkspaceDetailsEditor(workspace, m_store, this);
    m_details->setAttribute(Qt::WA_DeleteOnClose);
    m_details->setWindowModality(Qt::WindowModal);
    m_details->open();
}

void WindowWorkspacesView::askToRemove(const WindowWorkspace& workspace) {
    if (!canRestore())
        return;
    // Nothing is removed unless the answer is true. The rows are not touched here; they follow the
    // store's workspacesChanged.
    if (m_confirm(this, QStringLiteral("Remove saved workspace?"),
                  QStringLiteral("This removes only the saved layout. Open windows and documents stay unchanged."),
                  QStringLiteral("Remove Workspace"), true))
        m_store.remove(workspace.id);
}

} // namespace talvorn
