#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace talvorn {

// The welcome slide's emblem: the application's mark on a gradient tile that bobs gently, circled by a
// ring of the tools' badges turning once every 70 seconds. It moves for `motionLength` on screen and
// then comes to rest where it is, and never moves while hidden: a slide read at leisure costs no
// drawing. With reduce motion on it stands still, the tile resting a little low. Hidden from
// assistive technologies.
class WelcomeHero final : public QWidget {
public:
    // The ring's own size, and the whole drawing's with the badges that stand out over it; a smaller
    // frame draws it all scaled down.
    static constexpr QSize side{270, 270};
    static constexpr QSize drawing{314, 314};
    static constexpr int turnMilliseconds = 70'000;
    static constexpr int floatMilliseconds = 2'600;
    // Three bobs of the tile.
    static constexpr std::chrono::milliseconds motionLength{3 * 2 * floatMilliseconds};

    struct Badge {
        QString symbol;
        QColor color;
    };
    static const QList<Badge>& badges();
    // Where badge `index` of `count` stands, as an offset from the centre, with the ring turned by
    // `turn` (0 to 1 of a revolution, clockwise): badge 0 to the right, the rest running clockwise.
    static QPointF badgeOffset(int index, int count, qreal turn);

    // `reduceMotion` is asked once, when the hero first comes on screen.
    explicit WelcomeHero(std::function<bool()> reduceMotion, QSize frame = drawing, QWidget* parent = nullptr,
                         std::chrono::milliseconds motion = motionLength);

    qreal turn() const { return m_turn; }
    // The tile's offset from the centre, from +5 (low) to -5 (lifted).
    qreal tileOffset() const { return m_tileOffset; }
    bool isMoving() const { return m_turning.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override { return drawing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void comeToRest();

    std::function<bool()> m_reduceMotion;
    bool m_started = false;
    qreal m_turn = 0;
    qreal m_tileOffset = 5;
    QVariantAnimation m_turning;
    QVariantAnimation m_floating;
    // What is left of the time it may move, counted only while on screen.
    std::chrono::milliseconds m_motionLeft;
    QElapsedTimer m_shown;
    QTimer m_rest;
};

} // namespace talvorn
