#include "TALVORN/shell/entry/StartupWarmUp.h"

#include "TALVORN/kit/KitFont.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <array>

namespace talvorn {

namespace {

void readInstalledFonts() {
    (void)QFontDatabase::families();
    // The fallback families for the kit's face are kept for every thread; the engine measured here is
    // this thread's own and goes with it.
    (void)QFontMetricsF(KitFont::make(13, QFont::Normal)).height();
}

// Qt's own shared connection (its desktop theme and accessibility use it) and the one every tool takes.
void connectSessionBus() {
    (void)QDBusConnection::sessionBus().isConnected();
    (void)platform::SessionBus::of()->connection().isConnected();
}

// The power backends ask for it on the main thread; without a system bus the answer is quick, but it
// still waits for the bus thread, which is busy with the session bus's.
void connectSystemBus() {
    (void)QDBusConnection::systemBus().isConnected();
}

constexpr std::array standardStepRows{
    StartupWarmUp::Step{"installed fonts", &readInstalledFonts},
    StartupWarmUp::Step{"session bus", &connectSessionBus},
    StartupWarmUp::Step{"system bus", &connectSystemBus},
};

} // namespace

std::span<const StartupWarmUp::Step> StartupWarmUp::standardSteps() {
    return standardStepRows;
}

StartupWarmUp::StartupWarmUp(std::span<const Step> steps) {
    // Each on its own thread: they wait on different things (the font files, the bus's answer).
    m_threads.reserve(steps.size());
    for (const Step& step : steps)
        m_threads.emplace_back(step.run);
}

StartupWarmUp::~StartupWarmUp() {
    wait();
}

void StartupWarmUp::wait() {
    for (std::jthread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

} // namespace talvorn
