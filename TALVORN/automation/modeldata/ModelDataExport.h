#pragma once

#include "TALVORN/automation/modeldata/ModelDataReport.h"

#include <QByteArray>
#include <expected>

namespace talvorn {

enum class ModelDataExportError { noResult, tooLarge };

// "Complete a scan before exporting a report." and the 16 MiB sentence.
QString errorDescription(ModelDataExportError error);

// The report as the exported JSON document ("format" "app.talvorn.model-data", "version" 1): the scan's
// totals and coverage, the probable manager and why, and every item as a row in path order (by the
// Unicode scalars of the composed forms). Keys in order, two spaces a level, " : " after a key, every
// "/" escaped. A document over 16 MiB is refused.
std::expected<QByteArray, ModelDataExportError> exportModelData(const ModelDataReport& report);

inline constexpr qsizetype modelDataExportLimit = 16 * 1024 * 1024;
inline const QString modelDataExportNote =
    QStringLiteral("Metadata inventory, not a deletion recommendation. Allocated blocks may be shared or counted more than "
                   "once. Rows are a bounded subset and folder totals overlap. File contents were not inspected.");

} // namespace talvorn
