#pragma once

#include <QDateTime>
#include <optional>

namespace talvorn {

// What is known of one installed application's use of disk and time; any of it may be unknown.
struct AppFacts {
    std::optional<qint64> bytes;
    std::optional<QDateTime> lastUsed;
    std::optional<int> uses;

    friend bool operator==(const AppFacts&, const AppFacts&) = default;
};

} // namespace talvorn
