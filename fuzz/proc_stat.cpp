// A /proc/<pid>/stat line, whose process name the connecting peer chooses (spaces, parentheses, new
// lines). Any text is read without harm; and with the input as the name of a line the kernel wrote,
// the start time read is the one the kernel put there, whatever the name imitates.
#include "Quorvel/PeerVerifier.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto any = quorvel::PeerVerifier::startTimeFromStat(text))
        require(text.contains(')'), "a start time only after a closing parenthesis", text);

    unsigned long long start = 0;
    std::memcpy(&start, text.leftJustified(sizeof start, '\0').constData(), sizeof start);
    const QByteArray line = "4242 (" + text + ") S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 4 0 " +
                            QByteArray::number(start) +
                            " 123456 789 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0\n";
    require(quorvel::PeerVerifier::startTimeFromStat(line) == start, "the kernel's start time, whatever the name", line);
    return 0;
}
