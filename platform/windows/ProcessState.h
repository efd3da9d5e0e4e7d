#pragma once

#include <QDateTime>
#include <optional>

namespace talvorn::platform {

// Whether the process behind a window still runs, and since when.
struct ProcessState {
    std::optional<QDateTime> launchDate;
    bool terminated = false;

    friend bool operator==(const ProcessState&, const ProcessState&) = default;
};

} // namespace talvorn::platform
