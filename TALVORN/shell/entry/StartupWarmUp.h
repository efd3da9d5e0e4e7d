#pragma once

#include <span>
#include <thread>
#include <vector>

namespace talvorn {

// Work the first window would otherwise wait for on the main thread, done on a thread of its own while
// the main thread builds the platform and the model. Each step must be safe off the main thread and
// must only fill caches the main thread would fill the same way when it gets there first. Started
// once the application object exists; destroying it waits for the steps, so it ends before the
// application object does.
class StartupWarmUp final {
public:
    struct Step {
        const char* name;
        void (*run)();
    };

    // Fontconfig's configuration and the installed fonts, which the first text measured otherwise
    // waits for (the largest share of building the first window), and the session bus's connection,
    // which the notifications, the appearance portal and the tray all make on it, and the system bus's,
    // which the power backends make on it. Nothing that loads a library: the loader's lock is held
    // while one loads, and a thread made meanwhile (the platform's probe makes several) waits for it.
    static std::span<const Step> standardSteps();

    explicit StartupWarmUp(std::span<const Step> steps = standardSteps());
    ~StartupWarmUp();

    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Blocks until every step has run.
    void wait();

private:
    std::vector<std::jthread> m_threads;
};

} // namespace talvorn
