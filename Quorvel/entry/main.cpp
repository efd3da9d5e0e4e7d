// The installed helper: runs only as root, on the real machine's sysfs backends. It has no switches;
// everything a test would change is injected into the core library by the test host instead.
#include "Quorvel/ChargeHardwareSysfs.h"
#include "Quorvel/ChargeListener.h"
#include "Quorvel/CompetingTools.h"
#include "Quorvel/FanHardwareHwmon.h"
#include "Quorvel/HelperStartup.h"
#include "Quorvel/PeerAuthorityPolkit.h"
#include "Quorvel/PowerEventsLogind.h"
#include "Quorvel/SleepSettingLogind.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "Quorvel/SystemClock.h"
#include "Quorvel/TimerFdSleeper.h"
#include "shared/BatteryReadCoordinator.h"
#include "shared/BatterySysfsReader.h"
#include "shared/ChargeThresholdSysfs.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString stateFolder = QStringLiteral("/var/lib/talvorn");
const QString socketPath = QStringLiteral("/run/talvorn/quorvel.sock");
const QString clientList = QStringLiteral("/etc/talvorn/quorvel.conf");

} // namespace

int main(int argc, char** argv) {
    // A start without root ends with status 0 before any folder, socket or signal mask is touched.
    if (::geteuid() != 0)
        return 0;
    using namespace quorvel;
    // Termination signals are read through a signalfd so the hand-back runs on the helper's thread.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGINT);
    // Blocking comes before any other thread can start, because threads inherit the mask. An
    // unblocked SIGTERM would take its default action and end the process instead of waiting to be
    // read from the descriptor.
    sigprocmask(SIG_BLOCK, &termination, nullptr);
    const int signalFd = ::signalfd(-1, &termination, SFD_CLOEXEC | SFD_NONBLOCK);

    QCoreApplication app(argc, argv);
    ::umask(022);
    ::mkdir(QFile::encodeName(stateFolder).constData(), 0755);
    const auto isRoot = [] { return ::geteuid() == 0; };
    const HelperLog log;
    // The objects from here on are handed over by pointer or captured by reference, so they must
    // stay declared before the listener: locals are destroyed in reverse order and thus outlive
    // it.
    SystemClock clock;
    TimerFdSleeper sleeper;
    StateFolder folder(stateFolder, 0);
    ChargeHardwareSysfs charge(QStringLiteral("/"), folder, isRoot);
    FanHardwareHwmon fans(QStringLiteral("/"), FanOwnershipJournal(folder, QStringLiteral("fan-owned"), 4096), isRoot,
                          [&clock] { return clock.continuous(); });
    talvorn::BatterySysfsReader reader;
    // The battery coordinator gets the clock that stops during suspend, while the fan backend
    // above gets the one that runs on.
    talvorn::BatteryReadCoordinator battery([&reader] { return reader.read(); }, [&clock] { return clock.uptime(); });
    PowerEventsLogind power;
    SleepSettingLogind sleepSetting;
    SystemChargeLimitPreferencesStore chargeLimits({QStringLiteral("/"), folder, isRoot});
    const talvorn::ChargeThresholdSysfs thresholds;

    // A list that can't be loaded doesn't end the helper: the error is logged and a verifier with
    // an empty list takes its place in the configuration.
    auto peers = PeerVerifier::fromConfiguration(clientList, 0);
    if (!peers)
        log.write(HelperLog::Level::error, QStringLiteral("Listener"), peers.error() + QStringLiteral(" No client is accepted."));
    const QString executable = HelperStartup::executablePath();
    // Without a socket passed in, the configuration carries -1 as the descriptor, and the folder
    // for `socketPath` is created here.
    const auto activated = HelperStartup::activatedSocket();
    if (!activated)
        ::mkdir("/run/talvorn", 0755);

    PeerAuthorityPolkit authority;
    // The values are matched to the fields by position, so a change to the field order of
    // `HelperConfig` has to be repeated here.
    HelperConfig config{
        activated.value_or(-1),
        socketPath,
        peers ? *peers : PeerVerifier({}, 0),
        charge,
        fans,
        [&battery] { return battery.snapshot(0); },
        [] { return CompetingTools::chargeToolRunning(); },
        [] { return CompetingTools::fanToolRunning(); },
        clock,
        sleeper,
        &power,
        log,
        talvorn::HardwareRuntimeLocation::failure(executable),
        [executable] { return talvorn::HardwareRuntimeLocation::failure(executable); },
        executable,
        [] { HelperStartup::notifyReady(); },
        [&app] { app.exit(0); },
        &sleepSetting,
        folder,
        &chargeLimits,
        [&thresholds] { return thresholds.status(); },
        [] { return HelperStartup::bootId(); },
        isRoot,
    };
    // Both pointers must be set before `config` is moved into the listener.
    config.authority = &authority;
    const NVMeHealthLog driveHealth({});
    config.driveHealth = &driveHealth;
    ChargeListener listener(std::move(config));

    // The hand-back may wait for logind's answers (a few seconds at most), so the loop keeps turning
    // until it is over; a second signal while it runs changes nothing.
    bool stopping = false;
    // Records that the hand-back is over even when its callback runs before the event loop has
    // started.
    bool handedBack = false;
    const auto stop = [&] {
        if (stopping)
            return;
        stopping = true;
        // The result passed to the callback is ignored: the loop ends with status 0 either way.
        listener.handBack([&](bool) {
            handedBack = true;
            app.exit(0);
        });
    };
    QSocketNotifier terminate(signalFd, QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        // Reading takes the signal off the descriptor; left unread, it would keep the notifier
        // firing.
        [[maybe_unused]] const auto got = ::read(signalFd, &info, sizeof info);
        stop();
    });
    // A failed start takes the same path as a signal, so the hand-back runs then too.
    if (!listener.start())
        stop();
    // Calling `exit` before `exec` has no effect in Qt, so entering the loop after a hand-back
    // that already finished would leave the helper running with nothing to end it.
    if (!handedBack)
        app.exec();
    return 0;
}
