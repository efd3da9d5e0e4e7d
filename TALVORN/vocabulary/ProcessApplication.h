#pragma once

#include "TALVORN/vocabulary/ProcessMetric.h"

#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// The installed application a process belongs to: its desktop-file id and the name its entry shows.
struct ProcessApplication {
    QString id;
    QString name;
};
using ProcessApplicationOf = std::function<std::optional<ProcessApplication>(const ProcessIdentity&)>;
// The name a row shows: its application's when the process is what that application runs as, its own
// for a helper (a child of a process of the same application: "Web Content" under the browser) and for
// a process of no known application. `parent` is the row of the process that started it, when listed.
QString shownName(const ProcessMetric& row, const ProcessMetric* parent,
                  const ProcessApplicationOf& application);

} // namespace talvorn
