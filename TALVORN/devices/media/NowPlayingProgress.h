#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace talvorn {

class MediaControlsController;

// The position bar of what plays, with the elapsed and the remaining time, refreshed once a second from
// the last reading; dragging (or a click) seeks when released, and Left and Right move 10 seconds.
// Takes no space unless the item has a duration.
class NowPlayingProgress final : public QWidget {
    Q_OBJECT
public:
    NowPlayingProgress(MediaControlsController& media, QColor tint, bool compact, QWidget* parent = nullptr);

    // What the row shows now: the dragged position, else the live one.
    double shownPosition() const;
    std::optional<double> scrubbing() const { return m_scrubbing; }
    QString elapsedText() const;
    QString remainingText() const;
    // The filled part of the bar, 0 to 1.
    double fraction() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    QRectF barRect() const;
    void scrubTo(qreal x);
    std::optional<double> duration() const;

    MediaControlsController& m_media;
    QColor m_tint;
    bool m_compact;
    std::optional<double> m_scrubbing;
    QTimer m_tick;
};

} // namespace talvorn
