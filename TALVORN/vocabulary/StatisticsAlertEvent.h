#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace talvorn {

// One raised alert of the statistics or battery monitoring, identified by `id`.
struct StatisticsAlertEvent {
    QUuid id;
    QString key;
    QDateTime date;
    QString title;
    QString message;

    friend bool operator==(const StatisticsAlertEvent&, const StatisticsAlertEvent&) = default;
};

} // namespace talvorn
