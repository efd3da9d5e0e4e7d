/*
 * Picks the name a process row shows by comparing its application with its parent's.
 */
#include "TALVORN/vocabulary/ProcessApplication.h"

namespace talvorn {

QString shownName(const ProcessMetric& row, const ProcessMetric* parent,
                  const ProcessApplicationOf& application) {
    // Calling an empty std::function would throw, so without a lookup the row's own name stands.
    if (!application)
        return row.name;
    const std::optional<ProcessApplication> own = application(row.id);
    if (!own || own->name.isEmpty())
        return row.name;
    if (parent)
        if (const std::optional<ProcessApplication> above = application(parent->id);
            above && above->id == own->id)
            return row.name;
    return own->name;
}

} // namespace talvorn
