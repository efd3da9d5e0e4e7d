#pragma once

#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"

#include <QWidget>

class QLabel;
class QTimeEdit;
class QToolButton;

namespace talvorn {

// Edits one weekly window: the days, from Monday to Sunday, and the start and end times. Every change
// is reported through scheduleChanged with the edited value; what it means is for the owner to judge.
// Main thread only.
class KeepAwakeScheduleEditor final : public QWidget {
    Q_OBJECT

public:
    explicit KeepAwakeScheduleEditor(KeepAwakeSchedule schedule, QWidget* parent = nullptr);

    const KeepAwakeSchedule& schedule() const { return m_schedule; }
    // Sets the value as the owner holds it; no signal.
    void setSchedule(const KeepAwakeSchedule& schedule);

    // The day buttons, Monday first, and the two times, for the owner's layout and for tests.
    QToolButton* dayButton(int weekday) const;
    QTimeEdit* startEdit() const { return m_start; }
    QTimeEdit* endEdit() const { return m_end; }

signals:
    void scheduleChanged();

private:
    void fill();
    void edited();

    KeepAwakeSchedule m_schedule;
    bool m_showing = false;
    QList<QToolButton*> m_days;
    QTimeEdit* m_start;
    QTimeEdit* m_end;
    QLabel* m_summary;
    // What an overnight window means, or which clock the window keeps; then how clock changes count.
    QLabel* m_note;
    QLabel* m_clockNote;

public:
    QLabel* note() const { return m_note; }
    QLabel* clockNote() const { return m_clockNote; }
};

} // namespace talvorn
