#include "TALVORN/power/sleep/SleepDiaryText.h"

#include <QLocale>
#include <cmath>

namespace talvorn {

QString SleepDiaryText::kindTitle(SleepDiagnosticEvent::Kind kind) {
    switch (kind) {
    case SleepDiagnosticEvent::Kind::recordingStarted:
        return QStringLiteral("Recording started");
    case SleepDiagnosticEvent::Kind::recordingStopped:
        return QStringLiteral("Recording stopped");
    case SleepDiagnosticEvent::Kind::sleepRequested:
        return QStringLiteral("Sleep requested");
    case SleepDiagnosticEvent::Kind::woke:
        return QStringLiteral("Computer woke");
    case SleepDiagnosticEvent::Kind::clockChanged:
        return QStringLiteral("Clock changed");
    case SleepDiagnosticEvent::Kind::sessionStarted:
        return QStringLiteral("Session started");
    case SleepDiagnosticEvent::Kind::sessionEnded:
        return QStringLiteral("Session ended");
    case SleepDiagnosticEvent::Kind::sessionChanged:
        return QStringLiteral("Session changed");
    case SleepDiagnosticEvent::Kind::battery:
        return QStringLiteral("Battery observation");
    }
    return {};
}

QString SleepDiaryText::durationText(double seconds) {
    const double whole = std::trunc(seconds / 60);
    const qint64 minutes = std::isfinite(whole) ? qint64(whole) : 0;
    if (minutes < 1)
        return QStringLiteral("0 min");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    return QString::number(minutes / 60) + QStringLiteral(" h ") + QString::number(minutes % 60) +
           QStringLiteral(" min");
}

QString SleepDiaryText::batteryChangeText(const std::optional<qint64>& change) {
    if (!change)
        return QStringLiteral("\u2014");
    return (*change >= 0 ? QStringLiteral("+") : QString()) + QString::number(*change) + QStringLiteral(" %");
}

QString SleepDiaryText::shortTime(const QDateTime& time) {
    return QLocale().toString(time.time(), QLocale::ShortFormat);
}

QString SleepDiaryText::standardTime(const QDateTime& time) {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("ss"))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return QLocale().toString(time.time(), format);
}

QString SleepDiaryText::abbreviatedDate(const QDateTime& time) {
    return QLocale().toString(time.date(), QStringLiteral("d MMM yyyy"));
}

} // namespace talvorn
