#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"
#include "TALVORN/kit/AdaptiveColor.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>
#include <utility>

class QLayout;
class QWidget;

namespace talvorn {

class KitText;

// The accent colours and the small shared pieces of the AI usage views: the agents' colours, the one
// colour of the AI services, and the texts every card writes alike.
namespace aiusageviews {

// Claude's and Codex's own colours.
const AdaptiveColor& providerTint(AIProvider provider);
// One colour for every AI service, following the appearance.
const AdaptiveColor& serviceTint();
// "Claude", "Codex".
QString providerName(AIProvider provider);

KitText* text(const QString& text, qreal pixels, QFont::Weight weight, const AdaptiveColor& color,
              QWidget* parent = nullptr);
// A symbol on a circle of its colour at 15 %, in a 30-point frame.
QWidget* symbolBadge(const QString& symbol, const AdaptiveColor& tint);
// The plan as a capsule of its colour at 15 %.
QWidget* planBadge(const QString& plan, const AdaptiveColor& tint);
// A thin line between rows.
QWidget* divider();

// The far end of an open span: nothing recorded is ever later.
QDateTime distantFuture();
// The menu-bar meter: what is left of each agent's chosen window, Claude's first ("72% · 39%", "—"
// without any), each as a share of 1, and whether one is at 10 % or less.
struct MeterReading {
    QString value;
    QList<double> left;
    bool alert = false;
};
MeterReading meterReading(const QList<std::pair<AIProvider, AIUsageWindow>>& windows, const QDateTime& now);
// "5 minutes ago", "yesterday": the named relative form in the user's locale.
QString relativeDate(const QDateTime& date, const QDateTime& now, const QString& locale = {});
// What the pages count of a token record: input, cache writes and output; cache reads are apart.
qint64 countedTokens(const AITokens& tokens);
// A priced span: its dollars when any model had a price, "No price" when tokens were used without one.
QString costText(const AICost& cost, const QString& locale = {});
QString tokenText(const AICost& cost, const QString& locale = {});

} // namespace aiusageviews

} // namespace talvorn
