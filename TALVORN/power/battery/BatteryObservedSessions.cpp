/*
 * Builds a card that lists the latest readings at which charging was first seen. The constructor
 * does all the work once: chargingStarts reduces the readings to the starts, startText words the
 * level of each, and the finished column is handed to a TalvornSurface, the one widget in this
 * widget's own layout. The readings are not kept, so showing newer ones takes a new widget.
 */
#include "TALVORN/power/battery/BatteryObservedSessions.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/TalvornSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

const AdaptiveColor& mint() {
    static const AdaptiveColor color{QColor(0, 199, 190), QColor(99, 230, 226), QColor(12, 129, 123), QColor(102, 212, 207)};
    return color;
}

} // namespace

// Each reading is compared with the one before it in the list, so the points must come oldest
// first for the result to be newest first.
QList<BatteryHistoryPoint> BatteryObservedSessions::chargingStarts(const QList<BatteryHistoryPoint>& points) {
    QList<BatteryHistoryPoint> starts;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i].sample.isCharging != true)
            continue;
        // The index test comes first because it guards the access to i - 1. For not charging,
        // charging, charging in one segment and then charging in another, the starts are the
        // second and the fourth reading.
        if (i == 0 || points[i - 1].sample.isCharging != true || points[i - 1].segment != points[i].segment)
            starts.append(points[i]);
    }
    // The cut comes before the reversal, as the newest starts are at the end here. With 11 starts,
    // mid(3) keeps the last 8; with 5, the negative offset becomes 0 and all stay.
    starts = starts.mid(std::max<qsizetype>(0, starts.size() - shownStarts));
    std::reverse(starts.begin(), starts.end());
    return starts;
}

QString BatteryObservedSessions::startText(const BatteryHistoryPoint& start) {
    // The level is tested before it is dereferenced, so a start without one still gets its row.
    return start.sample.percentage ? QStringLiteral("First observed at %1%").arg(*start.sample.percentage)
                                   : QStringLiteral("Charge level unavailable");
}

BatteryObservedSessions::BatteryObservedSessions(const QList<BatteryHistoryPoint>& points, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("observedCharging"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<BatteryHistoryPoint> starts = chargingStarts(points);
    const QFont callout = KitFont::make(13, QFont::Normal);
    // This line takes the place of the rows, as the loop below then adds none. The closing note is
    // added in both cases.
    if (starts.isEmpty())
        column->addWidget(new KitText(QStringLiteral("No charging periods observed in this range."), callout,
                                      KitSystemColors::secondaryLabel()));
    const QLocale locale;
    for (const BatteryHistoryPoint& start : starts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* symbol = new QLabel;
        symbol->setPixmap(KitSymbols::pixmap(QStringLiteral("bolt.fill"), 13, palette().color(QPalette::WindowText),
                                             devicePixelRatioF()));
        row->addWidget(symbol);
        // Date and time are both taken from one converted value, so they agree when local midnight
        // falls between them and the original time zone's.
        const QDateTime local = start.sample.capturedAt.toLocalTime();
        row->addWidget(new KitText(locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                       locale.toString(local.time(), QLocale::ShortFormat),
                                   callout, KitSystemColors::label()));
        row->addStretch(1);
        auto* level = new KitText(startText(start), callout, KitSystemColors::label());
        level->setObjectName(QStringLiteral("chargingStart"));
        row->addWidget(level);
        // The row's widgets were created without a parent; adding the row to the layout of content
        // makes them its children.
        column->addLayout(row);
    }
    column->addWidget(new KitText(QStringLiteral("These are observed starts, not exact plug-in times. TALVORN cannot "
                                                 "reconstruct activity while it was off or asleep."),
                                  KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TalvornSurface(QStringLiteral("Observed Charging"), QStringLiteral("bolt.badge.clock"), mint(), content));
}

} // namespace talvorn
