#include "TALVORN/automation/aiusageviews/AIProviderCard.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AIDailyCostChart.h"
#include "TALVORN/automation/aiusageviews/AILimitRow.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/MetricFacts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

constexpr qint64 staleAfter = 1800;

QString spanDate(const QDateTime& date) {
    const QLocale locale;
    const bool twelveHours = locale.timeFormat(QLocale::ShortFormat).contains(u'a', Qt::CaseInsensitive);
    return locale.toString(date.toLocalTime(), twelveHours ? QStringLiteral("MMM d, h:mm AP") : QStringLiteral("MMM d, HH:mm"));
}

QWidget* labelWithSymbol(const QString& symbol, const QString& value, const AdaptiveColor& color) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolTile(symbol, 11, color, QSizeF(14, 14)), 0, Qt::AlignTop);
    KitText* line = aiusageviews::text(value, 11, QFont::Normal, color);
    line->setMaxLines(0);
    layout->addWidget(line, 1);
    row->setAccessibleName(value);
    return row;
}

} // namespace

AIProviderCard::AIProviderCard(AIProvider provider, AIUsageController& usage, bool compact, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_usage(usage), m_compact(compact) {
    setObjectName(QStringLiteral("ai-provider-card-") + aiprovider::rawValue(provider));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(compact ? 10 : 12);
    connect(&m_usage, &AIUsageController::usageChanged, this, &AIProviderCard::refresh);
    connect(&m_usage, &AIUsageController::agentsChanged, this, &AIProviderCard::refresh);
    connect(&m_usage, &AIUsageController::preferencesChanged, this, &AIProviderCard::refresh);
    refresh();
}

QString AIProviderCard::subtitle(AIProvider provider, const AIUsageController& usage, const QDateTime& now,
                                 const QString& locale) {
    const QList<AIUsageLane> lanes = usage.lanes(provider);
    if (!lanes.isEmpty()) {
        const AIUsageLane* latest = &lanes.first();
        for (const AIUsageLane& lane : lanes) {
            if (lane.reportedAt > latest->reportedAt)
                latest = &lane;
        }
        QString source = QStringLiteral("from the log");
        if (latest->source == QLatin1String("Live"))
            source = QStringLiteral("live from ") + (provider == AIProvider::codex ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic"));
        else if (latest->source == QLatin1String("Claude Code"))
            source = QStringLiteral("from Claude Code");
        QString text = QStringLiteral("Updated ") + aiusageviews::relativeDate(latest->reportedAt, now, locale)
                       + QStringLiteral(" \u00b7 ") + source;
        if (latest->reportedAt.secsTo(now) > staleAfter)
            text += QStringLiteral(" \u00b7 may be out of date");
        return text;
    }
    const auto found = usage.usage().constFind(provider);
    if (found != usage.usage().constEnd() && found->lastActivity)
        return QStringLiteral("Last used ") + aiusageviews::relativeDate(*found->lastActivity, now, locale);
    return QStringLiteral("Not used recently");
}

QString AIProviderCard::noLimitsText(AIProvider provider, bool claudeRefreshing) {
    if (provider == AIProvider::codex)
        return QStringLiteral("No limits yet. They appear after Codex's next reply.");
    return claudeRefreshing ? QStringLiteral("Asking Claude Code for its limits\u2026")
                            : QStringLiteral("No limits yet. Refresh asks Claude Code for them.");
}

std::optional<int> AIProviderCard::sessionsUntilReset(const AIUsageWindow& window, const QDateTime& now) {
    if (!window.resetsAt)
        return std::nullopt;
    return int(std::max<qint64>(0, now.secsTo(*window.resetsAt)) / 18000);
}

QString AIProviderCard::resetCreditsText(qint64 credits) {
    return QString::number(credits) + QStringLiteral(" limit reset credit") + (credits == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" available");
}

QList<QPair<QString, QString>> AIProviderCard::facts(AIProvider provider, const AIUsageController& usage,
                                                     const QDateTime& now, const QString& locale) {
    const QDateTime far = aiusageviews::distantFuture();
    const QDateTime today(now.toLocalTime().date(), QTime(0, 0), now.toLocalTime().timeZone());
    QList<QPair<QString, QString>> facts;
    const AICost day = usage.pricedUsage(provider, today, far);
    facts.append({QStringLiteral("Today"), aiusageviews::costText(day, locale)});
    facts.append({QStringLiteral("Tokens today"), aiusageviews::tokenText(day, locale)});
    const std::optional<AIUsageWindow> weekly = usage.weeklyWindow(provider);
    if (weekly && weekly->resetsAt && weekly->windowMinutes) {
        const AICost window = usage.pricedUsage(provider, weekly->resetsAt->addSecs(-qint64(*weekly->windowMinutes) * 60), far);
        facts.append({QStringLiteral("This window"), aiusageviews::costText(window, locale)});
        facts.append({QStringLiteral("Window tokens"), aiusageviews::tokenText(window, locale)});
    }
    const AICost month = usage.pricedUsage(provider, now.addSecs(-2592000), far);
    facts.append({QStringLiteral("30 days"), aiusageviews::costText(month, locale)});
    facts.append({QStringLiteral("30-day tokens"), aiusageviews::tokenText(month, locale)});
    return facts;
}

QString AIProviderCard::recentTitle(int position) {
    if (position == 0)
        return QStringLiteral("Current window");
    if (position == 1)
        return QStringLiteral("Previous window");
    return QString::number(position) + QStringLiteral(" windows ago");
}

bool AIProviderCard::statusIsHealthy(const QString& status) {
    // Both makers' status pages say "All Systems Operational" when nothing is wrong.
    return status.contains(QStringLiteral("operational"), Qt::CaseInsensitive);
}

QStringList AIProviderCard::shownTexts() const {
    QStringList texts;
    for (const KitText* text : findChildren<KitText*>()) {
        if (text->isVisibleTo(this) && !text->text().isEmpty())
            texts << text->text();
    }
    return texts;
}

void AIProviderCard::refresh() {
    emptyLayout(m_column);
    const QDateTime now = m_usage.now();
    const AdaptiveColor& tint = aiusageviews::providerTint(m_provider);
    const QList<AIUsageLane> lanes = m_usage.lanes(m_provider);
    const std::optional<AIAccount> account = m_usage.accounts().contains(m_provider)
                                                 ? std::optional(m_usage.accounts().value(m_provider))
                                                 : std::nullopt;
    std::optional<AIUsageWindow> sessionWindow;
    for (const AIUsageLane& lane : lanes) {
        for (const AIUsageWindow& window : lane.windows) {
            if (!sessionWindow && window.windowMinutes == 300)
                sessionWindow = window;
        }
    }

    // Header.
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(
        aiusageviews::symbolBadge(m_provider == AIProvider::claude ? QStringLiteral("asterisk")
                                                                   : QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                  tint),
        0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    KitText* title = aiusageviews::text(aiusageviews::providerName(m_provider), 16, QFont::DemiBold, KitSystemColors::label());
    title->setHeading(true);
    titles->addWidget(title);
    KitText* sub = aiusageviews::text(subtitle(m_provider, m_usage, now), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    // Two lines: a narrow card beside the plan badge would otherwise cut "may be out of date".
    sub->setObjectName(QStringLiteral("ai-provider-subtitle"));
    sub->setMaxLines(2);
    titles->addWidget(sub);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(6);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(2);
    trailing->setAlignment(Qt::AlignTop | Qt::AlignRight);
    if (account && account->email) {
        KitText* email = aiusageviews::text(*account->email, 11, QFont::Normal, KitSystemColors::secondaryLabel());
        email->setMaxLines(1);
        trailing->addWidget(email, 0, Qt::AlignRight);
    }
    std::optional<QString> plan = account ? account->plan : std::nullopt;
    for (const AIUsageLane& lane : lanes) {
        if (!plan && lane.plan)
            plan = lane.plan;
    }
    if (plan)
        trailing->addWidget(aiusageviews::planBadge(*plan, tint), 0, Qt::AlignRight);
    headerRow->addLayout(trailing);
    m_column->addWidget(header);

    if (m_usage.issues().contains(m_provider))
        m_column->addWidget(labelWithSymbol(QStringLiteral("info.circle"), m_usage.issues().value(m_provider),
                                            KitSystemColors::secondaryLabel()));
    if (m_usage.status().contains(m_provider)) {
        const QString status = m_usage.status().value(m_provider);
        const bool healthy = statusIsHealthy(status);
        m_column->addWidget(labelWithSymbol(healthy ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.triangle"),
                                            status, healthy ? KitSystemColors::green() : KitSystemColors::orange()));
    }
    if (lanes.isEmpty()) {
        KitText* none = aiusageviews::text(noLimitsText(m_provider, m_usage.claudeRefreshing()), 12, QFont::Normal,
                                           KitSystemColors::secondaryLabel());
        none->setMaxLines(0);
        m_column->addWidget(none);
    }
    for (const AIUsageLane& lane : lanes) {
        if (lanes.size() >= 2 && lane.id != lanes.first().id)
            m_column->addWidget(aiusageviews::text(lane.name, 12, QFont::DemiBold, KitSystemColors::secondaryLabel()));
        const bool stale = lane.reportedAt.secsTo(now) > staleAfter;
        for (const AIUsageWindow& window : lane.windows) {
            const std::optional<int> sessions =
                window.windowMinutes == 10080 && sessionWindow ? sessionsUntilReset(window, now) : std::nullopt;
            auto* row = new AILimitRow(window, tint, sessions, now);
            if (stale) {
                auto* dim = new QGraphicsOpacityEffect(row);
                dim->setOpacity(0.55);
                row->setGraphicsEffect(dim);
            }
            m_column->addWidget(row);
        }
        if (lane.credits)
            m_column->addWidget(aiusageviews::text(*lane.credits, 11, QFont::Normal, KitSystemColors::secondaryLabel()));
    }
    if (account && account->resetCredits && *account->resetCredits >= 1)
        m_column->addWidget(labelWithSymbol(QStringLiteral("arrow.counterclockwise.circle"),
                                            resetCreditsText(*account->resetCredits), KitSystemColors::secondaryLabel()));
    m_column->addWidget(aiusageviews::divider());
    auto* grid = new MetricFacts;
    grid->setFacts(facts(m_provider, m_usage, now));
    m_column->addWidget(grid);
    if (!m_compact)
        m_column->addWidget(new AIDailyCostChart(m_provider, m_usage));

    const auto recent = m_usage.weeklySpend(m_provider, 3, now);
    if (!recent.isEmpty()) {
        auto* block = new QWidget;
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(5);
        blockColumn->addWidget(aiusageviews::text(QStringLiteral("Recent windows"), 12, QFont::DemiBold,
                                                  KitSystemColors::secondaryLabel()));
        for (int position = 0; position < recent.size(); ++position) {
            const auto& [start, end, cost] = recent[position];
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* names = new QVBoxLayout;
            names->setSpacing(0);
            names->addWidget(aiusageviews::text(recentTitle(position), 12, QFont::Normal, KitSystemColors::label()));
            names->addWidget(aiusageviews::text(spanDate(start) + QStringLiteral(" \u2013 ") + spanDate(end), 11,
                                                QFont::Normal, KitSystemColors::secondaryLabel()));
            rowLayout->addLayout(names, 1);
            rowLayout->addWidget(aiusageviews::text(aiusageviews::costText(cost) + QStringLiteral(" \u00b7 ")
                                                        + aiusageviews::tokenText(cost),
                                                    12, QFont::DemiBold, KitSystemColors::label()),
                                 0, Qt::AlignTop);
            blockColumn->addWidget(row);
        }
        m_column->addWidget(block);
    }

    auto* footer = new QVBoxLayout;
    footer->setSpacing(2);
    const auto found = m_usage.usage().constFind(m_provider);
    if (found != m_usage.usage().constEnd()) {
        const auto models = tokensByModel(*found);
        if (!models.isEmpty())
            footer->addWidget(aiusageviews::text(QStringLiteral("Top model: ") + models.first().first, 11, QFont::Normal,
                                                 KitSystemColors::secondaryLabel()));
    }
    footer->addWidget(aiusageviews::text(QStringLiteral("Cost is estimated at list prices, not your subscription bill."),
                                         11, QFont::Normal, KitSystemColors::secondaryLabel()));
    if (account && account->renews)
        footer->addWidget(aiusageviews::text(QStringLiteral("Renews ")
                                                 + QLocale().toString(account->renews->toLocalTime().date(), QStringLiteral("MMM d, yyyy")),
                                             11, QFont::Normal, KitSystemColors::secondaryLabel()));
    m_column->addLayout(footer);
}

} // namespace talvorn
