/*
 * Turns process figures into display text and picks a font in which changing digits do not shift.
 * Percentages and times go through ICU in Qt's default locale and fall back to Qt's own formatting
 * when ICU fails. Memory and rates are divided by 1024 until they fit a unit. figureFont remembers
 * the answers of chooseFigureFont, which uses hasEqualDigits to judge the candidates.
 */
#include "TALVORN/kit/ProcessTexts.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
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

} // namespace

QString localePercent(double fraction, int fractionDigits) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale();
    // The pointer closes the ICU formatter on every return path. ICU's percent style multiplies by
    // 100 itself, so 0.125 is passed as it is, while the Qt fallbacks have to multiply.
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_PERCENT, nullptr, 0, locale.constData(), nullptr, &status), &unum_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(fraction * 100, 'f', fractionDigits) + QLocale().percent();
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, fractionDigits);
    unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, fractionDigits);
    UChar buffer[64];
    const int32_t length = unum_formatDouble(format.get(), fraction, buffer, 64, nullptr, &status);
    // For a text that does not fit, ICU returns the length it needs, which may exceed the buffer.
    // Exactly 64 units are fine without a terminator, because the string is built from the length.
    if (U_FAILURE(status) || length <= 0 || length > 64)
        return QLocale().toString(fraction * 100, 'f', fractionDigits) + QLocale().percent();
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QString localeTimeOfDay(const QTime& time) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QString zoneText = QString::fromUtf8(zone);
    // The time style comes first, then the date style, which is off. The zone is passed as UTF-16
    // with its length.
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_MEDIUM, UDAT_NONE, locale.constData(),
                  reinterpret_cast<const UChar*>(zoneText.utf16()), int32_t(zoneText.size()), nullptr, 0,
                  &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return QLocale().toString(time, QStringLiteral("HH:mm:ss"));
    // ICU formats an instant and not a bare time, so the time is put on today's date in local
    // time. The formatter's system zone turns that instant back into the same clock time.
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
    // 1536 bytes are divided once and give 1.5 KiB. The index limit keeps the lookup inside the
    // table; the largest quint64 ends at about 16 EiB.
    while (x >= 1024.0 && index < 6) {
        x /= 1024.0;
        ++index;
    }
    return trimmedNumber(x, 2) + QLatin1Char(' ') + QLatin1String(names[index]);
}

QString processRateText(std::optional<double> bytesPerSecond) {
    static const char* const names[] = {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"};
    // Zero passes this check and reads as a real rate in B/s; only unknown or meaningless values
    // become the dash.
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0)
        return QStringLiteral("\u2014");
    double x = *bytesPerSecond;
    int index = 0;
    // Stops at the last unit, so larger rates keep growing in it: 2048 times 1024^4 bytes per
    // second stays 2048 TiB/s.
    while (x >= 1024.0 && index < 4) {
        x /= 1024.0;
        ++index;
    }
    return trimmedNumber(x, 1) + QLatin1Char(' ') + QLatin1String(names[index]);
}

bool hasEqualDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero)
            return false;
    return true;
}

QFont chooseFigureFont(const QFont& font, const std::function<bool(const QFont&)>& equalDigits,
                       const QStringList& installed) {
    if (equalDigits(font))
        return font;
    // Faces whose default figures are tabular, as most interface faces' are.
    static const char* const faces[] = {"Inter",           "Noto Sans", "Source Sans 3", "DejaVu Sans",
                                        "Liberation Sans", "Roboto",    "Ubuntu",        "Open Sans"};
    for (const char* face : faces) {
        const QString family = QString::fromLatin1(face);
        // Qt quietly substitutes another face for a family that is missing, so without this check
        // the digits of the substitute would be measured.
        if (!installed.contains(family, Qt::CaseInsensitive))
            continue;
        QFont candidate = font;
        candidate.setFamilies({family});
        if (equalDigits(candidate))
            return candidate;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size of the font it stands in for, which already follows the desktop's text size.
    if (font.pixelSize() > 0)
        fixed.setPixelSize(font.pixelSize());
    else
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setWeight(font.weight());
    fixed.setItalic(font.italic());
    return fixed;
}

QFont figureFont(const QFont& font) {
    // Measuring digits and listing families happens once per font key. The hash has no lock, hence
    // the main thread rule, and is never cleared, so a face installed later does not change an
    // answer already given.
    static QHash<QString, QFont> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const QFont chosen = chooseFigureFont(font, hasEqualDigits, QFontDatabase::families());
    known.insert(key, chosen);
    return chosen;
}

} // namespace talvorn
