// An rtnetlink link dump as the kernel's socket hands it over: cut short, malformed or not, the parser
// answers a whole list or none, never reads past the bytes, and every interface it keeps is named.
#include "fuzz/FuzzCheck.h"
#include "platform/sysstats/StatisticsParsers.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::StatisticsParsers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto dump = StatisticsParsers::linkDump(bytes);
    require(!(dump.interrupted && dump.counters), "an interrupted dump is no list", bytes.toHex());
    if (dump.counters) {
        for (qsizetype i = 0; i < dump.counters->size(); ++i) {
            const auto& counter = dump.counters->at(i);
            require(!counter.name.isEmpty() && counter.index > 0, "a kept interface has a name and an index",
                    bytes.toHex());
            if (i > 0)
                require(!StatisticsParsers::naturalLess(counter.name, dump.counters->at(i - 1).name),
                        "sorted by name", bytes.toHex());
        }
    }
    return 0;
}
