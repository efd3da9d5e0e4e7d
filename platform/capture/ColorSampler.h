#pragma once

#include <functional>
#include <optional>

namespace talvorn::platform {

// A colour sampled from the screen, in sRGB, each component as the sampler delivered it (normally 0…1).
struct SampledColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const SampledColor&) const = default;
};

// Lets the user point at any pixel of any screen and answers its colour. Main thread.
class ColorSampler {
public:
    virtual ~ColorSampler() = default;
    // Shows the sampler. `done` is called at most once, on the main thread: with the colour, or with
    // nothing when the user cancelled or this session cannot sample. A sampler may also never answer
    // (a portal that hangs); callers guard against that themselves.
    virtual void sample(std::function<void(std::optional<SampledColor>)> done) = 0;
};

} // namespace talvorn::platform
