#include "TALVORN/extras/processes/ProcessTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <memory>
#include <unicode/udat.h>
#include <unicode/unum.h>

namespace talvorn {

namespace {

QByteArray icuLocale() {
    return QLocale().name().toUtf8();
}

// A number with at most `digits` fraction digits in the user's locale, trailing zeros dropped.
QString shortNumber(double value, int digits) {
    QString text = QLocale().toString(value, 'f', digits);
    const QString point = QLocale().decimalPoint();
    if (digits > 0 && text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

QString localePercent(double fraction, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale();
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_PERCENT, nullptr, 0, locale.constData(), nullptr, &status), &unum_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(fraction * 100, 'f', fractionDigits) + QLocale().percent();
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, fractionDigits);
    unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, fractionDigits);
    UChar buffer[64];
    const int32_t length = unum_formatDouble(format.get(), fraction, buffer, 64, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length > 64)
        return QLocale().toString(fraction * 100, 'f', fractionDigits) + QLocale().percent();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QString localeTimeOfDay(const QTime& time) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QString zoneText = QString::fromUtf8(zone);
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_MEDIUM, UDAT_NONE, locale.constData(), reinterpret_cast<const UChar*>(zoneText.utf16()),
                  int32_t(zoneText.size()), nullptr, 0, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(time, QStringLiteral("HH:mm:ss"));
    const QDateTime moment(QDate::currentDate(), time);
    UChar buffer[64];
    const int32_t length =
        udat_format(format.get(), UDate(moment.toMSecsSinceEpoch()), buffer, 64, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length > 64)
        return QLocale().toString(time, QStringLiteral("HH:mm:ss"));
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QString processMemoryText(quint64 bytes) {
    static const char* const names[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double x = double(bytes);
    int index = 0;
    while (x >= 1024.0 && index < 6) {
        x /= 1024.0;
        ++index;
    }
    return shortNumber(x, 2) + QLatin1Char(' ') + QLatin1String(names[index]);
}

QString processRateText(std::optional<double> bytesPerSecond) {
    static const char* const names[] = {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"};
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0)
        return QStringLiteral("\u2014");
    double x = *bytesPerSecond;
    int index = 0;
    while (x >= 1024.0 && index < 4) {
        x /= 1024.0;
        ++index;
    }
    return shortNumber(x, 1) + QLatin1Char(' ') + QLatin1String(names[index]);
}

} // namespace talvorn
