#pragma once

#include "TALVORN/maintenance/onboarding/TourLoop.h"
#include "TALVORN/maintenance/onboarding/TourScene.h"

#include <QColor>
#include <QRectF>
#include <chrono>
#include <optional>

namespace talvorn {

// Window snapping at work: a little desktop on which two floating windows snap to the left and right
// halves, a snap zone lighting up where each lands, then float again. Five phases of 1.1 seconds; with
// reduce motion on it shows both windows snapped, without a zone.
class WindowsScene final : public TourScene {
    Q_OBJECT
public:
    static constexpr QSizeF desk{348, 254};
    static constexpr std::chrono::milliseconds interval{1100};

    enum class Zone { left, right };
    // What one phase shows, in the desk's own coordinates.
    struct Layout {
        std::optional<Zone> zone;
        QRectF notes;
        QRectF browser;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    static Layout layout(int phase);
    static QRectF zoneFrame(Zone zone);

    explicit WindowsScene(QObject* parent = nullptr);

    TourLoop& loop() { return m_loop; }

    void paint(QPainter& painter, bool reduceMotion) const override;
    void setShown(bool shown, bool reduceMotion) override;

private:
    TourLoop m_loop{5, interval, 3};
};

} // namespace talvorn
