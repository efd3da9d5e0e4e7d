#pragma once

#include <QString>

namespace talvorn::platform {

// Whether `host` names this computer only: "localhost" in any case, 127.0.0.0/8, ::1, or an IPv4
// loopback address mapped into IPv6 (::ffff:127.0.0.1). A name other than localhost is not looked up.
bool isLoopbackAddress(const QString& host);

} // namespace talvorn::platform
