#pragma once

#include "platform/capture/ColorSampler.h"

#include <QList>
#include <utility>

namespace talvorn::platform {

// Keeps every request; a test answers them (or never does) with answer().
class FakeColorSampler final : public ColorSampler {
public:
    void sample(std::function<void(std::optional<SampledColor>)> done) override { requests.append(std::move(done)); }
    // Answers request `index` (the first one asked is 0).
    void answer(qsizetype index, std::optional<SampledColor> colour) {
        auto done = std::exchange(requests[index], {});
        if (done)
            done(colour);
    }
    QList<std::function<void(std::optional<SampledColor>)>> requests;
};

} // namespace talvorn::platform
