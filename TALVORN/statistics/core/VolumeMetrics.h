#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// One mounted volume's space.
struct VolumeMetrics {
    QString name;
    QString path;
    quint64 total = 0;
    quint64 available = 0;
    // The mounted file system's identity; absent where it could not be formed.
    std::optional<QString> identity;
};

} // namespace talvorn
