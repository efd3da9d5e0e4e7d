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
    // Tells `message` as `shower`, a widget that shows it, comes on screen: once while any shown widget of
    // the window shows it, so a page that makes its notice anew on each refresh tells it once, and again
    // once it has been gone from the window for `settle` and comes back (a retry that fails the same
    // way). Kit widgets that show a result (the status strip) call it from their showEvent.
    //
    // A showing is `anew` when the message answers the user asking again (a retry failing the same way
    // while its line still shows): it is told again, as a new result, though its words did not change.
    enum class Showing { whileShown, anew };
    static void tellShown(QWidget& shower, const QString& message, Showing showing = Showing::whileShown);
    static constexpr int settleMilliseconds = 500;
    // Shows `message` on a page's message line (a KitText or a QLabel), hidden when there is none, and
    // tells it as tellShown does: the one way a page shows a result or failure away from the focus.
    template <typename Line>
    static void showMessage(Line& line, const std::optional<QString>& message, Showing showing = Showing::whileShown) {
        line.setText(message.value_or(QString()));
        line.setVisible(message.has_value());
        if (message)
            tellShown(line, *message, showing);
    }

    // Tells `message`, a result that `control` shows as its name ("Copy" became "Copied"), unless the
    // control has the focus and was `renamed` to it just now: a reader speaks the focused control's new
    // name itself, and would hear the result twice. A result that left the name as it was (a second
    // copy) is told.
    static void tellUnlessFocused(QWidget& control, const QString& message, bool renamed = true);

    // The notification that `window` tells its results with; null until one was told there.
    static QWidget* announcer(const QWidget* window);

private:
    QString m_told;
};

} // namespace talvorn
