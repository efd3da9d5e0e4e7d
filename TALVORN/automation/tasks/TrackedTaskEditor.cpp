/*
 * Shows a dialog for entering a task by hand and hands the input to the task monitor's controller.
 * The constructor builds the widgets and connects edits, controller changes and keep-awake changes
 * to refresh, which alone decides what is enabled or visible and then refits the height.
 * startTracking passes the input on; a refusal keeps the dialog open with the controller's text,
 * and success reports the new ID before closing. The controller is held by reference and must
 * outlive the dialog.
 */
#include "TALVORN/automation/tasks/TrackedTaskEditor.h"

#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/vocabulary/KeepAwakeSessions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace talvorn {

const QString TrackedTaskEditor::noAwakeHint =
    QStringLiteral("Enable Keep Awake and check its session limit and safety status to request a session.");

TrackedTaskEditor::TrackedTaskEditor(TaskMonitorController& controller, std::function<void(const QUuid&)> onCreated,
                                     QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_onCreated(std::move(onCreated)) {
    setWindowTitle(QStringLiteral("Track a Task"));
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* heading = new KitText(QStringLiteral("Track a Task"), KitFont::make(17, QFont::Bold), KitSystemColors::label());
    heading->setHeading(true);
    column->addWidget(heading);
    column->addWidget(new KitText(
        QStringLiteral("Manually report the state of your work. TALVORN will not start or inspect a command."),
        KitFont::make(13, QFont::Normal), KitSystemColors::secondaryLabel()));

    m_title = new QLineEdit;
    m_title->setPlaceholderText(QStringLiteral("Task name"));
    m_title->setAccessibleName(QStringLiteral("Task name"));
    column->addWidget(m_title);

    m_kind = new QComboBox;
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    // The enumerator is stored as item data and read back from there, so the code does not depend
    // on a kind's position in the list.
    for (const TrackedTaskKind kind : trackedtask::allKinds())
        m_kind->addItem(trackedtask::title(kind), int(kind));
    m_kind->setCurrentIndex(m_kind->findData(int(TrackedTaskKind::other)));
    column->addWidget(m_kind);
    // Only a Codex task takes the link of its thread, to return to it from its record.
    m_codexLink = new QLineEdit;
    m_codexLink->setPlaceholderText(QStringLiteral("Codex task link or Task ID (optional)"));
    m_codexLink->setAccessibleName(QStringLiteral("Codex task link or Task ID"));
    column->addWidget(m_codexLink);
    // Connected only after the items and the first choice are set. Filling the box changes its
    // current index, and refresh would then use widgets that have not been created yet.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TrackedTaskEditor::refresh);

    auto* minutesRow = new QHBoxLayout;
    minutesRow->addWidget(new QLabel(QStringLiteral("Maximum minutes")));
    // Out-of-range minutes are the monitor's to refuse with its own words, so the field takes them.
    m_minutes = new QSpinBox;
    m_minutes->setAccessibleName(QStringLiteral("Maximum minutes"));
    m_minutes->setRange(0, 99999);
    m_minutes->setGroupSeparatorShown(false);
    m_minutes->setFixedWidth(100);
    // Must follow setRange: a new spin box ends at 99, so a preference of 120 would be cut to 99.
    m_minutes->setValue(controller.preferences().maximumMinutes);
    minutesRow->addWidget(m_minutes);
    minutesRow->addStretch(1);
    column->addLayout(minutesRow);

    m_keepAwake = new QCheckBox(QStringLiteral("Keep system awake for this task"));
    column->addWidget(m_keepAwake);
    column->addWidget(new KitText(
        QStringLiteral("An optional independent session allows display sleep and respects Keep Awake safety settings. "
                       "It ends on an outcome, Unknown, Stop Tracking, Off, Quit, or the maximum duration. No outcome is "
                       "inferred from expiration."),
        KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    m_awakeHint = new KitText(noAwakeHint, KitFont::make(11, QFont::Normal), KitSystemColors::label());
    column->addWidget(m_awakeHint);
    m_error = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::red());
    // An explicit hide keeps the empty label hidden when the dialog is shown, and errorText relies
    // on it.
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_start = new QPushButton(QStringLiteral("Start Tracking"));
    m_start->setDefault(true);
    m_start->setAutoDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise, so a focused Cancel would
    // take over the Enter key from Start Tracking.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, &TrackedTaskEditor::startTracking);
    connect(m_title, &QLineEdit::textChanged, this, &TrackedTaskEditor::refresh);
    connect(&controller, &TaskMonitorController::changed, this, &TrackedTaskEditor::refresh);
    // The controller may have no keep-awake sessions; refresh makes the same null check.
    if (KeepAwakeSessions* awake = controller.awake())
        connect(awake, &KeepAwakeSessions::changed, this, &TrackedTaskEditor::refresh);
    // Sets the first state, since no signal has reached refresh yet: with an empty name, Start
    // Tracking begins disabled.
    refresh();
    m_title->setFocus();
}

void TrackedTaskEditor::refresh() {
    const KeepAwakeSessions* awake = m_controller.awake();
    // Disabling the box does not clear its tick, so a request made earlier is still passed to
    // startTask.
    const bool canAwake = awake && awake->canStartSession();
    m_keepAwake->setEnabled(canAwake);
    m_awakeHint->setVisible(!canAwake);
    // Only a blank name is caught here; length and other limits are left to startTask, whose
    // message is then shown.
    m_start->setEnabled(m_controller.isEnabled() && !m_title->text().trimmed().isEmpty());
    m_codexLink->setVisible(TrackedTaskKind(m_kind->currentData().toInt()) == TrackedTaskKind::codex);
    // Comes last, because showing or hiding the hint and the link field changes the height needed.
    fitHeight();
}

void TrackedTaskEditor::fitHeight() {
    // A window's size is settled before its wrapping texts know their width: ask for the height of
    // every line at the sheet's one width.
    layout()->activate();
    // The height for the fixed width of 520 counts wrapped lines, which a plain size hint may not.
    // Fixing the height again replaces the previous value, so the dialog can shrink as well as
    // grow.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    setFixedHeight(height);
}

// isHidden reflects the label's own setting. isVisible would also be false whenever the dialog
// itself is not on screen.
QString TrackedTaskEditor::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

bool TrackedTaskEditor::showsAwakeHint() const { return !m_awakeHint->isHidden(); }

void TrackedTaskEditor::startTracking() {
    // Repeats the button's condition for calls that do not come from a click.
    if (!m_start->isEnabled())
        return;
    const TrackedTaskKind kind = TrackedTaskKind(m_kind->currentData().toInt());
    // The name goes over untrimmed. A link typed before switching away from Codex stays in its
    // hidden field, so it is replaced by an empty string for other kinds.
    const auto started = m_controller.startTask(m_title->text(), kind, TrackedTask::Reporter::manual, m_minutes->value(),
                                                m_keepAwake->isChecked(),
                                                kind == TrackedTaskKind::codex ? m_codexLink->text() : QString());
    if (!started) {
        // The input is kept for another try, and the height is refitted because the message adds
        // lines.
        m_error->setText(started.error());
        m_error->show();
        fitHeight();
        return;
    }
    // Calling an empty std::function throws, hence the test. The task already exists at this
    // point, and the callback runs while the dialog is still open.
    if (m_onCreated)
        m_onCreated(*started);
    accept();
}

} // namespace talvorn
