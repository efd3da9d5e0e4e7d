#pragma once

#include <QString>

namespace talvorn::platform {

// A facility's failure: one full sentence that tells the user what happened and what to do next.
struct PlatformError {
    QString message;
};

} // namespace talvorn::platform
