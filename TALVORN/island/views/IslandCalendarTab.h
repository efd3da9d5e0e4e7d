#pragma once

#include "TALVORN/island/sources/IslandCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class IslandEmptyCard;

// The open island's Today page: the next events of today and tomorrow, a Join button on those with a
// meeting link, the reminders that are due with a button that marks one done, and a card asking for
// the calendar where it is not yet read. It shows what its feed publishes (`follow`); captions are reckoned from
// the moment the page last came into view.
class IslandCalendarTab final : public QWidget {
public:
    using Access = IslandCalendar::Access;
    using Event = IslandCalendar::Event;
    using Reminder = IslandCalendar::Reminder;
    struct State {
        Access access = Access::notAsked;
        Access reminderAccess = Access::notAsked;
        QList<Event> events;
        QList<Reminder> reminders;
        // Why the last "Mark as done" changed nothing.
        QString markIssue;
        friend bool operator==(const State&, const State&) = default;
    };
    // What the feed publishes now.
    static State stateOf(const IslandCalendar& calendar);
    struct Actions {
        // The page came into view at this time: the feed reads again.
        std::function<void(const QDateTime&)> refresh = {};
        std::function<void()> requestEventAccess = {};
        std::function<void()> requestReminderAccess = {};
        // Where calendar reading is switched back on.
        std::function<void()> openSettings = {};
        std::function<void(const Reminder&)> markDone = {};
        // Opens a meeting link with the desktop's handler for it.
        std::function<void(const QUrl&)> openLink = {};
        // Collapses the island.
        std::function<void()> close = {};
    };

    // "All day", "Tomorrow", "Now", "In 5 min", "14:30" or "Tomorrow 9:00", from `now`.
    static QString timeText(const Event& event, const QDateTime& now, const QLocale& locale = QLocale());
    // "Today", "Late", "Late · 9:00" or "16:00", from `now`.
    static QString dueText(const Reminder& reminder, const QDateTime& now, const QLocale& locale = QLocale());
    // How many events are listed: 6, or 4 while reminders are listed too.
    static qsizetype shownEvents(const State& state);

    IslandCalendarTab(Actions actions, QWidget* parent = nullptr);
    void setState(const State& state);
    // Shows the feed's state from now on and reads it each time the page comes into view; the Actions'
    // refresh, access requests and marks go to the feed unless they were given.
    void follow(IslandCalendar& calendar);
    const State& state() const { return m_state; }
    // The time the captions are reckoned from.
    const QDateTime& now() const { return m_now; }
    void setNow(const QDateTime& now);
    // The rows and cards shown now, top to bottom, for tests.
    QList<QWidget*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void fill();

    Actions m_actions;
    State m_state;
    QDateTime m_now;
    QVBoxLayout* m_column;
};

} // namespace talvorn
