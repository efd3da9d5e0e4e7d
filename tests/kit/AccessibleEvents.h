#pragma once

#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QAccessible>
#include <QObject>
#include <vector>

namespace talvorn::testing {

// Records what the widgets tell assistive technologies while it lives. Qt itself drops every event
// before any handler while no bridge is active (always so on the offscreen platform), so it listens
// where the kit sends them.
class AccessibleEvents final {
public:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        int child;
        // For a state change: whether it was the selected, the focused or the checked state that changed.
        bool selected;
        bool focused;
        bool checked;
    };

    AccessibleEvents() {
        KitAccessibleEvents::setListener([this](QAccessibleEvent& event) { record(event); });
    }
    ~AccessibleEvents() { KitAccessibleEvents::setListener({}); }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    void clear() { events.clear(); }
    // Whether an event of `type` was sent for `object` (and `child`, unless -2: any child).
    bool has(QAccessible::Event type, const QObject* object, int child = -2) const {
        for (const Event& event : events) {
            if (event.type == type && event.object == object && (child == -2 || event.child == child))
                return true;
        }
        return false;
    }
    bool selectedChanged(const QObject* object, int child = -1) const {
        for (const Event& event : events) {
            if (event.type == QAccessible::StateChanged && event.object == object && event.child == child &&
                event.selected)
                return true;
        }
        return false;
    }
    bool checkedChanged(const QObject* object) const {
        for (const Event& event : events) {
            if (event.type == QAccessible::StateChanged && event.object == object && event.checked)
                return true;
        }
        return false;
    }
    qsizetype count(QAccessible::Event type) const {
        qsizetype n = 0;
        for (const Event& event : events)
            n += event.type == type ? 1 : 0;
        return n;
    }

    std::vector<Event> events;

private:
    void record(QAccessibleEvent& event) {
        bool selected = false;
        bool focused = false;
        bool checked = false;
        if (event.type() == QAccessible::StateChanged) {
            const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
            selected = changed.selected;
            focused = changed.focused;
            checked = changed.checked;
        }
        events.push_back({event.type(), event.object(), event.child(), selected, focused, checked});
    }
};

} // namespace talvorn::testing
