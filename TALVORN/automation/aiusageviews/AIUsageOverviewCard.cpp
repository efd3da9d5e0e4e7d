/*
 * Sums what both agents used over the last 30 days and shows it as four lines of text. The static
 * lines() does the whole calculation from the controller, a moment and a locale, without touching
 * a widget; refresh() calls it with the controller's clock and copies the results into the labels
 * by position. That runs once at construction and again whenever the controller emits changed.
 */
#include "TALVORN/automation/aiusageviews/AIUsageOverviewCard.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

AIUsageOverviewCard::AIUsageOverviewCard(AIUsageController& usage, QWidget* parent)
    : QWidget(parent), m_usage(usage) {
    setObjectName(QStringLiteral("ai-usage-overview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The positions must match the list that lines() returns: heading, spend, token volume,
    // pricing. Only the styling is fixed here; the texts come from refresh().
    m_lines = {aiusageviews::text(QString(), 13, QFont::DemiBold, KitSystemColors::secondaryLabel()),
               new KitText(QString(), KitFont::make(30, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label()),
               aiusageviews::text(QString(), 12, QFont::Normal, KitSystemColors::secondaryLabel()),
               aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel())};
    m_lines[0]->setHeading(true);
    for (KitText* line : m_lines)
        column->addWidget(line);
    connect(&m_usage, &AIUsageController::changed, this, &AIUsageOverviewCard::refresh);
    refresh();
}

QStringList AIUsageOverviewCard::lines(const AIUsageController& usage, const QDateTime& now, const QString& locale) {
    // 30 days of 86,400 seconds make 2,592,000, so the window slides with the time of day and does
    // not start at midnight.
    const QDateTime from = now.addSecs(-2592000);
    const QDateTime to = aiusageviews::distantFuture();
    AICost total;
    // Costs and tokens are added up, while the model names are united as sets: a model that both
    // agents report counts once in the number of priced models.
    for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        const AICost cost = usage.pricedUsage(provider, from, to);
        total.dollars += cost.dollars;
        total.tokens += cost.tokens;
        total.unpricedModels.unite(cost.unpricedModels);
        total.pricedModels.unite(cost.pricedModels);
    }
    // The cached input is stated beside the counted tokens as a figure of its own.
    const QString volume = formatTokenCount(aiusageviews::countedTokens(total.tokens), locale)
                           + QStringLiteral(" tokens \u00b7 ") + formatTokenCount(total.tokens.cachedInput, locale)
                           + QStringLiteral(" read from cache");
    const QString priced = QString::number(total.pricedModels.size());
    QString pricing;
    if (!total.unpricedModels.isEmpty()) {
        // A set has no fixed order, so the names are sorted to keep the line from reshuffling
        // between two refreshes.
        QStringList unpriced(total.unpricedModels.begin(), total.unpricedModels.end());
        std::sort(unpriced.begin(), unpriced.end());
        pricing = priced + QStringLiteral(" models priced \u00b7 no price yet for ") + unpriced.join(QStringLiteral(", "));
    } else {
        pricing = priced + QStringLiteral(" models priced at list price, not what your plans bill");
    }
    // The order is the contract with m_lines in the constructor.
    return {QStringLiteral("Usage & spend \u00b7 30 days"), formatCost(total.dollars, locale), volume, pricing};
}

// Reads the labels themselves, so it tells what is on display and not what a new calculation would
// give.
QStringList AIUsageOverviewCard::shownLines() const {
    QStringList shown;
    for (const KitText* line : m_lines)
        shown << line->text();
    return shown;
}

void AIUsageOverviewCard::refresh() {
    const QStringList texts = lines(m_usage, m_usage.now());
    // value(i) gives an empty string past the end, so a list shorter than the labels would blank
    // the rest instead of failing.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setText(texts.value(i));
}

} // namespace talvorn
