#pragma once

#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/TourScene.h"

namespace talvorn {

// The notch island at work: the top of a screen with its panel, and an island under it that grows
// into a little activity (a cover and two text bars) and shrinks back, every 1.6 seconds. With reduce
// motion on it stays open and still.
class NotchScene final : public TourScene {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds cycle{1600};

    explicit NotchScene(QObject* parent = nullptr);

    // Whether the island is open in the phase shown.
    bool isOpen(bool reduceMotion) const { return m_loop.shownPhase(reduceMotion) == 1; }
    TourLoop& loop() { return m_loop; }

    void paint(QPainter& painter, bool reduceMotion) const override;
    void setShown(bool shown, bool reduceMotion) override;

private:
    // Phase 0 closed, phase 1 open (the still one).
    TourLoop m_loop{2, cycle, 1};
};

} // namespace talvorn
