#pragma once

#include "TALVORN/devices/displays/SoftwareDimming.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace talvorn {

namespace platform {
class DisplayServer;
class WindowSystem;
} // namespace platform

// The dimming overlays: one black, click-through, focusless window over each dimmed screen, its
// opacity the percent. Translucency needs a compositing manager: without one the window would be
// opaque black at any percent while Qt still reports the asked opacity, so the renderer refuses.
// Main thread.
class SoftwareDimmingRenderer final : public SoftwareDimmingRendering {
public:
    // `compositing` answers whether a compositing manager runs now.
    explicit SoftwareDimmingRenderer(std::function<bool()> compositing);
    ~SoftwareDimmingRenderer() override;

    std::expected<void, SoftwareDimmingError> apply(int percent,
                                                    const SoftwareDimmingTarget& target) override;
    void hide(quint32 displayID) override;
    void hideAll() override;

    // The overlay shown over a display, for checks; null when none.
    QWidget* overlay(quint32 displayID) const { return m_overlays.value(displayID); }

    // The screens as they are now: geometry from the window system, identity and state from the server.
    static QList<SoftwareDimmingTarget> currentTargets(const platform::WindowSystem& windows,
                                                       const platform::DisplayServer& server);

private:
    QHash<quint32, QPointer<QWidget>> m_overlays;
    std::function<bool()> m_compositing;
    // Windows the window manager raises later can cover an override-redirect window.
    QTimer m_raise;
};

} // namespace talvorn
