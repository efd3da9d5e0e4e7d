#pragma once

namespace talvorn::platform::testing {

// What the test module (ProgramModuleTestModule.cpp) makes, for ProgramModuleTest.
class ProgramModuleProbe {
public:
    virtual int answer(int question) const = 0;

protected:
    ~ProgramModuleProbe() = default;
};

inline constexpr char programModuleProbeFile[] = "talvorn_test_module.so";
inline constexpr char programModuleProbeFactory[] = "talvorn_test_module_probe";

} // namespace talvorn::platform::testing
