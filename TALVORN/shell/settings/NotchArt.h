#pragma once

#include "TALVORN/shell/entry/ContinuousTimer.h"

#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

namespace talvorn {

// The small animated picture of a notch choice: the top of a screen with its menu bar and a notch
// island under a pointer. While active it opens the island into a little activity (an app square and
// two text bars) and closes it again, over and over: closed 1.2 seconds, open 2.2 seconds, each change
// on a spring (response 0.45 s, damping 0.72). The `click` kind also draws a click ring at the
// pointer while the island is closed. Inactive, hidden, or with reduce motion on (read when the cycle
// starts), the island stays closed and still. 46 points high, as wide as offered, hidden from
// assistive technologies (purely decorative). Main thread only.
class NotchArt final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { hover, click };

    static constexpr int pictureHeight = 46;
    static constexpr int closedMs = 1200;
    static constexpr int openMs = 2200;
    static constexpr double springResponse = 0.45;
    static constexpr double springDamping = 0.72;

    // `timer`: the cycle's clock; the boot clock when none is given.
    NotchArt(Kind kind, bool active, QWidget* parent = nullptr, std::unique_ptr<ContinuousTimer> timer = {});
    ~NotchArt() override;

    Kind kind() const { return m_kind; }
    bool isActive() const { return m_active; }
    // Starts the cycle afresh (or stops it) when the value changes; the island closes first.
    void setActive(bool active);
    // Whether the island is open or heading open.
    bool isOpen() const { return m_open; }
    // How far the drawn island is from closed (0) to open (1); the spring passes 1 briefly.
    qreal openness() const { return m_openness; }
    // The island's size at an openness: 34 × 9 closed, 80 × 36 open.
    static QSizeF islandSize(qreal openness);
    // The change of openness under way; tests drive it through setCurrentTime.
    QVariantAnimation& motion() { return m_motion; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The cycle's task: runs while shown, afresh whenever `active` changes.
    void restartCycle();
    void stopCycle();
    void waitThenOpen(quint64 task);
    void setOpen(bool open);

    Kind m_kind;
    bool m_active;
    std::unique_ptr<ContinuousTimer> m_timer;
    // A deadline of an earlier task may still fire; it finds its number stale and does nothing.
    quint64 m_task = 0;
    bool m_open = false;
    qreal m_openness = 0;
    qreal m_motionFrom = 0;
    QVariantAnimation m_motion;
};

} // namespace talvorn
