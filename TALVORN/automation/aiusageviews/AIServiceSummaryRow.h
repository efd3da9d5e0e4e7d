#pragma once

#include "TALVORN/automation/aiusage/AIService.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

namespace talvorn {

class AIUsageController;
class KitText;

// One line per added service in the menu-bar panel: its symbol and name, and how much of its tightest
// limit is left or its first fact.
class AIServiceSummaryRow final : public QWidget {
    Q_OBJECT
public:
    AIServiceSummaryRow(AIService service, AIUsageController& usage, QWidget* parent = nullptr);
    // "42 % left", "Balance: $12.00", "—" or "…".
    static QString summary(AIService service, const AIUsageController& usage, const QDateTime& now);
    KitText* valueText() const { return m_value; }

private:
    void refresh();
    AIService m_service;
    AIUsageController& m_usage;
    KitText* m_value;
};

} // namespace talvorn
