/*
 * Shows a set of system conditions as editable rows and keeps the edited value in m_conditions.
 * m_rows and m_conditions.predicates run in parallel: the row at an index edits the predicate at
 * that index, so a change to one list needs the same change to the other. A row's editor holds its
 * own copy of the predicate, and the handler connected in makeRow copies it back and emits
 * conditionsChanged. The schedule is optional, and its editor exists only while one is set. Adding
 * or removing a row has to end in updateButtons, which fits the buttons to the new count.
 */
#include "TALVORN/power/ruleviews/AwakeSystemConditionsEditor.h"

#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/power/ruleviews/AwakePredicateEditor.h"
#include "TALVORN/power/ruleviews/KeepAwakeScheduleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

// The icon is drawn in the widget's button text colour and at its pixel ratio as they are at the
// time of the call.
QIcon symbol(const QString& name, const QWidget& widget) {
    return QIcon(KitSymbols::pixmap(name, 16, widget.palette().color(QPalette::ButtonText),
                                    widget.devicePixelRatioF()));
}

} // namespace

AwakeSystemConditionsEditor::AwakeSystemConditionsEditor(AwakeSystemConditions conditions,
                                                         KeepAwakeRuleSources sources, QWidget* parent)
    : QWidget(parent)
    , m_conditions(std::move(conditions))
    , m_sources(std::move(sources))
    , m_scheduled(new QCheckBox(tr("Only during a schedule"), this))
    , m_scheduleSlot(new QVBoxLayout)
    , m_mode(new QComboBox(this))
    , m_rowsLayout(new QVBoxLayout)
    , m_add(new QPushButton(tr("Add Condition"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The controls take their starting values before their signals are connected below, so opening
    // the editor reports no change.
    m_scheduled->setChecked(m_conditions.schedule.has_value());
    column->addWidget(m_scheduled);
    m_scheduleSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_scheduleSlot);

    auto* match = new QFormLayout;
    match->setContentsMargins(0, 0, 0, 0);
    m_mode->addItems({tr("All Conditions"), tr("Any Condition")});
    m_mode->setAccessibleName(tr("Match"));
    m_mode->setCurrentIndex(m_conditions.mode == AwakeSystemConditions::Mode::all ? 0 : 1);
    match->addRow(tr("Match"), m_mode);
    column->addLayout(match);

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(16);
    column->addLayout(m_rowsLayout);
    // makeRow only builds a row; its caller lists and places it. Going through the predicates in
    // order gives row and predicate the same index.
    for (const AwakePredicate& predicate : m_conditions.predicates) {
        m_rows.append(makeRow(predicate));
        m_rowsLayout->addWidget(m_rows.last().widget);
    }

    m_add->setIcon(symbol(QStringLiteral("plus"), *this));
    // Push buttons in a dialog are auto-default, so Enter could press this one instead of the
    // dialog's own default button.
    m_add->setAutoDefault(false);
    column->addWidget(m_add, 0, Qt::AlignLeft);

    auto* note =
        new QLabel(tr("Device, network, CPU and idle conditions are checked every 10 seconds while rules "
                      "are enabled. CPU needs two measurements. Unavailable data cannot start a session. "
                      "Local IP matching does not send network requests."),
                   this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    QFont font = note->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    note->setFont(font);
    column->addWidget(note);

    connect(m_scheduled, &QCheckBox::toggled, this, &AwakeSystemConditionsEditor::setScheduled);
    // activated fires only for a choice by the user, so setMode can set the index itself without
    // being called again.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        setMode(index == 0 ? AwakeSystemConditions::Mode::all : AwakeSystemConditions::Mode::any);
    });
    connect(m_add, &QPushButton::clicked, this, &AwakeSystemConditionsEditor::addCondition);

    showSchedule();
    updateButtons();
}

void AwakeSystemConditionsEditor::addCondition() {
    AwakePredicate predicate;
    predicate.kind = AwakePredicateKind::externalPower;
    predicate.value.clear();
    predicate.threshold = 50;
    predicate.flag = true;
    m_conditions.predicates.append(predicate);
    m_rows.append(makeRow(predicate));
    m_rowsLayout->addWidget(m_rows.last().widget);
    // A row that joins a shown editor stays hidden until told otherwise.
    m_rows.last().widget->show();
    updateButtons();
    emit conditionsChanged();
}

void AwakeSystemConditionsEditor::removeCondition(const QUuid& id) {
    // Runs backwards because removeAt moves the later entries down; a forward loop would step over
    // the entry after a removed one. The id may be a reference into the row's own editor, which
    // stays alive through the loop because deleteLater waits for the event loop.
    for (qsizetype index = m_conditions.predicates.size() - 1; index >= 0; --index) {
        if (m_conditions.predicates.at(index).id != id)
            continue;
        m_conditions.predicates.removeAt(index);
        const Row row = m_rows.takeAt(index);
        m_rowsLayout->removeWidget(row.widget);
        row.widget->hide();
        // The remove button that brought us here lives in the row: it goes on the next turn.
        row.widget->deleteLater();
    }
    updateButtons();
    emit conditionsChanged();
}

void AwakeSystemConditionsEditor::setScheduled(bool scheduled) {
    // Switching on what is already on keeps the times the user has edited and reports nothing.
    if (scheduled == m_conditions.schedule.has_value())
        return;
    // Days 2 to 6 are Monday to Friday; the times are minutes after midnight, 540 being 9 × 60 and
    // 1020 being 17 × 60.
    if (scheduled)
        m_conditions.schedule = KeepAwakeSchedule{{2, 3, 4, 5, 6}, 540, 1020};
    else
        m_conditions.schedule.reset();
    {
        // A call from code finds the box still in its old state. The blocker lets it catch up
        // without toggled calling this method a second time.
        const QSignalBlocker blocker(m_scheduled);
        m_scheduled->setChecked(scheduled);
    }
    showSchedule();
    emit conditionsChanged();
}

void AwakeSystemConditionsEditor::setMode(AwakeSystemConditions::Mode mode) {
    m_mode->setCurrentIndex(mode == AwakeSystemConditions::Mode::all ? 0 : 1);
    if (m_conditions.mode == mode)
        return;
    m_conditions.mode = mode;
    emit conditionsChanged();
}

AwakePredicateEditor* AwakeSystemConditionsEditor::predicateEditor(qsizetype index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).editor : nullptr;
}

QComboBox* AwakeSystemConditionsEditor::kindPicker(qsizetype index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).kind : nullptr;
}

QToolButton* AwakeSystemConditionsEditor::removeButton(qsizetype index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).remove : nullptr;
}

// The row widget is the parent of everything built here, so deleting it removes the picker, the
// button and the editor together.
AwakeSystemConditionsEditor::Row AwakeSystemConditionsEditor::makeRow(const AwakePredicate& predicate) {
    auto* widget = new QWidget(this);
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* label = new QLabel(tr("Condition"), widget);
    auto* kind = new QComboBox(widget);
    const QList<AwakePredicateKind> kinds = awakepredicatekind::all();
    for (AwakePredicateKind each : kinds)
        kind->addItem(awakepredicatekind::title(each));
    // A kind that is not in the list gives index -1, which leaves the picker with nothing
    // selected.
    kind->setCurrentIndex(int(kinds.indexOf(predicate.kind)));
    kind->setAccessibleName(tr("Condition"));
    label->setBuddy(kind);
    header->addWidget(label);
    header->addWidget(kind, 1);
    auto* remove = new QToolButton(widget);
    remove->setIcon(symbol(QStringLiteral("minus.circle"), *this));
    remove->setToolButtonStyle(Qt::ToolButtonIconOnly);
    remove->setToolTip(tr("Remove Condition"));
    remove->setAccessibleName(tr("Remove Condition"));
    header->addWidget(remove);
    stack->addLayout(header);

    auto* editor = new AwakePredicateEditor(predicate, m_sources, widget);
    stack->addWidget(editor);

    // activated also fires when the user picks the entry already shown. Without the comparison
    // that would reach kindChanged, which starts the value and threshold over. The lambda holds
    // the same list the picker was filled from, so the indexes agree.
    connect(kind, &QComboBox::activated, editor, [editor, kinds](int index) {
        if (index >= 0 && index < kinds.size() && kinds.at(index) != editor->predicate().kind)
            editor->kindChanged(kinds.at(index));
    });
    // The index is looked up at each signal, since removing an earlier row shifts this one. It is
    // -1 once the row has left m_rows and only waits for deletion.
    connect(editor, &AwakePredicateEditor::predicateChanged, this, [this, widget, editor] {
        const qsizetype index = indexOf(widget);
        if (index < 0)
            return;
        m_conditions.predicates[index] = editor->predicate();
        emit conditionsChanged();
    });
    connect(remove, &QToolButton::clicked, this, [this, editor] { removeCondition(editor->predicate().id); });
    return {widget, kind, remove, editor};
}

qsizetype AwakeSystemConditionsEditor::indexOf(const QWidget* row) const {
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        if (m_rows.at(index).widget == row)
            return index;
    }
    return -1;
}

void AwakeSystemConditionsEditor::showSchedule() {
    // The old editor is detached and hidden at once but deleted later, and the pointer is cleared
    // so that scheduleEditor() gives null when no schedule is set.
    if (m_scheduleEditor) {
        m_scheduleSlot->removeWidget(m_scheduleEditor);
        m_scheduleEditor->hide();
        m_scheduleEditor->deleteLater();
        m_scheduleEditor = nullptr;
    }
    if (!m_conditions.schedule)
        return;
    m_scheduleEditor = new KeepAwakeScheduleEditor(*m_conditions.schedule, this);
    m_scheduleSlot->addWidget(m_scheduleEditor);
    m_scheduleEditor->show();
    KeepAwakeScheduleEditor* editor = m_scheduleEditor;
    connect(editor, &KeepAwakeScheduleEditor::scheduleChanged, this, [this, editor] {
        // A replaced editor lives on until its deferred deletion; a signal from it must not bring
        // back a schedule that was switched off.
        if (editor != m_scheduleEditor)
            return;
        m_conditions.schedule = editor->schedule();
        emit conditionsChanged();
    });
}

void AwakeSystemConditionsEditor::updateButtons() {
    // With one row its remove button is disabled, with two or more each can go. Adding is possible
    // at seven conditions and stops at eight.
    for (const Row& row : m_rows)
        row.remove->setEnabled(m_rows.size() >= 2);
    m_add->setEnabled(m_conditions.predicates.size() <= mostConditions - 1);
}

} // namespace talvorn
