/*
 * Derives a session's title, description and countdown from its record without changing it. Each
 * text tests the fields in a fixed order and the first match wins, so moving a test changes what
 * sessions with several fields set are called.
 */
#include "TALVORN/power/keepawake/KeepAwakeSession.h"

#include <cmath>

namespace talvorn {

bool KeepAwakeSession::canChangeTime() const {
    return !origin && endsAt.has_value();
}

QString KeepAwakeSession::lengthText() const {
    if (name && !name->isEmpty())
        return *name;
    if (origin)
        return origin->name;
    if (condition)
        return QStringLiteral("While a condition holds");
    if (!endsAt)
        return QStringLiteral("Until you stop");
    // std::round rounds halves away from zero.
    const qint64 minutes = qint64(std::round(double(startedAt.msecsTo(*endsAt)) / 60'000.0));
    // Minutes are rounded before the choice of wording, so 59.5 minutes reads "1 hour"; 150
    // minutes splits into 2 and 30 and reads "2 hours 30 min".
    if (minutes < 60)
        return QStringLiteral("%1 minutes").arg(std::max<qint64>(minutes, 1));
    QString text = minutes < 120 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(minutes / 60);
    if (minutes % 60 != 0)
        text += QStringLiteral(" %1 min").arg(minutes % 60);
    return text;
}

QString KeepAwakeSession::kindText() const {
    if (isTaskSession)
        return QStringLiteral("Waiting for the task to report its outcome");
    if (origin)
        return QStringLiteral("Automatic \u00B7 ") + origin->name;
    if (condition)
        return condition->detailText();
    if (!endsAt)
        return QStringLiteral("Indefinitely");
    return QStringLiteral("Timed session");
}

QString KeepAwakeSession::remainingText(const QDateTime& now) const {
    if (!endsAt)
        return QStringLiteral("Until you end the session");
    // Rounding up keeps the last part of a second visible: 0.2 s left shows "0:01 remaining", and
    // "Ending…" appears at zero. 3725 s shows "1:02:05 remaining".
    const qint64 seconds = qint64(std::ceil(double(now.msecsTo(*endsAt)) / 1000.0));
    if (seconds <= 0)
        return QStringLiteral("Ending\u2026");
    if (seconds < 3600)
        return QStringLiteral("%1:%2 remaining").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3 remaining")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace talvorn
