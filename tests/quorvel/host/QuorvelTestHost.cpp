// The helper's frame on a temporary socket for process-level tests, with simulated hardware or the
// sysfs backends on a fixture tree only: even when CI runs it as root it touches no real hardware.
//   --socket PATH --state FOLDER --allowed-client PROGRAM [--sysfs ROOT] [--pause-charging-at-start]
//   [--boot-id TEXT] [--login1-bus ADDRESS] [--time-scale FACTOR] [--report-charging] [--polkit-bus ADDRESS]
// With --sysfs the battery's charge limit is served on that tree's thresholds (the boot id names the
// boot, "test-boot" by default); with --login1-bus the sleep guard talks to a fake login1 there.
// --time-scale runs the helper's clocks and waits that many times faster than real time, so leases,
// validation and the service tick pass in a fraction of their length. --report-charging prints
// "charging held" or "charging allowed" on standard output whenever the simulated machine's charge
// inhibit changes (the first state included), for tests that watch the hardware from outside.
// --polkit-bus admits peers as the installed helper does, by asking a real polkitd on that bus ("system"
// for the system bus), so another local user can be tried against it by hand; without it every peer
// that passes the executable check is admitted, except users named by --refuse-user (turned down at
// once, as polkit turns down a user with no active session) or --silent-user (never answered).
#include "Quorvel/ChargeHardware.h"
#include "Quorvel/ChargeHardwareSysfs.h"
#include "Quorvel/ChargeListener.h"
#include "Quorvel/FanHardware.h"
#include "Quorvel/FanHardwareHwmon.h"
#include "Quorvel/HelperStartup.h"
#include "Quorvel/PeerAuthorityPolkit.h"
#include "Quorvel/SleepSettingLogind.h"
#include "Quorvel/SystemChargeLimitPreferencesStore.h"
#include "Quorvel/SystemClock.h"
#include "Quorvel/TimerFdSleeper.h"
#include "Quorvel/simulated/SimulatedSmc.h"
#include "shared/BatterySysfsReader.h"
#include "shared/ChargeThresholdSysfs.h"
#include "tests/quorvel/support/ScriptedPeerAuthority.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Power announcements that never come: the test host has no logind of its own.
class QuietPowerEvents final : public quorvel::SleepWakeEvents {
public:
    bool start(Handler) override { return true; }
};

// The system's clocks run `factor` times faster from the moment the host starts; 1 leaves them as
// they are. Every clock keeps its own origin so that each still only moves forward.
class ScaledClock final : public quorvel::HelperClock {
public:
    explicit ScaledClock(double factor)
        : m_factor(factor), m_continuous(m_system.continuous()), m_uptime(m_system.uptime()), m_wall(m_system.now()) {}
    double continuous() override { return scaled(m_system.continuous(), m_continuous); }
    double uptime() override { return scaled(m_system.uptime(), m_uptime); }
    QDateTime now() override {
        if (m_factor == 1)
            return m_system.now();
        return m_wall.addMSecs(qint64((continuous() - m_continuous) * 1000));
    }

private:
    double scaled(double value, double origin) const { return origin + (value - origin) * m_factor; }
    quorvel::SystemClock m_system;
    double m_factor;
    double m_continuous;
    double m_uptime;
    QDateTime m_wall;
};

// Waits on the system's continuous clock for the scaled length of each wait.
class ScaledSleeper final : public quorvel::Sleeper {
public:
    explicit ScaledSleeper(double factor) : m_factor(factor) {}
    void after(double seconds, std::function<void(bool completed)> done) override {
        m_sleeper.after(seconds / m_factor, std::move(done));
    }

private:
    quorvel::TimerFdSleeper m_sleeper;
    double m_factor;
};

} // namespace

int main(int argc, char** argv) {
    using namespace quorvel;
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigprocmask(SIG_BLOCK, &termination, nullptr);
    const int signalFd = ::signalfd(-1, &termination, SFD_CLOEXEC | SFD_NONBLOCK);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"socket", "Socket path.", "path"},
                       {"state", "State folder.", "folder"},
                       {"allowed-client", "Allowed client executable.", "program"},
                       {"sysfs", "Root of a fixture /sys tree.", "root"},
                       {"pause-charging-at-start", "Pause charging once the helper is ready."},
                       {"boot-id", "The boot's identity for the charge-limit journal.", "text", "test-boot"},
                       {"login1-bus", "Address of a bus with a fake login1 for the sleep guard.", "address"},
                       {"time-scale", "Run the helper's clocks this many times faster.", "factor", "1"},
                       {"report-charging", "Print the simulated machine's charge inhibit whenever it changes."},
                       {"polkit-bus", "Ask the polkit on this bus (\"system\" for the system bus).", "address"},
                       {"refuse-user", "Turn this user's connections down.", "uid"},
                       {"silent-user", "Never answer the checks of this user's connections.", "uid"}});
    parser.process(app);
    const QString sysfs = parser.value("sysfs");
    const auto isRoot = [] { return true; };
    bool scaleRead = false;
    const double scale = parser.value("time-scale").toDouble(&scaleRead);
    if (!scaleRead || !std::isfinite(scale) || scale < 1 || scale > 100) {
        std::fputs("--time-scale takes a factor from 1 to 100.\n", stderr);
        return 2;
    }
    if (parser.isSet("report-charging") && !sysfs.isEmpty()) {
        std::fputs("--report-charging watches the simulated machine, not a fixture tree.\n", stderr);
        return 2;
    }
    ScaledClock clock(scale);
    ScaledSleeper sleeper(scale);
    StateFolder folder(parser.value("state"), ::geteuid());
    SimulatedSmc smc({}, [&clock] { return clock.continuous(); }, [&clock] { return clock.now(); });
    std::unique_ptr<ChargeHardwareAccess> charge;
    std::unique_ptr<FanHardwareAccess> fans;
    talvorn::BatterySysfsReader reader(sysfs);
    std::function<talvorn::BatterySnapshot()> battery;
    if (sysfs.isEmpty()) {
        charge = std::make_unique<ChargeHardware>(smc, folder, isRoot);
        fans = std::make_unique<FanHardware>(FanHardware::Services{smc, FanOwnershipJournal(folder), isRoot,
                                                                   [&clock] { return clock.continuous(); },
                                                                   [scale](double seconds) { ::usleep(useconds_t(seconds / scale * 1e6)); }});
        battery = [&smc] { return smc.battery(); };
    } else {
        charge = std::make_unique<ChargeHardwareSysfs>(sysfs, folder, isRoot);
        fans = std::make_unique<FanHardwareHwmon>(sysfs, FanOwnershipJournal(folder, QStringLiteral("fan-owned"), 4096),
                                                  isRoot, [&clock] { return clock.continuous(); });
        battery = [&reader] { return reader.read(); };
    }
    QuietPowerEvents power;
    std::unique_ptr<SystemChargeLimitPreferencesStore> limits;
    const talvorn::ChargeThresholdSysfs thresholds(sysfs);
    if (!sysfs.isEmpty())
        limits = std::make_unique<SystemChargeLimitPreferencesStore>(
            SystemChargeLimitPreferencesStore::Services{sysfs, folder, isRoot});
    std::unique_ptr<SleepSettingLogind> sleepSetting;
    if (parser.isSet("login1-bus"))
        sleepSetting = std::make_unique<SleepSettingLogind>(parser.value("login1-bus"));
    const QString bootId = parser.value("boot-id");
    const bool pauseAtStart = parser.isSet("pause-charging-at-start");
    ChargeListener* listening = nullptr;
    quorvel::testing::ScriptedPeerAuthority scripted;
    for (const QString& user : parser.values("refuse-user"))
        scripted.refused.insert(uid_t(user.toUInt()));
    for (const QString& user : parser.values("silent-user"))
        scripted.silent.insert(uid_t(user.toUInt()));
    std::unique_ptr<PeerAuthorityPolkit> polkit;
    if (parser.isSet("polkit-bus"))
        polkit = std::make_unique<PeerAuthorityPolkit>(parser.value("polkit-bus") == "system" ? QString() : parser.value("polkit-bus"));
    PeerAuthority& authority = polkit ? static_cast<PeerAuthority&>(*polkit) : scripted;
    ChargeListener listener(quorvel::testing::admittedBy(authority, HelperConfig{
        -1, parser.value("socket"), PeerVerifier({parser.value("allowed-client")}, ::geteuid()), *charge, *fans,
        battery, [] { return false; }, [] { return false; }, clock, sleeper, &power, HelperLog(), std::nullopt,
        [] { return std::optional<talvorn::HardwareRuntimeLocation::Failure>{}; }, HelperStartup::executablePath(),
        [&] {
            if (pauseAtStart)
                [[maybe_unused]] const auto paused = charge->pauseCharging();
        },
        [&app] { app.exit(0); },
        sleepSetting.get(),
        sleepSetting ? std::optional<StateFolder>(folder) : std::nullopt,
        limits.get(),
        [&thresholds] { return thresholds.status(); },
        [bootId] { return bootId; },
        isRoot}));
    listening = &listener;
    QSocketNotifier terminate(signalFd, QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        [[maybe_unused]] const auto got = ::read(signalFd, &info, sizeof info);
        listening->handBack([&app](bool) { app.exit(0); });
    });
    if (!listener.start())
        return 1;
    // Polled rather than hooked into the simulation so that the helper runs exactly as it would alone.
    QTimer chargingReport;
    if (parser.isSet("report-charging")) {
        QObject::connect(&chargingReport, &QTimer::timeout, &app, [&smc, reported = std::optional<bool>()]() mutable {
            const bool held = smc.value(QStringLiteral("CHTE")).value_or(QByteArray(1, 0)).at(0) == 1;
            if (reported == held)
                return;
            reported = held;
            std::puts(held ? "charging held" : "charging allowed");
            std::fflush(stdout);
        });
        chargingReport.start(10);
    }
    return app.exec();
}
