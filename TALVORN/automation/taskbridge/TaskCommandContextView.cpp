/*
 * Shows what the controller knows about one task's working folder and passes a click on the button
 * back to it. The view stores no folder itself: each changed signal makes refresh look the task up
 * again and switch between the path with its button and the terminal note.
 */
#include "TALVORN/automation/taskbridge/TaskCommandContextView.h"

#include "TALVORN/automation/taskbridge/TaskCommandController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskCommandContextView::folderNote = QStringLiteral(
    "This opens the file manager. Switch to your original terminal tab to review command output.");
const QString TaskCommandContextView::terminalNote = QStringLiteral(
    "Return to your original terminal to review output. Its tab is not controlled by TALVORN.");

TaskCommandContextView::TaskCommandContextView(TaskCommandController& controller, QUuid task, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_task(task) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Created without a parent; adding it to the column, which is installed on this widget, gives
    // it one and so its owner.
    m_path = new QLabel;
    m_path->setFont(KitFont::make(11, QFont::Normal));
    m_path->setWordWrap(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_show = new KitBorderedButton(QStringLiteral("Show Working Folder in the File Manager"));
    connect(m_show, &QAbstractButton::clicked, this, [this] { m_controller.revealWorkingFolder(m_task); });
    m_note = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_path);
    column->addWidget(m_show, 0, Qt::AlignLeft);
    column->addWidget(m_note);
    // The signal reports later changes only, so the first state has to be filled in by the direct
    // call below.
    connect(&m_controller, &TaskCommandController::changed, this, &TaskCommandContextView::refresh);
    refresh();
}

QString TaskCommandContextView::noteText() const {
    return m_note->text();
}

void TaskCommandContextView::refresh() {
    // Both iterators must come from the same hash for the comparison to be valid, which holds
    // because workingFolders() returns a reference and not a copy.
    const auto folder = m_controller.workingFolders().constFind(m_task);
    const bool known = folder != m_controller.workingFolders().constEnd();
    m_path->setVisible(known);
    m_show->setVisible(known);
    m_path->setText(known ? *folder : QString());
    m_note->setText(known ? folderNote : terminalNote);
}

} // namespace talvorn
