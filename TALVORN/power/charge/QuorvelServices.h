#pragma once

#include "TALVORN/power/charge/ChargeCompatibility.h"
#include "TALVORN/power/charge/QuorvelPaths.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class ContinuousClock;
} // namespace platform

class BatterySettingsStore;
class ChargeControlController;
class ChargeLimitSection;
class LidAwakeService;
class NativeChargeLimitController;
class QuorvelClient;
class ServiceRegistration;

// The application's Quorvel clients built on the real system: systemd's manager on the system bus, the
// helper's socket and systemctl's description. `installed` says whether this copy of the application is
// the installed one, which alone may register the service; other copies get no registration.
namespace QuorvelServices {

using LocationProblem = std::function<std::optional<QString>()>;

// A testing aid, as the power readers' root folder is: with TALVORN_QUORVEL_ROOT=<folder> set, the running
// copy talks to a helper of the tester's own instead of the installed one. Its socket and records lie
// under <folder> (run/talvorn/quorvel.sock, var/lib/talvorn), the unit's state comes from a service
// manager on the session bus, the helper runs as the program's own user and checks where it runs
// itself; no set-up tool is offered, so nothing is ever registered, enabled or removed through it.
inline constexpr const char* testRootVariable = "TALVORN_QUORVEL_ROOT";

// The paths for the copy whose program is `applicationFile`: the helper program shipped beside it, in an
// installed tree's libexec/talvorn or the build tree's Quorvel folder; none found leaves it empty.
QuorvelPaths pathsForApplication(const QString& applicationFile);
// Whether that copy is an installed one: it ships the helper in the installed layout (a build tree never
// counts), and its program and that helper belong to root and nobody else may change them, so what it
// would register cannot be swapped by the user's other programs.
bool isInstalledCopy(const QuorvelPaths& paths, const QString& applicationFile);

struct Copy {
    QuorvelPaths paths;
    bool installed = false;
};
// The running program's paths and whether it is an installed copy.
Copy runningCopy();

// Why hardware may not be controlled from where this copy runs: the application's own executable and
// the helper program it installs must both lie on internal storage. None when they do.
LocationProblem runsFromInternalStorage(const QuorvelPaths& paths);
// The helper's registration with the service manager. Make one per process and hand the same one to
// every client below, so that a status one of them reads is the status all of them decide on.
std::shared_ptr<ServiceRegistration> registration(const QuorvelPaths& paths);
std::unique_ptr<QuorvelClient> client(const QuorvelPaths& paths, platform::ContinuousClock& clock);
// Each takes the shared registration, or null for a copy that may not register the helper.
std::unique_ptr<LidAwakeService> lidAwake(const QuorvelPaths& paths, platform::ContinuousClock& clock,
                                          std::shared_ptr<ServiceRegistration> registration);
std::unique_ptr<ChargeControlController> chargeControl(BatterySettingsStore& settings, const QuorvelPaths& paths,
                                                       platform::ContinuousClock& clock, LocationProblem locationProblem,
                                                       std::shared_ptr<ServiceRegistration> registration,
                                                       const QString& sysRoot = QStringLiteral("/"));
std::unique_ptr<NativeChargeLimitController> nativeChargeLimit(const QuorvelPaths& paths, platform::ContinuousClock& clock,
                                                               LocationProblem locationProblem,
                                                               std::shared_ptr<ServiceRegistration> registration,
                                                               const QString& sysRoot = QStringLiteral("/"));

} // namespace QuorvelServices

} // namespace talvorn
