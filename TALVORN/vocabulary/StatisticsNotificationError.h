#pragma once

#include <QString>

namespace talvorn {

// Why a notification could not be posted or the permission not read.
struct StatisticsNotificationError {
    QString message;
};

} // namespace talvorn
