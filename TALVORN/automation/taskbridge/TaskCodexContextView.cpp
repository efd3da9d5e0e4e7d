/*
 * Shows the Codex link the controller holds for one task and lets the user save, replace, open or
 * remove it. The link itself lives in the controller; the view keeps only the task's id, the typed
 * text and the last save error. refresh() brings the widgets in line with both sides, and runs on
 * the controller's changed signal, on each edit of the field and after the view's own actions.
 */
#include "TALVORN/automation/taskbridge/TaskCodexContextView.h"

#include "TALVORN/automation/taskbridge/TaskBridgeViewParts.h"
#include "TALVORN/automation/taskbridge/TaskNavigationController.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace talvorn {

const QString TaskCodexContextView::noLinkHint =
    QStringLiteral("Add the local Codex task link or Task ID to return to this task.");
const QString TaskCodexContextView::linkNote = QStringLiteral(
    "This link opens an existing task in Codex. It does not report its state. Codex shows whether the task is "
    "still available; check its title after opening. The link stays in memory until this record is cleared or "
    "TALVORN quits.");


TaskCodexContextView::TaskCodexContextView(TaskNavigationController& controller, QUuid task, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_task(task) {
    setObjectName(QStringLiteral("codex-task"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new V3Card(12);
    outer->addWidget(card);
    card->addContent(taskbridgeview::heading(QStringLiteral("Codex Task")));

    m_link = new QLabel;
    m_link->setFont(KitFont::make(11, QFont::Normal));
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->addContent(m_link);
    m_linkButtons = new QWidget;
    auto* linkRow = new QHBoxLayout(m_linkButtons);
    linkRow->setContentsMargins(0, 0, 0, 0);
    m_open = new KitBorderedButton(QStringLiteral("Open Task in Codex"));
    m_remove = new KitBorderedButton(QStringLiteral("Remove Link"));
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_controller.openCodexThread(m_task, false); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        m_controller.removeDestination(m_task);
        m_field->clear();
        // clear() leads to refresh() only if there was text to clear, so an empty field needs this
        // call.
        refresh();
    });
    linkRow->addWidget(m_open);
    linkRow->addWidget(m_remove);
    linkRow->addStretch(1);
    card->addContent(m_linkButtons);
    m_hint = new KitText(noLinkHint, KitFont::make(12, QFont::Normal), KitSystemColors::label());
    card->addContent(m_hint);

    auto* entry = new QWidget;
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("Codex task link or Task ID"));
    m_save = new KitBorderedButton(QStringLiteral("Save Link"));
    // Saving depends on the typed text, so the button's state is worked out again on each edit.
    connect(m_field, &QLineEdit::textChanged, this, &TaskCodexContextView::refresh);
    connect(m_save, &QAbstractButton::clicked, this, &TaskCodexContextView::save);
    entryRow->addWidget(m_field, 1);
    entryRow->addWidget(m_save);
    card->addContent(entry);
    card->addContent(new KitText(linkNote, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_errorHolder = taskbridgeview::holderIn(card);
    m_issueHolder = taskbridgeview::holderIn(card);

    connect(&m_controller, &TaskNavigationController::changed, this, &TaskCodexContextView::refresh);
    // Must stay last: refresh() uses every widget and both strip holders made above.
    refresh();
}

// isVisibleTo() asks whether the hint would show if this view did, so the answer is right even
// before the view is on screen.
QString TaskCodexContextView::hintText() const {
    return m_hint->isVisibleTo(this) ? m_hint->text() : QString();
}

// Setting the same task again keeps half-typed text and its error. For another task both are
// dropped, as they belonged to the previous one; m_task changes first because clearing the field
// can already trigger a refresh.
void TaskCodexContextView::setTask(const QUuid& task) {
    if (task == m_task)
        return;
    m_task = task;
    m_error.reset();
    m_field->clear();
    refresh();
}

void TaskCodexContextView::save() {
    if (const auto saved = m_controller.saveLink(m_field->text(), m_task); saved) {
        m_error.reset();
        m_field->clear();
    } else {
        // The rejected text stays in the field, so the user can correct it.
        m_error = errorDescription(saved.error());
    }
    refresh();
}

void TaskCodexContextView::refresh() {
    const auto link = m_controller.destinations().constFind(m_task);
    const bool linked = link != m_controller.destinations().cend();
    // True while any task is being opened, not just this one; Open and Save wait for it, Remove
    // does not.
    const bool opening = m_controller.openingTaskID().has_value();
    m_link->setVisible(linked);
    // The iterator may be read only when linked, since the end iterator points at nothing.
    m_link->setText(linked ? link->url.toString() : QString());
    m_linkButtons->setVisible(linked);
    m_open->setEnabled(!opening);
    m_hint->setVisible(!linked);
    m_save->setText(linked ? QStringLiteral("Replace Link") : QStringLiteral("Save Link"));
    // Spaces alone do not count as a link. The trimming serves this test only; save() passes the
    // text as typed.
    m_save->setEnabled(!m_field->text().trimmed().isEmpty() && !opening);
    // Separate holders let a failed save and the controller's own issue show together, the save
    // error on top.
    taskbridgeview::showIssue(m_errorHolder, m_shownError, m_error);
    taskbridgeview::showIssue(m_issueHolder, m_shownIssue, m_controller.issue());
}

} // namespace talvorn
