#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;

namespace talvorn {

class DSChip;
class TileHeader;
class TimerController;
class TimerFace;

// The Timer control tile: with nothing running, chips that start five or twenty-five minutes or a
// focus run; while a timer runs, only its compact face, redrawn every second. Main thread only.
class TimerTile final : public QWidget {
    Q_OBJECT

public:
    explicit TimerTile(TimerController& timer, QWidget* parent = nullptr);

    QString subtitle() const;
    QList<DSChip*> chips() const { return m_chips; }
    TimerFace* face() const { return m_face; }

private:
    void refresh();

    QPointer<TimerController> m_timer;
    TileHeader* m_header;
    QWidget* m_chipRow;
    QList<DSChip*> m_chips;
    TimerFace* m_face;
    QTimer* m_tick;
};

} // namespace talvorn
