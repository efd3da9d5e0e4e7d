/*
 * Formats a process's processor share for display, with a dash when there is none.
 */
#include "TALVORN/vocabulary/ProcessMetric.h"

#include "TALVORN/kit/ProcessTexts.h"

namespace talvorn {

QString ProcessMetric::cpuText() const {
    if (!cpu)
        return QStringLiteral("\u2014");
    return localePercent(*cpu, 1);
}

} // namespace talvorn
