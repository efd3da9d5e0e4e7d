// The module ProgramModuleTest opens through the real loader.
#include "tests/platform/libraries/ProgramModuleProbe.h"

namespace {

class Probe final : public talvorn::platform::testing::ProgramModuleProbe {
public:
    int answer(int question) const override { return question * 2 + 1; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) talvorn::platform::testing::ProgramModuleProbe* talvorn_test_module_probe() {
    static Probe probe;
    return &probe;
}
