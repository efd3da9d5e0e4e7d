#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class AIUsageController;

// The card of one coding agent: which agent and how fresh its numbers are, its account and plan, what
// is wrong, what is left of each limit window, the spend of today, the weekly window and 30 days, the
// last weekly windows and the top model. Drawn afresh at every change the controller publishes; the
// compact form (the menu-bar panel's) leaves out the daily cost chart.
class AIProviderCard final : public QWidget {
    Q_OBJECT
public:
    AIProviderCard(AIProvider provider, AIUsageController& usage, bool compact, QWidget* parent = nullptr);

    // "Updated 5 minutes ago · live from Anthropic", "Last used yesterday", "Not used recently".
    static QString subtitle(AIProvider provider, const AIUsageController& usage, const QDateTime& now,
                            const QString& locale = {});
    static QString noLimitsText(AIProvider provider, bool claudeRefreshing);
    // Whole five-hour sessions until the window resets; none without a reset time.
    static std::optional<int> sessionsUntilReset(const AIUsageWindow& window, const QDateTime& now);
    // "1 limit reset credit available", "2 limit reset credits available".
    static QString resetCreditsText(qint64 credits);
    static QList<QPair<QString, QString>> facts(AIProvider provider, const AIUsageController& usage,
                                                const QDateTime& now, const QString& locale = {});
    // "Current window", "Previous window", "2 windows ago".
    static QString recentTitle(int position);
    // Whether a status text says all is well.
    static bool statusIsHealthy(const QString& status);

    AIProvider provider() const { return m_provider; }
    // The texts shown, top to bottom, for tests and the accessibility tree.
    QStringList shownTexts() const;

private:
    void refresh();

    AIProvider m_provider;
    AIUsageController& m_usage;
    bool m_compact;
    QVBoxLayout* m_column;
};

} // namespace talvorn
