#pragma once

#include <QString>

namespace talvorn::platform {

// A facility's failure: one full sentence that tells the user what happened and what to do next.
struct PlatformError {
    // What stopped it, where the caller acts differently: the user cancelled a request the desktop put
    // to them (nothing to tell), or the desktop refused it (the way to allow it is to be shown).
    enum class Reason { failed, cancelled, refused };

    QString message;
    Reason reason = Reason::failed;
};

} // namespace talvorn::platform
