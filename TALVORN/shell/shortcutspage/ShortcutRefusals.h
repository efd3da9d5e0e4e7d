#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace talvorn {

class AppModel;

// The global shortcuts whose keys could not be had, gathered over every owner for the one line Home
// shows: which shortcut, who holds its keys where that is known, and what to do. Main thread only.
class ShortcutRefusals final {
public:
    struct Refusal {
        QString title;
        KeyboardShortcut shortcut;
        // Another action of TALVORN's own on the same keys, by its title; empty when another program
        // holds them (the X server does not say which).
        QString sameKeysAs;
        // Where its keys are chosen: the shortcuts page, or (the window switcher's and Keep Awake's,
        // which that page does not list) the tool's own.
        enum class Place { shortcutsPage, switcherSheet, keepAwakeOptions };
        Place place = Place::shortcutsPage;
        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    ShortcutRefusals() = delete;

    // The refused shortcuts of features that are on, in the shortcuts page's order, then the window
    // switcher's and Keep Awake's.
    static QList<Refusal> collect(AppModel& model);
    // Calls `changed` whenever what collect() answers or the manager's name may have changed, for as
    // long as `context` lives.
    static void observe(AppModel& model, QObject* context, const std::function<void()>& changed);
    // The sentence for `refusals` (none when empty): the first one named with its keys, how many more,
    // the holder, and the way out. `windowManager` is the running manager's name (empty: none says),
    // named as the likely holder, since on X11 it is the usual one.
    static QString sentence(const QList<Refusal>& refusals, const QString& windowManager);
};

} // namespace talvorn
