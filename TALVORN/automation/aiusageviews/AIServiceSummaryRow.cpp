/*
 * Shows one service as a symbol, a title and a short value. Symbol and title are set once;
 * refresh() rewrites only the value and the accessible name, at construction and at each
 * servicesChanged signal. The value comes from the static summary(), which prefers limit windows
 * to facts and gets the time from its caller.
 */
#include "TALVORN/automation/aiusageviews/AIServiceSummaryRow.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <cmath>
#include <limits>

namespace talvorn {

AIServiceSummaryRow::AIServiceSummaryRow(AIService service, AIUsageController& usage, QWidget* parent)
    : QWidget(parent), m_service(service), m_usage(usage) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolTile(aiservice::symbolName(service), 11, aiusageviews::serviceTint(), QSizeF(18, 16)));
    row->addWidget(aiusageviews::text(aiservice::title(service), 12, QFont::Normal, KitSystemColors::label()));
    row->addStretch(1);
    m_value = aiusageviews::text(QString(), 12, QFont::DemiBold, KitSystemColors::secondaryLabel());
    m_value->setMaxLines(1);
    row->addWidget(m_value);
    connect(&m_usage, &AIUsageController::servicesChanged, this, &AIServiceSummaryRow::refresh);
    refresh();
}

QString AIServiceSummaryRow::summary(AIService service, const AIUsageController& usage, const QDateTime& now) {
    const auto found = usage.serviceReadings().constFind(service);
    // Before the first reading, a dash means that an attempt failed and an ellipsis that no
    // failure is known.
    if (found == usage.serviceReadings().constEnd())
        return usage.serviceIssues().contains(service) ? QStringLiteral("\u2014") : QStringLiteral("\u2026");
    if (!found->windows.isEmpty()) {
        double least = std::numeric_limits<double>::infinity();
        for (const AIUsageWindow& window : found->windows) {
            // A window whose reset time has passed counts as unused, whatever the reading says: 80
            // percent used with a reset five minutes ago gives 100 left.
            const double used = window.resetsAt && *window.resetsAt <= now ? 0.0 : window.usedPercent;
            double left = 100.0 - used;
            // Overuse such as 120 percent becomes 0 left. NaN needs its own test, because std::min
            // would otherwise pass over it and ignore that window.
            if (std::isnan(left) || left < 0)
                left = 0;
            least = std::min(least, left);
        }
        // The tightest window decides: with 58 and 30 percent used, 42 and 70 are left, and the
        // row says "42 % left".
        return QString::number(qint64(std::round(least))) + QStringLiteral(" % left");
    }
    if (!found->facts.isEmpty())
        return found->facts.first().label + QStringLiteral(": ") + found->facts.first().value;
    return QStringLiteral("\u2014");
}

void AIServiceSummaryRow::refresh() {
    m_value->setText(summary(m_service, m_usage, m_usage.now()));
    // Set after the value, as it reads the new text back from the label.
    setAccessibleName(aiservice::title(m_service) + QStringLiteral(", ") + m_value->text());
}

} // namespace talvorn
