#pragma once

#include "TALVORN/extras/processes/ProcessController.h"
#include "TALVORN/vocabulary/ProcessApplication.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace talvorn {

// What the process rows are sorted by. The raw values are what the processes window stores.
enum class ProcessSort { cpu, memory, name, pid, read, write };

// "CPU", "Memory", "Name", "PID", "Disk Read", "Disk Write".
QString rawValue(ProcessSort sort);
// The sort of exactly that raw value (case-sensitive); none for any other text.
std::optional<ProcessSort> processSortFrom(const QString& raw);
// Every sort, in the order above.
QList<ProcessSort> allProcessSorts();

// Whether row `a` comes before row `b`: a strict ordering. Rows with a share or rate come before rows
// without it in both directions; equal values are ordered by pid, always ascending.
bool precedes(ProcessSort sort, const ProcessMetric& a, const ProcessMetric& b, bool descending);

// The rows whose name contains the query (ignoring case and accents) or whose pid contains it as
// digits, in their order, then sorted. An empty or blank query keeps every row.
// The row as one line: the name (tabs and line breaks as spaces), the pid, the processor text, the
// memory and the two rates, tab-separated, with no line break at the end.
QString copyLine(const ProcessMetric& row);
// The header line over copied rows, with the same six fields.
QString copyHeader();

QList<ProcessMetric> filteredAndSorted(const QList<ProcessMetric>& rows, const QString& query,
                                       ProcessSort sort, bool descending);

} // namespace talvorn
