#include "TALVORN/vocabulary/CPULoad.h"

namespace talvorn {

namespace {

// Unsigned subtraction: a counter that wrapped still gives its small difference. The kernel's idle and
// iowait counts may also step back a little; such a "difference" of half the counter's range or more
// cannot be real ticks within a sampling gap and counts as none.
quint32 elapsed(quint32 before, quint32 after) {
    const quint32 difference = after - before;
    return difference >= (quint32(1) << 31) ? 0 : difference;
}

} // namespace

std::optional<CPULoad> CPULoad::between(const std::optional<QList<CPUTicks>>& previous,
                                        const std::optional<QList<CPUTicks>>& current) {
    if (!previous || !current || previous->isEmpty() || previous->size() != current->size())
        return std::nullopt;
    CPULoad load;
    double user = 0;
    double system = 0;
    double total = 0;
    for (qsizetype i = 0; i < current->size(); ++i) {
        const CPUTicks& a = previous->at(i);
        const CPUTicks& b = current->at(i);
        const quint32 dUser = elapsed(a.user, b.user);
        const quint32 dSystem = elapsed(a.system, b.system);
        const quint32 dIdle = elapsed(a.idle, b.idle);
        const quint32 dNice = elapsed(a.nice, b.nice);
        const double busy = double(dUser) + double(dNice) + double(dSystem);
        const double all = busy + double(dIdle);
        if (all == 0)
            return std::nullopt;
        load.cores.append(busy / all);
        user += double(dUser) + double(dNice);
        system += double(dSystem);
        total += all;
    }
    load.user = user / total;
    load.system = system / total;
    return load;
}

} // namespace talvorn
