#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace talvorn::bench {

// A run that cannot be measured ends the program with its reason. Skipping one repetition of several
// instead hands Google Benchmark's aggregates runs of unequal length, and it then dies in its own check
// of them (or, where that check is compiled out, reads past them) without saying what went wrong.
[[noreturn]] inline void endRun(const char* reason)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace talvorn::bench
