/*
 * Edits a weekly schedule through day buttons and two time fields, and keeps the result in one
 * working copy. A user's change goes from the control into that copy, then into the summary and
 * the note, and is announced last. In the other direction, fill() copies the schedule into the
 * controls with a flag raised, so that their signals are not taken for edits.
 */
#include "TALVORN/power/ruleviews/KeepAwakeScheduleEditor.h"
#include "TALVORN/kit/KitFont.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>

namespace talvorn {
namespace {

// Monday first, as the summary lists them; 1 is Sunday.
constexpr int dayOrder[] = {2, 3, 4, 5, 6, 7, 1};

// Takes 1 for Sunday to 7 for Saturday; the value is not checked and indexes the table directly.
QString dayName(int weekday) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(names[weekday - 1]);
}

// Minutes are counted from midnight: 1350 becomes 22:30. Values outside the day are clamped, so
// 1440 shows as 23:59 and -5 as 00:00, where an unclamped value would give an invalid time.
QTime timeOf(int minute) {
    return QTime(qBound(0, minute, 1439) / 60, qBound(0, minute, 1439) % 60);
}

int minuteOf(const QTime& time) {
    return time.hour() * 60 + time.minute();
}

// An end before the start means the interval crosses midnight: 1320 to 360 runs from 22:00 to
// 06:00. Equal times get the second note.
QString noteFor(const KeepAwakeSchedule& schedule) {
    return schedule.endMinute < schedule.startMinute
               ? QStringLiteral("Ends the following day. Selected weekdays refer to the start of the interval.")
               : QStringLiteral("Uses your computer\u2019s current time zone. TALVORN must be running at the start of "
                                "the interval.");
}

} // namespace

KeepAwakeScheduleEditor::KeepAwakeScheduleEditor(KeepAwakeSchedule schedule, QWidget* parent)
    : QWidget(parent)
    , m_schedule(std::move(schedule))
    , m_start(new QTimeEdit(this))
    , m_end(new QTimeEdit(this))
    , m_summary(new QLabel(this))
    , m_note(new QLabel(this))
    , m_clockNote(new QLabel(this)) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);

    auto* days = new QHBoxLayout;
    days->setSpacing(4);
    for (int weekday : dayOrder) {
        auto* day = new QToolButton(this);
        day->setText(dayName(weekday));
        day->setCheckable(true);
        day->setAccessibleName(dayName(weekday));
        days->addWidget(day);
        // The buttons are appended in the order of dayOrder, and both fill() and dayButton() rely
        // on the two indexes matching.
        m_days.append(day);
        connect(day, &QToolButton::toggled, this, [this, weekday](bool on) {
            // Setting a button from code also emits this signal; without the test, showing a
            // schedule would be reported as an edit.
            if (m_showing)
                return;
            if (on)
                m_schedule.weekdays.insert(weekday);
            else
                m_schedule.weekdays.remove(weekday);
            edited();
        });
    }
    days->addStretch();
    form->addRow(tr("Days"), days);

    for (QTimeEdit* edit : {m_start, m_end}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        // Stepping up from the last hour continues at 00 instead of stopping.
        edit->setWrapping(true);
    }
    m_start->setAccessibleName(tr("Start"));
    m_end->setAccessibleName(tr("End"));
    form->addRow(tr("Start"), m_start);
    form->addRow(tr("End"), m_end);
    connect(m_start, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (m_showing)
            return;
        m_schedule.startMinute = minuteOf(time);
        edited();
    });
    connect(m_end, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (m_showing)
            return;
        m_schedule.endMinute = minuteOf(time);
        edited();
    });

    m_summary->setWordWrap(true);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(m_summary);
    m_note->setObjectName(QStringLiteral("scheduleNote"));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(m_note);
    m_clockNote->setObjectName(QStringLiteral("clockNote"));
    m_clockNote->setWordWrap(true);
    m_clockNote->setForegroundRole(QPalette::PlaceholderText);
    m_clockNote->setFont(KitFont::make(11, QFont::Normal));
    m_clockNote->setText(QStringLiteral("Clock or time-zone changes end automatic sessions and wait for the next "
                                        "occurrence. During daylight-saving changes, missing times move forward and "
                                        "repeated times run only once."));
    form->addRow(m_clockNote);
    fill();
}

// Replaces the working copy without emitting scheduleChanged, so a caller that reacts to that
// signal can use this without a loop.
void KeepAwakeScheduleEditor::setSchedule(const KeepAwakeSchedule& schedule) {
    m_schedule = schedule;
    fill();
}

QToolButton* KeepAwakeScheduleEditor::dayButton(int weekday) const {
    for (qsizetype index = 0; index < m_days.size(); ++index) {
        if (dayOrder[index] == weekday)
            return m_days.at(index);
    }
    // Reached for a weekday outside 1 to 7.
    return nullptr;
}

void KeepAwakeScheduleEditor::fill() {
    // The flag covers all the setters below. It also protects the copy: a start of 1500 is shown
    // as 23:59 but stays 1500 until the user changes that field.
    m_showing = true;
    for (qsizetype index = 0; index < m_days.size(); ++index)
        m_days.at(index)->setChecked(m_schedule.weekdays.contains(dayOrder[index]));
    m_start->setTime(timeOf(m_schedule.startMinute));
    m_end->setTime(timeOf(m_schedule.endMinute));
    m_summary->setText(m_schedule.summary());
    m_note->setText(noteFor(m_schedule));
    m_showing = false;
}

// The controls already show the new value, so only the texts are refreshed, and this happens
// before listeners are told.
void KeepAwakeScheduleEditor::edited() {
    m_summary->setText(m_schedule.summary());
    m_note->setText(noteFor(m_schedule));
    emit scheduleChanged();
}

} // namespace talvorn
