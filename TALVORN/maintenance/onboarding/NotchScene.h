#pragma once

#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/TourScene.h"

#include <QPointF>
#include <chrono>

namespace talvorn {

// The notch island at work: the top of a screen with its panel, a pointer rising onto the notch, the
// island opening under it into music and quick controls, staying a moment, then closing while the
// pointer leaves, five phases of 1.2 seconds. With reduce motion on it shows the open island with the
// pointer in it.
class NotchScene final : public TourScene {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds cycle{1200};

    // What one phase shows: whether the island is open, and the pointer's offset from the top centre
    // and whether it shows.
    struct Look {
        bool open = false;
        QPointF pointer;
        bool pointerShown = true;
        friend bool operator==(const Look&, const Look&) = default;
    };
    static Look look(int phase);

    explicit NotchScene(QObject* parent = nullptr);

    // Whether the island is open in the phase shown.
    bool isOpen(bool reduceMotion) const { return look(m_loop.shownPhase(reduceMotion)).open; }
    TourLoop& loop() { return m_loop; }

    void paint(QPainter& painter, bool reduceMotion) const override;
    void setShown(bool shown, bool reduceMotion) override;

private:
    TourLoop m_loop{5, cycle, 3};
};

} // namespace talvorn
