#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// One clipboard-history record of a Raycast settings export, in the export's order.
struct RaycastExportRecord {
    QString text;
    // Compared lower-cased by its readers.
    QString category;
    std::optional<QDateTime> date;
};

} // namespace talvorn
