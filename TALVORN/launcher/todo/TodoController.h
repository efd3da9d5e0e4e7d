#pragma once

#include "TALVORN/launcher/todo/TodoCalendar.h"
#include "TALVORN/launcher/todo/TodoModel.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class NotificationScheduler;
class Notifications;
} // namespace platform

// The one owner of the user's to-dos: loads the library from the defaults, applies every change,
// saves after each, keeps a minute clock for sections and due labels, and keeps the pending reminders
// in step with the library. Main thread.
class TodoController final : public QObject {
    Q_OBJECT

public:
    using Group = TodoGroup;

    struct Filter {
        enum class Kind { list, tag, all };
        Kind kind = Kind::all;
        QUuid list;
        QString tag;
        static Filter all() { return {}; }
        static Filter ofList(const QUuid& id) { return {Kind::list, id, {}}; }
        static Filter ofTag(const QString& tag) { return {Kind::tag, {}, tag}; }
        bool operator==(const Filter&) const = default;
    };

    static const QString libraryKey;
    static const QString remindersKey;
    static constexpr qsizetype itemLimit = 2000;
    static constexpr qsizetype listLimit = 20;
    static constexpr qsizetype reminderLimit = 60;
    static constexpr int reminderDelayMs = 400;
    static const QString reminderPrefix;

    struct Dependencies {
        platform::Defaults& defaults;
        // Null: reminders are kept nowhere (a session without the scheduler).
        platform::NotificationScheduler* scheduler = nullptr;
        // Null: the service is taken as answering.
        platform::Notifications* notifications = nullptr;
        // The wall clock when empty.
        std::function<QDateTime()> now = {};
        TodoCalendar calendar = TodoCalendar();
    };

    explicit TodoController(Dependencies dependencies, QObject* parent = nullptr);

    const TodoLibrary& library() const { return m_library; }
    bool remindersOn() const { return m_remindersOn; }
    QDateTime now() const { return m_published; }
    Filter filter() const { return m_filter; }
    void setFilter(const Filter& filter);
    const QList<TodoItem>& removed() const { return m_removed; }
    const std::optional<QString>& message() const { return m_message; }
    const TodoCalendar& calendar() const { return m_calendar; }
    // The current moment, as the parser and completions read it (not the published minute).
    QDateTime currentDate() const { return m_now(); }

    std::optional<TodoItem> add(const QString& text, const std::optional<QUuid>& list = std::nullopt);
    void toggle(const QUuid& id);
    void update(TodoItem edited);
    void remove(const QSet<QUuid>& ids);
    void undoRemove();
    void clearDone();
    void addList(const QString& name);
    void removeList(const QUuid& id);
    void setRemindersOn(bool on);

    QList<TodoItem> openItems() const;
    QList<TodoItem> todayItems() const;
    QStringList allTags() const;
    std::optional<TodoList> list(const QUuid& id) const;
    QList<Group> groups(const Filter& filter) const;
    static void sortItems(QList<TodoItem>& items);

    // Refreshes the published minute at once (the clock does it every 60 seconds).
    void tick();

Q_SIGNALS:
    // Every published change, the minute tick included.
    void changed();

private:
    void load();
    void commit(const std::function<void(TodoLibrary&)>& change);
    std::optional<QUuid> listNamed(const QString& name) const;
    void scheduleReminders();
    void passReminders();
    void setMessage(std::optional<QString> message);

    platform::Defaults& m_defaults;
    platform::NotificationScheduler* m_scheduler;
    platform::Notifications* m_notifications;
    std::function<QDateTime()> m_now;
    TodoCalendar m_calendar;

    TodoLibrary m_library;
    bool m_remindersOn = false;
    QDateTime m_published;
    Filter m_filter;
    QList<TodoItem> m_removed;
    std::optional<QString> m_message;
    QTimer m_clock;
    // Restarted by every request, so only the newest of a burst runs and a superseded pass never does.
    QTimer m_scheduling;
    bool m_touchedReminders = false;
    // What was stored but could not be read whole; kept aside before the first write replaces it.
    std::optional<QVariant> m_unreadStored;
};

} // namespace talvorn
