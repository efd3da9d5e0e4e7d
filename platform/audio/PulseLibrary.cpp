/*
 * Opens libpulse on first use and fills a table of its functions, kept with its success or failure
 * for the rest of the run.
 */
#include "platform/audio/PulseLibrary.h"

#include "platform/libraries/SystemLibrary.h"

namespace talvorn::platform {

const std::expected<PulseFunctions, PlatformError>& pulseFunctions() {
    // A local static is initialised once even when threads race for it; a failed load is kept too
    // and not tried again.
    static const std::expected<PulseFunctions, PlatformError> loaded =
        []() -> std::expected<PulseFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libpulse.so.0"}, QStringLiteral("playing, recording and muting sound"));
        if (!library)
            return std::unexpected(library.error());
        PulseFunctions functions;
#define TALVORN_PULSE_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_PULSE_FUNCTIONS(TALVORN_PULSE_RESOLVE)
#undef TALVORN_PULSE_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

} // namespace talvorn::platform
