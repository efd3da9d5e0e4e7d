/*
 * Shows the usage in a narrow panel with three tabs: an overview and one for each agent. The
 * current tab is kept in m_tab; setTab() changes it, brings the segmented control in line and has
 * rebuild() replace the content below. The overview holds a short summary per agent, whose
 * "Details" link leads back to setTab(), followed by the enabled services. Actions that may remove
 * or leave the widget just clicked are put off to the event loop.
 */
#include "TALVORN/automation/aiusageviews/AIUsagePanel.h"

#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/aiusageviews/AILimitRow.h"
#include "TALVORN/automation/aiusageviews/AIProviderCard.h"
#include "TALVORN/automation/aiusageviews/AIServiceSummaryRow.h"
#include "TALVORN/automation/aiusageviews/AIUsageOverviewCard.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {

// Follows the agents and usage signals on its own, so new limits appear without the panel
// rebuilding its tab. The controller must outlive it.
AIPanelSummary::AIPanelSummary(AIProvider provider, AIUsageController& usage, std::function<void()> more, QWidget* parent)
    : QWidget(parent), m_provider(provider), m_usage(usage), m_more(std::move(more)) {
    setObjectName(QStringLiteral("ai-panel-summary-") + aiprovider::rawValue(provider));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    connect(&m_usage, &AIUsageController::agentsChanged, this, &AIPanelSummary::refresh);
    connect(&m_usage, &AIUsageController::usageChanged, this, &AIPanelSummary::refresh);
    refresh();
}

// Rebuilds all of its rows instead of updating them, as the number of limits can change from one
// call to the next.
void AIPanelSummary::refresh() {
    emptyLayout(m_column);
    // Read once, so that all rows of a pass are measured against the same moment.
    const QDateTime now = m_usage.now();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(aiusageviews::text(aiusageviews::providerName(m_provider), 14, QFont::DemiBold, KitSystemColors::label()));
    // The agent may have no account entry, and an entry may have no plan. The entry is tested
    // first because the iterator must not be dereferenced at the end.
    const auto account = m_usage.accounts().constFind(m_provider);
    if (account != m_usage.accounts().constEnd() && account->plan)
        row->addWidget(aiusageviews::text(*account->plan, 11, QFont::Normal, KitSystemColors::secondaryLabel()));
    row->addStretch(1);
    auto* details = new KitLinkButton(QStringLiteral("Details"));
    // In the panel this callback switches the tab, which removes this summary together with the
    // clicked link. The timer lets the click finish first, and with the summary as its context it
    // is dropped if the summary is destroyed before.
    connect(details, &QAbstractButton::clicked, this, [this] {
        if (m_more)
            QTimer::singleShot(0, this, m_more);
    });
    m_details = details;
    row->addWidget(details);
    m_column->addWidget(header);
    const QList<AIUsageLane> lanes = m_usage.lanes(m_provider);
    if (lanes.isEmpty())
        m_column->addWidget(aiusageviews::text(QStringLiteral("No limits yet."), 11, QFont::Normal, KitSystemColors::secondaryLabel()));
    // Lanes are flattened into one list: a lane with two windows and one with a single window give
    // three rows.
    for (const AIUsageLane& lane : lanes) {
        for (const AIUsageWindow& window : lane.windows)
            m_column->addWidget(new AILimitRow(window, aiusageviews::providerTint(m_provider), std::nullopt, now));
    }
}

AIUsagePanel::AIUsagePanel(AIUsageController& usage, std::function<void()> open, QWidget* parent)
    : QWidget(parent), m_usage(usage), m_open(std::move(open)) {
    setObjectName(QStringLiteral("ai-usage-panel"));
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_picker = new KitSegmentedControl({QStringLiteral("Overview"), aiusageviews::providerName(AIProvider::claude),
                                        aiusageviews::providerName(AIProvider::codex)});
    m_picker->setAccessibleName(QStringLiteral("Show"));
    // Index 1 and 2 are the agents in the order of the labels above; any other index means the
    // overview.
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this, [this](int index) {
        setTab(index == 1 ? QStringLiteral("claude") : index == 2 ? QStringLiteral("codex") : QStringLiteral("overview"));
    });
    header->addWidget(m_picker);
    header->addStretch(1);
    m_refresh = new V3IconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), KitSystemColors::label());
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_usage.refreshNow(); });
    header->addWidget(m_refresh);
    m_openButton = new V3IconButton(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open in TALVORN"), KitSystemColors::label());
    // Runs after the click handler has returned, and not at all if the panel is destroyed in
    // between.
    connect(m_openButton, &QAbstractButton::clicked, this, [this] {
        if (m_open)
            QTimer::singleShot(0, this, m_open);
    });
    header->addWidget(m_openButton);
    column->addLayout(header);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the area, which is needed because horizontal scrolling
    // is turned off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(maximumScrollHeight);
    auto* inside = new QWidget;
    m_content = new QVBoxLayout(inside);
    m_content->setContentsMargins(0, 2, 0, 2);
    m_content->setSpacing(12);
    m_scroll->setWidget(inside);
    column->addWidget(m_scroll);

    connect(&m_usage, &AIUsageController::refreshStateChanged, this, &AIUsagePanel::refresh);
    // Rebuilds only if the overview is showing and the list of enabled services differs from the
    // one last drawn, in members or in order. Other preference changes leave the content and its
    // scroll position alone, and the agents' tabs show no services.
    connect(&m_usage, &AIUsageController::preferencesChanged, this, [this] {
        QList<int> services;
        for (AIService service : m_usage.enabledServices())
            services << int(service);
        if (services != m_servicesShown && m_tab == QLatin1String("overview"))
            rebuild();
    });
    rebuild();
    refresh();
}

// Serves both the segmented control and the "Details" links. Asking for the current tab returns at
// once and rebuilds nothing.
void AIUsagePanel::setTab(const QString& tab) {
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Setting the index would otherwise emit currentIndexChanged and enter setTab() a second time.
    // m_tab is already set, because rebuild() reads it.
    const QSignalBlocker quiet(m_picker);
    m_picker->setCurrentIndex(tab == QLatin1String("claude") ? 1 : tab == QLatin1String("codex") ? 2 : 0);
    rebuild();
}

// Touches only the button; the content is left to rebuild() and to the widgets in it.
void AIUsagePanel::refresh() {
    m_refresh->setEnabled(!m_usage.isRefreshing());
}

// Replaces the content for m_tab. A value other than the two agents' ids gives the overview.
void AIUsagePanel::rebuild() {
    emptyLayout(m_content);
    // Cleared for each tab and filled again only in the overview, so it lists exactly the services
    // now drawn.
    m_servicesShown.clear();
    if (m_tab == QLatin1String("claude") || m_tab == QLatin1String("codex")) {
        m_content->addWidget(new AIProviderCard(m_tab == QLatin1String("claude") ? AIProvider::claude : AIProvider::codex,
                                                m_usage, true));
    } else {
        m_content->addWidget(new AIUsageOverviewCard(m_usage));
        for (AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
            m_content->addWidget(aiusageviews::divider());
            // Relies on the raw values being the same strings as the tab ids "claude" and "codex";
            // otherwise the link would not lead to the agent's card.
            m_content->addWidget(new AIPanelSummary(provider, m_usage, [this, provider] { setTab(aiprovider::rawValue(provider)); }));
        }
        const QList<AIService> services = m_usage.enabledServices();
        // The divider belongs to the services, so without any the overview ends after the second
        // summary.
        if (!services.isEmpty()) {
            m_content->addWidget(aiusageviews::divider());
            for (AIService service : services) {
                m_content->addWidget(new AIServiceSummaryRow(service, m_usage));
                m_servicesShown << int(service);
            }
        }
    }
    // Takes up spare height, so short content stays at the top.
    m_content->addStretch(1);
    // The area is as tall as what it shows, up to its limit; beyond that it scrolls.
    m_scroll->widget()->adjustSize();
    // With a size hint of 200, below the limit, the minimum becomes 200 and nothing needs
    // scrolling; a hint above the limit is cut to it, which keeps the minimum from exceeding the
    // maximum set in the constructor.
    m_scroll->setMinimumHeight(std::min(maximumScrollHeight, m_scroll->widget()->sizeHint().height()));
}

} // namespace talvorn
