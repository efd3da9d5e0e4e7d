/*
 * Computes processor load from the differences between two lists of tick counters, matched by
 * position. Each core gets its own busy fraction, while user and system are shares of the ticks of
 * all cores together. Missing, empty or differently sized lists give no load.
 */
#include "TALVORN/statistics/core/CPULoad.h"

namespace talvorn {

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
        // Unsigned subtraction: a counter that wrapped still gives its small difference.
        const quint32 dUser = b.user - a.user;
        const quint32 dSystem = b.system - a.system;
        const quint32 dIdle = b.idle - a.idle;
        const quint32 dNice = b.nice - a.nice;
        const double busy = double(dUser) + double(dNice) + double(dSystem);
        const double all = busy + double(dIdle);
        // A core without a single new tick voids the whole result, which also keeps total above
        // zero for the divisions after the loop.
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
