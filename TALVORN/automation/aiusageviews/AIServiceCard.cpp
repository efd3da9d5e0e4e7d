/*
 * Draws one service's card from what the controller publishes: its readings, its issues and
 * whether a refresh is running. The constructor only prepares an empty column; refresh() fills it,
 * once at construction and again at each servicesChanged signal, so the card keeps no content
 * widgets between draws. The header is drawn even without a reading, while limit rows and facts
 * need one. The issue line depends on neither, so an earlier reading and a later failure can be on
 * show together.
 */
#include "TALVORN/automation/aiusageviews/AIServiceCard.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AILimitRow.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/MetricFacts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvorn {

AIServiceCard::AIServiceCard(AIService service, AIUsageController& usage, bool compact, QWidget* parent)
    : QWidget(parent), m_service(service), m_usage(usage) {
    setObjectName(QStringLiteral("ai-service-card-") + aiservice::rawValue(service));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The compact form changes nothing here but the spacing, so the flag is not kept for later
    // redraws.
    m_column->setSpacing(compact ? 8 : 10);
    // The controller is held by reference and read at every redraw, so it has to outlive the card.
    connect(&m_usage, &AIUsageController::servicesChanged, this, &AIServiceCard::refresh);
    refresh();
}

QString AIServiceCard::subtitle(AIService service, const AIUsageController& usage, const QDateTime& now,
                                const QString& locale) {
    // The order of the tests decides the text: a reading wins over a running refresh, so a card
    // that already has numbers keeps showing their age while new ones are fetched. The sign-in or
    // key hint appears only when there is neither.
    const auto reading = usage.serviceReadings().constFind(service);
    if (reading != usage.serviceReadings().constEnd())
        return QStringLiteral("Updated ") + aiusageviews::relativeDate(reading->readAt, now, locale);
    if (usage.servicesRefreshing())
        return QStringLiteral("Reading\u2026");
    if (aiservice::usesLocalSignIn(service))
        return QStringLiteral("From ") + aiservice::title(service) + QStringLiteral(" on this computer");
    return QStringLiteral("With your API key");
}

QStringList AIServiceCard::shownTexts() const {
    QStringList texts;
    // The search goes through the whole subtree, so texts nested inside rows count as well as
    // those in the header.
    for (const KitText* text : findChildren<KitText*>()) {
        if (!text->text().isEmpty())
            texts << text->text();
    }
    return texts;
}

void AIServiceCard::refresh() {
    // The old content has to go first, since everything below appends to the same column and would
    // otherwise pile up at each signal.
    emptyLayout(m_column);
    // One time is taken for the whole draw, so the subtitle's age and the limit rows agree on the
    // present moment.
    const QDateTime now = m_usage.now();
    const AdaptiveColor& tint = aiusageviews::serviceTint();
    const auto found = m_usage.serviceReadings().constFind(m_service);
    // Points into the controller's own readings, so it is used within this call only and not
    // stored. Null means the service has not been read yet.
    const AIServiceReading* reading = found == m_usage.serviceReadings().constEnd() ? nullptr : &*found;

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(aiusageviews::symbolBadge(aiservice::symbolName(m_service), tint), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    KitText* title = aiusageviews::text(aiservice::title(m_service), 16, QFont::DemiBold, KitSystemColors::label());
    title->setHeading(true);
    titles->addWidget(title);
    KitText* sub = aiusageviews::text(subtitle(m_service, m_usage, now), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    sub->setMaxLines(1);
    titles->addWidget(sub);
    row->addLayout(titles, 1);
    row->addSpacing(6);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(2);
    trailing->setAlignment(Qt::AlignTop | Qt::AlignRight);
    // Account and plan are tested separately, as a reading may carry one without the other.
    if (reading && reading->account) {
        KitText* account = aiusageviews::text(*reading->account, 11, QFont::Normal, KitSystemColors::secondaryLabel());
        account->setMaxLines(1);
        trailing->addWidget(account, 0, Qt::AlignRight);
    }
    if (reading && reading->plan)
        trailing->addWidget(aiusageviews::planBadge(*reading->plan, tint), 0, Qt::AlignRight);
    row->addLayout(trailing);
    m_column->addWidget(header);

    if (m_usage.serviceIssues().contains(m_service)) {
        auto* issue = new QWidget;
        auto* issueRow = new QHBoxLayout(issue);
        issueRow->setContentsMargins(0, 0, 0, 0);
        issueRow->setSpacing(6);
        issueRow->addWidget(new SymbolTile(QStringLiteral("info.circle"), 11, KitSystemColors::secondaryLabel(), QSizeF(14, 14)),
                            0, Qt::AlignTop);
        KitText* message = aiusageviews::text(m_usage.serviceIssues().value(m_service), 11, QFont::Normal,
                                              KitSystemColors::secondaryLabel());
        message->setMaxLines(0);
        issueRow->addWidget(message, 1);
        m_column->addWidget(issue);
    }
    // Without a reading the card ends here, with the header and perhaps an issue line.
    if (!reading)
        return;
    for (const AIUsageWindow& window : reading->windows)
        m_column->addWidget(new AILimitRow(window, tint, std::nullopt, now));
    // The grid is made only when there are facts, which it shows in the order of the reading.
    if (!reading->facts.isEmpty()) {
        QList<MetricFact> facts;
        for (const AIServiceFact& fact : reading->facts)
            facts.append({fact.label, fact.value});
        auto* grid = new MetricFacts;
        grid->setFacts(facts);
        m_column->addWidget(grid);
    }
}

} // namespace talvorn
