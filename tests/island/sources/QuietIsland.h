#pragma once

#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandDesktop.h"
#include "TALVORN/island/controller/IslandSurface.h"

namespace talvorn::testing {

// One built-in screen, the pointer far below the island, and a window that only remembers whether it
// shows: enough for the island to run and show notices.
class QuietDesktop final : public IslandDesktop {
public:
    QList<IslandScreen> screens() const override {
        return {{1, QStringLiteral("eDP-1"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1048)}};
    }
    QPointF pointerLocation() const override { return {200, 600}; }
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)>) override { return nullptr; }
};

class QuietSurface final : public IslandSurface {
public:
    void place(const QRectF&) override {}
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
    bool isVisible() const override { return visible; }
    void setInputRegion(const QList<QRectF>&) override {}
    void setOutline(const IslandOutline&) override {}
    void makeKey() override {}
    void resignKey() override {}
    bool isKey() const override { return false; }
    bool visible = false;
};

// The notch options of an island switched on for a display without a notch.
inline IslandNotchOptions runningIslandOptions() {
    IslandNotchOptions options;
    options.enabled = true;
    options.onDisplaysWithoutNotch = true;
    return options;
}

// What an island on the quiet desktop needs; a test adds the feeds it looks at.
inline IslandController::Dependencies quietIsland(platform::ContinuousClock& clock, QuietDesktop& desktop) {
    return IslandController::Dependencies{clock, desktop,
                                          [](IslandController&) { return std::make_unique<QuietSurface>(); }};
}

} // namespace talvorn::testing
