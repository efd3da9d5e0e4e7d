#pragma once

#include <QObject>
#include <QSizeF>

class QPainter;

namespace talvorn {

// A small animated miniature of a tool at work, drawn at its own size (402 × 382) into whatever
// frame shows it, which scales it. Main thread.
class TourScene : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF drawn{402, 382};

    using QObject::QObject;
    ~TourScene() override;

    // Draws the scene as it stands, in its own coordinates.
    virtual void paint(QPainter& painter, bool reduceMotion) const = 0;
    // Its frame came on screen or went away: the scene moves only while shown.
    virtual void setShown(bool shown, bool reduceMotion) = 0;

signals:
    // Something the scene draws changed.
    void changed();
};

} // namespace talvorn
