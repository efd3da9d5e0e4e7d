// One /proc/<pid>/stat line: any bytes either give nothing or a name taken from between the first "("
// and the last ")".
#include "fuzz/FuzzCheck.h"
#include "platform/sysstats/ProcessReadsLinux.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::ProcessReadsLinux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto stat = ProcessReadsLinux::stat(line);
    if (!stat)
        return 0;
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    require(open >= 0 && close > open, "a name in parentheses", line);
    require(stat->name == QString::fromUtf8(line.mid(open + 1, close - open - 1)), "the whole name", line);
    return 0;
}
