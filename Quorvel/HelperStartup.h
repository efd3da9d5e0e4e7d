#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// What systemd hands a service, read and written by hand (the protocols are a few lines each).
namespace HelperStartup {

// The first socket passed by socket activation to this process (LISTEN_PID and LISTEN_FDS), or nothing.
std::optional<int> activatedSocket();
// Tells systemd the service is ready (NOTIFY_SOCKET); does nothing outside systemd.
void notifyReady();
// The running executable's path as the kernel reports it.
QString executablePath();
// This boot's identity (the kernel's random boot id), empty when it cannot be read.
QString bootId();

} // namespace HelperStartup

} // namespace quorvel
