#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// The side of its screen a window is tucked to. The raw value is the case name.
enum class TuckEdge { left, right };

QString rawValue(TuckEdge edge);
std::optional<TuckEdge> tuckEdgeFromRaw(const QString& rawValue);

} // namespace talvorn
