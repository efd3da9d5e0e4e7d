#pragma once

#include <QString>

namespace talvorn::platform {

// The D-Bus addresses the power backends talk to. Empty means the bus the session gives (the system
// bus for logind and UPower, the session bus for the desktop's services); tests point both at a
// private bus where stand-ins of their own answer.
struct PowerBuses {
    QString system;
    QString session;
};

} // namespace talvorn::platform
