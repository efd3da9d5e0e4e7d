/*
 * Turns usage records into the texts, meter shares and small widgets that the usage views have in
 * common. The functions keep no state between calls apart from the constant colours, and those
 * that depend on the time take it as an argument, so equal input gives equal output. Widgets are
 * returned as new objects, mostly without a parent, and belong to the layout or parent the caller
 * puts them in.
 */
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"

#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>
#include <algorithm>
#include <cmath>
#include <memory>

namespace talvorn::aiusageviews {

const AdaptiveColor& providerTint(AIProvider provider) {
    // Function-local statics last for the whole program, so callers may keep the returned
    // reference. A provider other than claude gets the second colour, so a new enumerator would
    // need its own branch here and in providerName().
    static const AdaptiveColor claude = AdaptiveColor::fixed(QColor::fromRgbF(0.8f, 0.49f, 0.37f));
    static const AdaptiveColor codex = AdaptiveColor::fixed(QColor::fromRgbF(0.25f, 0.62f, 0.68f));
    return provider == AIProvider::claude ? claude : codex;
}

const AdaptiveColor& serviceTint() {
    static const AdaptiveColor tint{QColor(0xE2, 0x3E, 0x78), QColor(0xFF, 0x6B, 0x9A), QColor(0xC4, 0x2A, 0x62),
                                    QColor(0xFF, 0x6B, 0x9A)};
    return tint;
}

QString providerName(AIProvider provider) {
    return provider == AIProvider::claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
}

KitText* text(const QString& value, qreal pixels, QFont::Weight weight, const AdaptiveColor& color, QWidget* parent) {
    return new KitText(value, KitFont::make(pixels, weight), color, parent);
}

QWidget* symbolBadge(const QString& symbol, const AdaptiveColor& tint) {
    auto* tile = new SymbolTile(symbol, 14, tint, QSizeF(30, 30));
    tile->setBackground(SymbolTile::Shape::circle, tint.withOpacity(0.15));
    return tile;
}

namespace {

class Capsule final : public QWidget {
public:
    Capsule(const QString& value, const AdaptiveColor& tint) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
        row->addWidget(text(value, 11, QFont::DemiBold, tint));
        m_fill = tint.withOpacity(0.15);
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
};

void Capsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill is resolved at each paint and not in the constructor, so a repaint after a change
    // of appearance picks up the right shade.
    painter.setBrush(m_fill.resolve(KitEnvironment::appearance(this)));
    const QRectF area = rect();
    // A radius of half the height makes both ends full half circles at any text size.
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
}

} // namespace

QWidget* planBadge(const QString& plan, const AdaptiveColor& tint) {
    return new Capsule(plan, tint);
}

QWidget* divider() {
    return new KitDivider;
}

QString relativeDate(const QDateTime& date, const QDateTime& now, const QString& locale) {
    QString name = locale.isEmpty() ? QLocale().name() : locale;
    // The C and POSIX locales speak English; ICU takes "C" as its root locale, which has no plurals
    // and says "1 minutes ago".
    if (name == QLatin1String("C") || name.startsWith(QLatin1String("C.")) || name == QLatin1String("POSIX"))
        name = QStringLiteral("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(name.toLatin1().constData());
    icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return date.toString(Qt::ISODate);
    const double seconds = double(now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
    const double magnitude = std::abs(seconds);
    // ICU expects past offsets to be negative. A date 330 seconds before now gives seconds = 330,
    // sign = -1 and the minute unit, with floor(5.5) = 5, so format() receives -5 and writes "5
    // minutes ago".
    const double sign = seconds >= 0 ? -1 : 1;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = std::floor(magnitude);
    // The largest unit that fits wins, so the tests must run from years down. Lengths are fixed at
    // 365, 30 and 7 days and the calendar plays no part: 29 days give 4 weeks, 364 days give 12
    // months, and "yesterday" means 24 to 48 hours ago, whatever the time of midnight.
    if (magnitude >= 86400 * 365) {
        unit = UDAT_REL_UNIT_YEAR;
        amount = std::floor(magnitude / (86400 * 365));
    } else if (magnitude >= 86400 * 30) {
        unit = UDAT_REL_UNIT_MONTH;
        amount = std::floor(magnitude / (86400 * 30));
    } else if (magnitude >= 86400 * 7) {
        unit = UDAT_REL_UNIT_WEEK;
        amount = std::floor(magnitude / (86400 * 7));
    } else if (magnitude >= 86400) {
        unit = UDAT_REL_UNIT_DAY;
        amount = std::floor(magnitude / 86400);
    } else if (magnitude >= 3600) {
        unit = UDAT_REL_UNIT_HOUR;
        amount = std::floor(magnitude / 3600);
    } else if (magnitude >= 60) {
        unit = UDAT_REL_UNIT_MINUTE;
        amount = std::floor(magnitude / 60);
    }
    icu::UnicodeString out;
    formatter.format(sign * amount, unit, out, status);
    if (U_FAILURE(status))
        return date.toString(Qt::ISODate);
    // Both string types hold UTF-16, so the buffer can be read as QChar. The length is passed
    // because the buffer need not end in a null, and QString copies the text before `out` goes
    // away.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

MeterReading meterReading(const QList<std::pair<AIProvider, AIUsageWindow>>& windows, const QDateTime& now) {
    MeterReading reading;
    QStringList parts;
    for (const auto& [provider, window] : windows) {
        // A window whose reset time has come counts as fresh, as its limit row shows it.
        const bool startedOver = window.resetsAt && *window.resetsAt <= now;
        double left = 100.0 - (startedOver ? 0.0 : window.usedPercent);
        // NaN fails every comparison, so it needs its own test; otherwise it would reach the
        // integer conversion below, which is undefined for it.
        if (std::isnan(left) || left < 0)
            left = 0;
        parts << QString::number(qint64(std::round(left))) + QLatin1Char('%');
        reading.left.append(std::min(1.0, left / 100.0));
        // The alert looks at the unrounded value: 10.4 left is written as "10%" but raises no
        // alert. One low window is enough to set it for the whole reading.
        reading.alert = reading.alert || left <= 10;
    }
    // Used shares of 28 and 61 give "72% · 39%" with 0.72 and 0.39 in `left`. The order is that of
    // the list passed in.
    reading.value = parts.isEmpty() ? QStringLiteral("\u2014") : parts.join(QStringLiteral(" \u00b7 "));
    return reading;
}

QDateTime distantFuture() {
    return QDateTime(QDate(4000, 1, 1), QTime(0, 0), QTimeZone::utc());
}

qint64 countedTokens(const AITokens& tokens) {
    return tokens.input + tokens.cacheWrite + tokens.output;
}

QString costText(const AICost& cost, const QString& locale) {
    // Cache reads count here although countedTokens() leaves them out, so a span of nothing but
    // unpriced cache reads still says "No price". A span without tokens falls through and shows
    // its dollar sum.
    if (cost.pricedModels.isEmpty()
        && cost.tokens.input + cost.tokens.cachedInput + cost.tokens.cacheWrite + cost.tokens.output >= 1)
        return QStringLiteral("No price");
    return formatCost(cost.dollars, locale);
}

QString tokenText(const AICost& cost, const QString& locale) {
    return formatTokenCount(countedTokens(cost.tokens), locale);
}

} // namespace talvorn::aiusageviews
