#pragma once

#include <QDateTime>
#include <QString>

namespace talvorn {

// The shared ISO 8601 form of a time: UTC, whole seconds, "Z" ("2024-05-01T13:45:30Z").
QString iso8601UTCStyle(const QDateTime& time);

} // namespace talvorn
