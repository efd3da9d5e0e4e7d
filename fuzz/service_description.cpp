// What `systemctl show` of the helper's unit prints, as the lid-awake page reads it: a repair is offered
// only for one of the three failure lines standing whole, never for a longer status or a property
// whose value merely mentions one.
#include "TALVORN/power/lidawake/LidAwakeController.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString output = QString::fromUtf8(bytes);
    bool reference = false;
    for (const QString& line : output.split(QLatin1Char('\n')))
        reference = reference || line == QLatin1String("ExecMainStatus=78") || line == QLatin1String("ExecMainStatus=203") ||
                    line == QLatin1String("Result=exec-condition");
    require(talvorn::LidAwakeController::needsRepair(output) == reference, "whole failure lines only", bytes);
    require(!talvorn::LidAwakeController::needsRepair(std::nullopt), "no output is no failure", bytes);
    return 0;
}
