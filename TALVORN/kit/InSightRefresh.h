#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace talvorn {

// Brings a view up to date only when some of it can be seen. A live page asks every second; a card
// scrolled out of its viewport, hidden, or covered whole by a sheet (which turns its updates off) would
// otherwise lay out and shape new text nobody sees. The refresh that was asked for meanwhile runs once,
// as the view comes back into sight: scrolled to, shown or its window resized, before it is drawn;
// drawn again once its updates are back on, just after that pass. A view whose window is not on screen
// is refreshed at once: it may be grabbed or read, and it is not a live page.
class InSightRefresh final : public QObject {
public:
    // `refresh` reads what it shows when it runs, not when it was asked for.
    InSightRefresh(QWidget& view, std::function<void()> refresh);

    // Refreshes now when the view is in sight, else once it comes into sight.
    void request();
    // Runs a refresh that waits, now: for those that read what the view shows.
    void flush();
    bool isPending() const { return m_pending; }

    // Whether any of the widget lies within its window, with every widget between them shown and its
    // updates on. Only the widgets' rectangles count: other windows over it are not known.
    static bool inSight(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    bool runsAtOnce() const;

    QWidget& m_view;
    std::function<void()> m_refresh;
    bool m_pending = false;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace talvorn
