#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace talvorn {

// Tells a screen reader of a result that appears away from the focus (history switched on, a copy that
// failed, a job done), as desktops' notifications are told: each window has one accessible notification
// whose name is the last result told, shown anew for each. Qt's bridge speaks no alert of its own, and a
// reader says nothing of a label it does not focus. Main thread.
//
// A view keeps one per place where results appear, so that a result is told once, when it first
// appears, and not again each time the view is refreshed.
class KitAnnouncement final {
public:
    // Tells `message` when it differs from the one this announcement told last; no message (or an empty
    // one) tells nothing and lets the same result be told again when it comes back.
    void tell(QWidget* from, const std::optional<QString>& message);

    // Tells `message` from `from`'s window now, whatever was told before. Nothing when `from` is null or
    // its window is not shown.
    static void announce(QWidget* from, const QString& message);
    // The notification that `window` tells its results with; null until one was told there.
    static QWidget* announcer(const QWidget* window);

private:
    QString m_told;
};

} // namespace talvorn
