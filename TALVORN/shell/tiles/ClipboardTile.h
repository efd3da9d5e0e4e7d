#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace talvorn {

class ClipboardController;
class DSChip;
class TileHeader;

// The Clipboard control tile: whether history is on, how much it holds and how new the last copy is,
// with one chip that turns history on or puts the copy before the newest back on the clipboard. Holds
// no state; the controller reports its own failures. Main thread only.
class ClipboardTile final : public QWidget {
    Q_OBJECT

public:
    // One copy as the tile needs it.
    struct Copy {
        QUuid id;
        QDateTime createdAt;
    };
    struct State {
        bool monitoring = false;
        bool ready = false;
        QList<Copy> copies;
        // Capture stopped by itself: the saved history could not be read and waits for the user on
        // the Clipboard page. Not the user's "off", so the tile never says so.
        bool paused = false;
    };
    enum class Chip { none, turnOn, previous };

    // `now` is the clock the relative times are read against. Without a controller the tile reads as off
    // and offers nothing.
    ClipboardTile(ClipboardController* clipboard, bool compact, std::function<QDateTime()> now,
                  QWidget* parent = nullptr);

    // The copies newest first.
    static QList<Copy> newestFirst(QList<Copy> copies);
    static QString statusText(const State& state, bool compact, const QDateTime& now);
    static Chip chip(const State& state);
    // A short distance in the past with abbreviated units ("now", "5 min ago", "3 hr ago"), older ones by
    // name ("yesterday") or in days, weeks, months and years.
    static QString relativeDate(const QDateTime& date, const QDateTime& now);

    void showState(const State& state);
    QString status() const;
    // The chip shown; null when none is.
    QAbstractButton* shownChip() const;

private:
    void refresh();
    void copyPrevious();

    QPointer<ClipboardController> m_clipboard;
    bool m_compact;
    std::function<QDateTime()> m_now;
    TileHeader* m_header;
    DSChip* m_turnOn;
    DSChip* m_previous;
    State m_state;
};

} // namespace talvorn
