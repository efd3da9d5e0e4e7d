// The application's charge control as a process of its own, for tests that kill it: the real controller
// over the real client, installed through a scripted registration, validates, starts the default
// profile and then renews its lease until it is stopped. Each step is a line on standard output:
//   "installed", "system", "validated", "started <profile>", then "renewed <count>" per accepted renewal;
// "failed: <status>" (exit 1) when a step does not come through.
//   ChargeControlTestClient --socket PATH --state FOLDER [--time-scale FACTOR]
// --time-scale makes the controller's heartbeat that many times more frequent, to match a test host
// whose clocks run as much faster; replies are still awaited in real time.
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/QuorvelClient.h"
#include "platform/power/ContinuousClockLinux.h"
#include "tests/power/charge/FakeServiceRegistration.h"
#include "tests/power/charge/MemoryBatteryData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

using talvorn::platform::ContinuousClock;

// The continuous clock running `factor` times faster from the moment it is made.
class ScaledContinuousClock final : public ContinuousClock {
public:
    explicit ScaledContinuousClock(double factor) : m_factor(factor), m_origin(m_system.continuousNow()) {}
    QDateTime wallNow() const override { return m_system.wallNow(); }
    Instant continuousNow() const override {
        return m_origin + Instant(qint64(double((m_system.continuousNow() - m_origin).count()) * m_factor));
    }
    std::unique_ptr<Wakeup> wakeAt(Instant deadline, std::function<void()> fired) override {
        const Instant real = m_origin + Instant(qint64(double((deadline - m_origin).count()) / m_factor));
        return m_system.wakeAt(real, std::move(fired));
    }

private:
    talvorn::platform::ContinuousClockLinux m_system;
    double m_factor;
    Instant m_origin;
};

void say(const QString& line) {
    std::puts(line.toLocal8Bit().constData());
    std::fflush(stdout);
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

} // namespace

int main(int argc, char** argv) {
    using namespace talvorn;
    using Operation = ChargeRequest::Operation;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"socket", "The helper's socket.", "path"},
                       {"state", "The helper's state folder.", "folder"},
                       {"time-scale", "Renew the lease this many times more often.", "factor", "1"}});
    parser.process(app);
    bool scaleRead = false;
    const double scale = parser.value("time-scale").toDouble(&scaleRead);
    if (!scaleRead || !std::isfinite(scale) || scale < 1 || scale > 100) {
        std::fputs("--time-scale takes a factor from 1 to 100.\n", stderr);
        return 2;
    }

    platform::ContinuousClockLinux realTime;
    ScaledContinuousClock heartbeatClock(scale);
    testing::MemoryBatteryData settings;
    auto registration = std::make_unique<testing::FakeServiceRegistration>();
    registration->afterRegister = ServiceRegistration::Status::enabled;
    ChargeControlController controller(
        {settings, ChargeCompatibility::eligible, std::move(registration),
         std::make_unique<QuorvelClient>(QuorvelClient::Options{parser.value("socket"), ::geteuid()}, realTime),
         heartbeatClock, {}, QuorvelReleaseCheck(parser.value("state"))});
    const auto idle = [&] { return !controller.busy(); };
    const auto fail = [&] {
        say(QStringLiteral("failed: ") + controller.status());
        return 1;
    };
    // Generous limits: the steps are quick, but sanitizers and a loaded machine slow everything down.
    constexpr int stepLimit = 60000;

    controller.install();
    if (!waitUntil([&] { return idle() && controller.serviceStatus() == ServiceRegistration::Status::enabled; },
                   stepLimit))
        return fail();
    say(QStringLiteral("installed"));

    // The helper may still be recovering when its socket appears: ask until it answers.
    if (!waitUntil(
            [&] {
                if (idle() && controller.state() != QStringLiteral("system"))
                    controller.send(Operation::status);
                return idle() && controller.state() == QStringLiteral("system");
            },
            stepLimit))
        return fail();
    say(QStringLiteral("system"));

    controller.send(Operation::validate);
    if (!waitUntil(idle, ChargeControlController::validationSeconds * 1000) || !controller.verified())
        return fail();
    say(QStringLiteral("validated"));

    controller.send(Operation::start);
    if (!waitUntil(idle, stepLimit) || controller.state() != QStringLiteral("active") || !controller.lease())
        return fail();
    say(QStringLiteral("started ") + controller.activeProfileName().value_or(QString()));

    // From here the controller renews on its own; every reply that keeps the same lease active is one
    // renewal the helper accepted. Anything else ends the run.
    const QUuid lease = *controller.lease();
    int renewals = 0;
    bool renewing = false;
    QObject::connect(&controller, &ChargeControlController::changed, &app, [&] {
        if (controller.busy()) {
            renewing = true;
            return;
        }
        if (!renewing)
            return;
        renewing = false;
        if (controller.state() != QStringLiteral("active") || controller.lease() != lease) {
            say(QStringLiteral("failed: ") + controller.status());
            app.exit(1);
            return;
        }
        say(QStringLiteral("renewed %1").arg(++renewals));
    });
    return app.exec();
}
