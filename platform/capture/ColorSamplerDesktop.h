#pragma once

#include "platform/capture/ColorSampler.h"

namespace talvorn::platform {

class ScreenCapture;

// The desktop portal's colour picker when a portal backend answers; otherwise, under X11, our own
// overlay over a frozen picture of every screen, with a loupe: a click picks, Escape or a right click
// cancels. Without either, every sample is cancelled at once. X11 keeps no colour profile per screen by
// default, so pixels are taken as sRGB.
class ColorSamplerDesktop final : public ColorSampler {
public:
    // `capture` takes the frozen pictures; it must outlive the sampler. `overlayAllowed`: the overlay may
    // be shown (an X11 session).
    ColorSamplerDesktop(const ScreenCapture& capture, bool overlayAllowed);
    void sample(std::function<void(std::optional<SampledColor>)> done) override;

    // The overlay alone, without asking the portal first.
    static void sampleWithOverlay(const ScreenCapture& capture, std::function<void(std::optional<SampledColor>)> done);

private:
    const ScreenCapture& m_capture;
    bool m_overlayAllowed;
};

} // namespace talvorn::platform
